// Internal pieces shared by the HttpClient operations: the option groups (common, TLS, protocol
// limits, time-outs), the sinks and their write callbacks with the sliding idle time-out, the
// progress and cancel hook, and the failure causes. The easy handle and the perform step are in
// HttpEasyHandle.h. Per-request objects; any thread.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/HttpClient.h"
#include "foundation/HttpEasyHandle.h"

namespace http {

// The memory sink: the answer bytes and what the sliding time-out needs.
struct ResponseBuffer {
  const EasyHandle* handle = nullptr;  // the running handle
  long idleMs = 30000;
  std::string data;
  // The answer as text: the bytes up to the first zero byte.
  std::string Text() const { return std::string(data.c_str()); }
};

// The file sink. skipErrorBodies drops the body of an answer other than 200/206 (a download must
// not resume after an error page's bytes).
struct DownloadFileSink {
  const EasyHandle* handle = nullptr;  // the running handle
  long idleMs = 30000;
  std::FILE* file = nullptr;
  bool skipErrorBodies = false;
  int writeErrno = 0;  // errno of the write that failed, 0 while all went well
  int64_t fileBytes = 0;  // the file's size: what it held at the start plus what was written since
};

// Options of every request: URL, no signals, http/https only (redirects too), no verbose output
// or progress meter, TLS verification against the trust scope's store, the cancel hook of the
// thread's cancel source, connect and overall time-out.
void SetCommonOptions(CURL* handle, const std::string& url, long timeoutSeconds, Trust trust);
// CURLOPT_PROXY "" so that nothing (not even the environment) adds a proxy.
void SetNoProxy(CURL* handle);
// The settings store's proxy, or no proxy when useProxy is false.
void SetRequestProxy(CURL* handle, bool useProxy);

size_t WriteToMemoryCallback(char* data, size_t size, size_t count, void* sink);
size_t WriteToFileCallback(char* data, size_t size, size_t count, void* sink);
size_t DiscardBodyCallback(char* data, size_t size, size_t count, void* sink);

// Installs the memory sink (write callback and data).
void SetMemorySink(const EasyHandle& handle, ResponseBuffer* buffer);

// Carries a classic progress function through libcurl's xferinfo callback (which also ends the
// transfer once the thread's cancel source is set).
struct ProgressBridge {
  HttpClient::ProgressFunction function = nullptr;
  void* data = nullptr;
};
void SetProgress(CURL* handle, ProgressBridge* bridge);

long ResponseCode(CURL* handle);

// The cause of a finished transfer: libcurl's result and the errno of a failed file write
// (0 when none).
HttpFailure FailureOf(CURLcode rc, int writeErrno);
// Text for the log line that reports a failure, naming the cause a person can act on:
// ", the certificate of host <host> was refused (<libcurl's text>)", ", no space left on the
// device", ", cancelled", or "" for other causes. `errorText` may be null.
std::string FailureNote(CURL* handle, HttpFailure failure, const char* errorText);
// Records the calling thread's last failure (HttpClient::LastFailure).
void SetLastFailure(HttpFailure failure);

// The sink of the file that DownloadFile is writing on this thread (the progress hook runs on the
// same thread), or null.
DownloadFileSink*& CurrentDownload();

}  // namespace http
