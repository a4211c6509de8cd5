// Internal pieces shared by the HttpClient operations: the handle holder, the option groups
// (common, TLS, protocol limits, time-outs), the sinks and their write callbacks with the
// sliding idle time-out, and the progress trampoline. Per-request objects; any thread.
#pragma once

#include <curl/curl.h>

#include <cstdio>
#include <string>

#include "foundation/HttpClient.h"

namespace http {

// Owns one easy handle and, optionally, a header list.
class EasyHandle {
 public:
  EasyHandle() : handle_(curl_easy_init()) {}
  ~EasyHandle();
  EasyHandle(const EasyHandle&) = delete;
  EasyHandle& operator=(const EasyHandle&) = delete;
  CURL* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Takes ownership of a header list built with curl_slist_append.
  void SetHeaders(curl_slist* headers);

 private:
  CURL* handle_;
  curl_slist* headers_ = nullptr;
};

// The memory sink: the answer bytes and what the sliding time-out needs.
struct ResponseBuffer {
  CURL* handle = nullptr;
  long idleMs = 30000;
  std::string data;
  // The answer as text: the bytes up to the first zero byte.
  std::string Text() const { return std::string(data.c_str()); }
};

// The file sink. skipErrorBodies drops the body of an answer other than 200/206 (a download must
// not resume after an error page's bytes).
struct DownloadFileSink {
  CURL* handle = nullptr;
  long idleMs = 30000;
  std::FILE* file = nullptr;
  bool skipErrorBodies = false;
};

// Options of every request: URL, no signals, http/https only (redirects too), no verbose output
// or progress meter, TLS verification with the configured CA added, connect and overall time-out.
void SetCommonOptions(CURL* handle, const std::string& url, long timeoutSeconds);
// CURLOPT_PROXY "" so that nothing (not even the environment) adds a proxy.
void SetNoProxy(CURL* handle);
// The settings store's proxy, or no proxy when useProxy is false.
void SetRequestProxy(CURL* handle, bool useProxy);

size_t WriteToMemoryCallback(char* data, size_t size, size_t count, void* sink);
size_t WriteToFileCallback(char* data, size_t size, size_t count, void* sink);
size_t DiscardBodyCallback(char* data, size_t size, size_t count, void* sink);

// Installs the memory sink (write callback and data).
void SetMemorySink(CURL* handle, ResponseBuffer* buffer);

// Carries a classic progress function through libcurl's xferinfo callback.
struct ProgressBridge {
  HttpClient::ProgressFunction function = nullptr;
  void* data = nullptr;
};
void SetProgress(CURL* handle, ProgressBridge* bridge);

long ResponseCode(CURL* handle);

// The file that DownloadFile is writing on this thread (the progress hook runs on the same
// thread), or null.
std::FILE*& CurrentDownloadFile();

}  // namespace http
