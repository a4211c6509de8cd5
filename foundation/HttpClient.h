// The process's one HTTP(S) client over the libcurl easy interface. Each request makes its own
// handle, runs synchronously on the calling thread and cleans up before it returns, so requests
// may run on several threads at once; downloads run one at a time (the client keeps the file of
// the download in progress, per thread, for the progress hook). Every HTTPS request verifies the peer and its
// host name against the system store plus the configured center CA file. Expected failures return
// false and log their cause once.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct ProxySettings;
typedef void CURL;

class HttpClient {
 public:
  // libcurl's classic progress form: (data, download total, download now, upload total, upload
  // now); a non-zero result aborts the transfer.
  using ProgressFunction = int (*)(void* data, double dlTotal, double dlNow, double ulTotal,
                                   double ulNow);

  static constexpr int kRetryCount = 5;
  static constexpr long kConnectTimeoutSeconds = 30;

  // The client; initialises libcurl on first use (again at the next use when that failed).
  static HttpClient& Instance();

  bool Post(const char* url, std::string* response, bool useProxy, std::string body);
  bool PostToFile(const char* url, const wchar_t* path, const std::vector<std::string>* headers,
                  bool useProxy, std::string body);
  bool DownloadFile(const char* url, const wchar_t* path, ProgressFunction progress,
                    void* progressData);
  bool Get(const char* url, std::string* out, bool useProxy);
  bool GetRemoteFileSize(const char* url, int64_t* size);
  bool GetQuiet(const char* url, std::string* out);
  bool PostQuiet(const char* url, std::string* response, bool useProxy, std::string body);

  // Sets the proxy options of a handle from the record; a null record sets nothing.
  static void ApplyProxy(CURL* handle, const ProxySettings* proxy);
  // True when a plain-HTTP GET of the connectivity-check page through that proxy got 200.
  bool TestProxy(const ProxySettings* proxy);

  // Bytes written so far to the file of the download in progress (earlier attempts included),
  // or -1 when no download runs. Called by the progress hook on the download's thread.
  int64_t DownloadFileSize();

  // A transfer fails only after this long without data (30 s). Tests shorten it.
  void SetIdleTimeoutMs(long ms) { idleTimeoutMs_.store(ms); }
  long IdleTimeoutMs() const { return idleTimeoutMs_.load(); }

 private:
  HttpClient() = default;
  bool PostCore(const char* url, std::string* response, bool useProxy, const std::string& body,
                bool quiet);
  bool GetCore(const char* url, std::string* out, bool useProxy, bool quiet);
  bool DownloadAttempt(int attempt, const std::string& url, const std::string& path,
                       ProgressFunction progress, void* progressData, long* status,
                       int* curlCode);

  std::atomic<long> idleTimeoutMs_{30000};
};
