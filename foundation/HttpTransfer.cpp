// Option groups, sinks and callbacks shared by the HttpClient operations.
#include "foundation/HttpTransfer.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/HttpSettings.h"
#include "foundation/HttpTrustStore.h"
#include "foundation/Logger.h"

namespace http {

namespace {

// Kept handles of ended threads, per trust scope, for the next thread that needs one: worker
// threads come and go (a pull starts ten for every pass), and a handle handed on keeps its live
// connections and TLS sessions, so a new worker does not open a connection and redo the
// handshake. At most kPooledPerScope wait; more are cleaned up. Never destroyed (threads may end
// while the process ends); any thread, under its mutex.
constexpr size_t kPooledPerScope = 16;

struct HandlePool {
  std::mutex mutex;
  std::vector<CURL*> free[2];
};

HandlePool& Pool() {
  static HandlePool* const pool = new HandlePool;
  return *pool;
}

CURL* TakePooledHandle(int slot) {
  HandlePool& pool = Pool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  if (pool.free[slot].empty()) return nullptr;
  CURL* handle = pool.free[slot].back();
  pool.free[slot].pop_back();
  return handle;
}

void ReturnPooledHandle(int slot, CURL* handle) {
  HandlePool& pool = Pool();
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.free[slot].size() < kPooledPerScope) {
      pool.free[slot].push_back(handle);
      return;
    }
  }
  curl_easy_cleanup(handle);
}

// The calling thread's kept handles, one per trust scope (a connection verified for one scope
// never serves the other), taken from the pool when the thread first needs one and handed back
// to it when the thread ends.
struct KeptHandles {
  CURL* handles[2] = {nullptr, nullptr};
  bool inUse[2] = {false, false};
  ~KeptHandles() {
    for (int slot = 0; slot < 2; ++slot) {
      if (handles[slot] != nullptr) ReturnPooledHandle(slot, handles[slot]);
    }
  }
};

KeptHandles& ThreadHandles() {
  thread_local KeptHandles kept;
  return kept;
}

}  // namespace

EasyHandle::EasyHandle(Trust trust, bool reuse) {
  const int slot = trust == Trust::Center ? 1 : 0;
  KeptHandles& kept = ThreadHandles();
  if (reuse && !kept.inUse[slot]) {
    if (kept.handles[slot] == nullptr) kept.handles[slot] = TakePooledHandle(slot);
    if (kept.handles[slot] == nullptr) kept.handles[slot] = curl_easy_init();
    handle_ = kept.handles[slot];
    if (handle_ != nullptr) {
      kept.inUse[slot] = true;
      lease_ = &kept.inUse[slot];
    }
    return;
  }
  handle_ = curl_easy_init();
}

EasyHandle::~EasyHandle() {
  if (lease_ != nullptr) {
    curl_easy_reset(handle_);  // options only: the connections and TLS sessions stay
    *lease_ = false;
  } else if (handle_ != nullptr) {
    curl_easy_cleanup(handle_);
  }
  if (headers_ != nullptr) curl_slist_free_all(headers_);
}

void EasyHandle::SetHeaders(curl_slist* headers) {
  if (headers_ != nullptr) curl_slist_free_all(headers_);
  headers_ = headers;
  if (handle_ != nullptr && headers_ != nullptr) curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
}

namespace {

// A failure of the connection itself, as a broken or stale kept connection shows it.
bool ConnectionFailure(CURLcode rc) {
  switch (rc) {
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return true;
    default:
      return false;
  }
}

}  // namespace

CURLcode Perform(CURL* handle) {
  const CURLcode rc = curl_easy_perform(handle);
  if (rc == CURLE_OK || !ConnectionFailure(rc) || HttpClient::CancelRequested()) return rc;
  long newConnections = 0;
  curl_off_t answerBytes = 0;
  long headerBytes = 0;
  curl_easy_getinfo(handle, CURLINFO_NUM_CONNECTS, &newConnections);
  curl_easy_getinfo(handle, CURLINFO_HEADER_SIZE, &headerBytes);
  curl_easy_getinfo(handle, CURLINFO_SIZE_DOWNLOAD_T, &answerBytes);
  if (newConnections != 0 || headerBytes != 0 || answerBytes != 0) return rc;
  // Nothing of an answer reached the sinks, so the request can be made again as it stands.
  Logger::WriteA(LogLevel::Debug, "kept connection failed (err %d), the request goes again on a new one",
                 static_cast<int>(rc));
  curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
  return curl_easy_perform(handle);
}

namespace {

// Puts the scope's shared trust store into the TLS context libcurl is about to use.
CURLcode UseSharedTrustStore(CURL*, void* sslContext, void* scope) {
  const Trust trust = scope != nullptr ? *static_cast<const Trust*>(scope) : Trust::System;
  X509_STORE* store = TrustStoreReference(trust);
  if (store == nullptr) return CURLE_SSL_CACERT_BADFILE;
  SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslContext), store);  // takes our reference
  return CURLE_OK;
}

// Moves the overall time-out on: the transfer may run idleMs past the arrival of this chunk.
void SlideTimeout(CURL* handle, long idleMs) {
  curl_off_t elapsedUs = 0;
  if (curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME_T, &elapsedUs) != CURLE_OK) return;
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(elapsedUs / 1000) + idleMs);
}

int XferInfo(void* data, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
  if (HttpClient::CancelRequested()) return 1;  // CURLE_ABORTED_BY_CALLBACK
  auto* bridge = static_cast<ProgressBridge*>(data);
  if (bridge == nullptr || bridge->function == nullptr) return 0;
  return bridge->function(bridge->data, static_cast<double>(dlTotal), static_cast<double>(dlNow),
                          static_cast<double>(ulTotal), static_cast<double>(ulNow));
}

}  // namespace

void SetCommonOptions(CURL* handle, const std::string& url, long timeoutSeconds, Trust trust) {
  static constexpr Trust kScopes[2] = {Trust::System, Trust::Center};  // outlive every transfer
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L);
  // No progress meter: the hook only watches the cancel source (and carries a progress function
  // when SetProgress adds one).
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &XferInfo);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, nullptr);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // libcurl loads no bundle of its own per handle; the shared store comes in through the callback.
  curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &UseSharedTrustStore);
  // libcurl would otherwise keep the first connection's store in the handle and put it in place
  // of ours in every later context of that handle (a kept handle serves many connections).
  curl_easy_setopt(handle, CURLOPT_CA_CACHE_TIMEOUT, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, const_cast<Trust*>(&kScopes[trust == Trust::Center ? 1 : 0]));
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, HttpClient::kConnectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeoutSeconds);
}

void SetNoProxy(CURL* handle) { curl_easy_setopt(handle, CURLOPT_PROXY, ""); }

void SetRequestProxy(CURL* handle, bool useProxy) {
  if (useProxy) {
    ApplyConfiguredProxy(handle);
  } else {
    SetNoProxy(handle);
  }
}

size_t WriteToMemoryCallback(char* data, size_t size, size_t count, void* sink) {
  auto* buffer = static_cast<ResponseBuffer*>(sink);
  const size_t bytes = size * count;
  SlideTimeout(buffer->handle, buffer->idleMs);
  try {
    buffer->data.append(data, bytes);
  } catch (const std::bad_alloc&) {
    return 0;  // libcurl fails the transfer with a write error
  }
  return bytes;
}

size_t WriteToFileCallback(char* data, size_t size, size_t count, void* sink) {
  auto* file = static_cast<DownloadFileSink*>(sink);
  const size_t bytes = size * count;
  SlideTimeout(file->handle, file->idleMs);
  if (file->skipErrorBodies) {
    const long code = ResponseCode(file->handle);
    if (code != 200 && code != 206) return bytes;
  }
  if (file->file == nullptr) return 0;
  const size_t written = std::fwrite(data, 1, bytes, file->file);
  if (written != bytes) file->writeErrno = errno;
  return written;
}

size_t DiscardBodyCallback(char*, size_t size, size_t count, void*) { return size * count; }

void SetMemorySink(CURL* handle, ResponseBuffer* buffer) {
  buffer->handle = handle;
  buffer->idleMs = HttpClient::Instance().IdleTimeoutMs();
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteToMemoryCallback);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, buffer);
}

void SetProgress(CURL* handle, ProgressBridge* bridge) {
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, bridge);  // a bridge without function is ignored
}

std::FILE*& CurrentDownloadFile() {
  thread_local std::FILE* file = nullptr;
  return file;
}

long ResponseCode(CURL* handle) {
  long code = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

}  // namespace http
