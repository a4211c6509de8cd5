// The process's one HTTP(S) client over libcurl. Requests run synchronously on the calling
// thread, each on a fresh easy handle; each thread keeps its connections per trust scope across
// its requests (http::EasyHandle), so a worker's requests to one server reuse its connection (a
// broken kept connection is replaced by a fresh one before the request counts as failed).
// Requests may run on several threads at once; downloads run one at a time per thread (the client
// keeps the sink of the download in progress, per thread, for the progress hook). Every HTTPS request verifies the peer
// and its host name: against the system store, and for center requests (http::Trust::Center)
// also against the configured center CA file. A thread's cancel source (CancelScope) ends its
// running request within about a second and skips further tries. Expected failures return false
// and log their cause once; LastFailure tells the calling thread why its last request failed.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct ProxySettings;
typedef void CURL;

namespace http {
// Which certificates vouch for a peer: the system store only (upgrade platform, package hosts,
// relay: every Internet-side host), or the system store plus [ControlSetting] CenterCaFile (the
// management center and its object store).
enum class Trust { System, Center };
}  // namespace http

// Why a request failed, in the terms a person is told: the peer's certificate was refused, the
// disk is full, the user cancelled, or anything else (status, connection, time-out).
enum class HttpFailure { None, Certificate, NoSpace, Cancelled, Other };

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

  // Center requests pass http::Trust::Center; the default trusts the system store only.
  bool Post(const char* url, std::string* response, bool useProxy, std::string body,
            http::Trust trust = http::Trust::System);
  bool PostToFile(const char* url, const wchar_t* path, const std::vector<std::string>* headers,
                  bool useProxy, std::string body);
  bool DownloadFile(const char* url, const wchar_t* path, ProgressFunction progress,
                    void* progressData);
  bool Get(const char* url, std::string* out, bool useProxy, http::Trust trust = http::Trust::System);
  bool GetRemoteFileSize(const char* url, int64_t* size);
  bool GetQuiet(const char* url, std::string* out, http::Trust trust = http::Trust::System);
  bool PostQuiet(const char* url, std::string* response, bool useProxy, std::string body,
                 http::Trust trust = http::Trust::System);

  // Why the calling thread's last request failed; None after one that succeeded. Every operation
  // above sets it before it returns, so read it right after the call that failed.
  static HttpFailure LastFailure();

  // Makes `flag` the calling thread's cancel source while the scope lives (the previous source
  // comes back after it): once the flag is true the running request ends within about a second
  // (libcurl calls the progress hook at least once a second, also while nothing arrives) and no
  // further try starts. A task thread and each worker it starts open one; null means none.
  class CancelScope {
   public:
    explicit CancelScope(const std::atomic<bool>* flag);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

   private:
    const std::atomic<bool>* previous_;
  };
  // The calling thread's cancel source, or null (a thread starting workers hands it on).
  static const std::atomic<bool>* CancelSource();
  // True when the calling thread's cancel source is set and true.
  static bool CancelRequested();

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
  // A connection not made within this long fails the attempt (kConnectTimeoutSeconds). Tests
  // shorten it.
  void SetConnectTimeoutMs(long ms) { connectTimeoutMs_.store(ms); }
  long ConnectTimeoutMs() const { return connectTimeoutMs_.load(); }
  // When above 0, a request's overall time-out is at most this (its operation's own is 30 or
  // 60 s; arriving data moves it on as usual); 0, the default, leaves them. Tests set it.
  void SetRequestTimeoutLimitMs(long ms) { requestTimeoutLimitMs_.store(ms); }
  long RequestTimeoutLimitMs() const { return requestTimeoutLimitMs_.load(); }

 private:
  HttpClient() = default;
  bool PostCore(const char* url, std::string* response, bool useProxy, const std::string& body,
                bool quiet, http::Trust trust);
  bool GetCore(const char* url, std::string* out, bool useProxy, bool quiet, http::Trust trust);
  bool DownloadAttempt(int attempt, const std::string& url, const std::string& path,
                       ProgressFunction progress, void* progressData, long* status,
                       int* curlCode, std::string* note);

  std::atomic<long> idleTimeoutMs_{30000};
  std::atomic<long> connectTimeoutMs_{kConnectTimeoutSeconds * 1000};
  std::atomic<long> requestTimeoutLimitMs_{0};
};
