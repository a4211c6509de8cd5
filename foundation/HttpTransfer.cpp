// Option groups, sinks and callbacks shared by the HttpClient operations.
#include "foundation/HttpTransfer.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <sys/stat.h>

#include <mutex>
#include <string>

#include "foundation/HttpSettings.h"
#include "foundation/Logger.h"

namespace http {

EasyHandle::~EasyHandle() {
  if (handle_ != nullptr) curl_easy_cleanup(handle_);
  if (headers_ != nullptr) curl_slist_free_all(headers_);
}

void EasyHandle::SetHeaders(curl_slist* headers) {
  if (headers_ != nullptr) curl_slist_free_all(headers_);
  headers_ = headers;
  if (handle_ != nullptr && headers_ != nullptr) curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
}

namespace {

// The trust store of every TLS request: the system's certificates plus the configured CA file.
// Loading a bundle costs far more than a small request, so the store is built once per CA file
// (and again when that file changes) and shared (OpenSSL reference-counts it; each TLS context
// takes its own reference). It lives until the process ends.
X509_STORE* SharedTrustStore(const std::string& caFile) {
  static std::mutex mutex;
  static X509_STORE* store = nullptr;
  static std::string storeKey;
  struct stat st{};
  const std::string key = caFile.empty() || stat(caFile.c_str(), &st) != 0
                              ? caFile
                              : caFile + "|" + std::to_string(st.st_mtim.tv_sec) + "." +
                                    std::to_string(st.st_mtim.tv_nsec) + "|" + std::to_string(st.st_size);
  std::lock_guard<std::mutex> lock(mutex);
  if (store != nullptr && storeKey == key) return store;
  X509_STORE* fresh = X509_STORE_new();
  if (fresh == nullptr) return nullptr;
  if (X509_STORE_set_default_paths(fresh) != 1) {
    Logger::WriteA(LogLevel::Error, "load the system's CA certificates failed");
  }
  if (!caFile.empty() && X509_STORE_load_file(fresh, caFile.c_str()) != 1) {
    Logger::WriteA(LogLevel::Error, "load CA file [%s] failed", caFile);
  }
  if (store != nullptr) X509_STORE_free(store);
  store = fresh;
  storeKey = key;
  return store;
}

// Puts the shared trust store into the TLS context libcurl is about to use.
CURLcode UseSharedTrustStore(CURL*, void* sslContext, void* caFile) {
  const std::string* path = static_cast<const std::string*>(caFile);
  X509_STORE* store = SharedTrustStore(path != nullptr ? *path : std::string());
  if (store == nullptr) return CURLE_SSL_CACERT_BADFILE;
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), store);
  return CURLE_OK;
}

// Moves the overall time-out on: the transfer may run idleMs past the arrival of this chunk.
void SlideTimeout(CURL* handle, long idleMs) {
  curl_off_t elapsedUs = 0;
  if (curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME_T, &elapsedUs) != CURLE_OK) return;
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(elapsedUs / 1000) + idleMs);
}

int XferInfo(void* data, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
  auto* bridge = static_cast<ProgressBridge*>(data);
  if (bridge == nullptr || bridge->function == nullptr) return 0;
  return bridge->function(bridge->data, static_cast<double>(dlTotal), static_cast<double>(dlNow),
                          static_cast<double>(ulTotal), static_cast<double>(ulNow));
}

}  // namespace

void SetCommonOptions(CURL* handle, const std::string& url, long timeoutSeconds) {
  // The CA path must outlive the transfer: one per thread, refreshed per request.
  thread_local std::string caFile;
  caFile = ConfiguredCaFile();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // libcurl loads no bundle of its own per handle; the shared store comes in through the callback.
  curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &UseSharedTrustStore);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, &caFile);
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
  return std::fwrite(data, 1, bytes, file->file);
}

size_t DiscardBodyCallback(char*, size_t size, size_t count, void*) { return size * count; }

void SetMemorySink(CURL* handle, ResponseBuffer* buffer) {
  buffer->handle = handle;
  buffer->idleMs = HttpClient::Instance().IdleTimeoutMs();
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteToMemoryCallback);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, buffer);
}

void SetProgress(CURL* handle, ProgressBridge* bridge) {
  if (bridge == nullptr || bridge->function == nullptr) {
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
    return;
  }
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &XferInfo);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, bridge);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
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
