// Option groups, sinks and callbacks shared by the HttpClient operations.
#include "foundation/HttpTransfer.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "foundation/HttpSettings.h"
#include "foundation/HttpTrustStore.h"
#include "foundation/Logger.h"

namespace http {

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
  // libcurl would otherwise cache the first connection's store in the multi handle and put it in
  // place of ours in every later context made there (a thread's multi handle serves many
  // connections).
  curl_easy_setopt(handle, CURLOPT_CA_CACHE_TIMEOUT, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, const_cast<Trust*>(&kScopes[trust == Trust::Center ? 1 : 0]));
  const HttpClient& client = HttpClient::Instance();
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, client.ConnectTimeoutMs());
  const long limitMs = client.RequestTimeoutLimitMs();
  long timeoutMs = timeoutSeconds * 1000;
  if (timeoutMs > 0 && limitMs > 0) timeoutMs = std::min(timeoutMs, limitMs);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);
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
  SlideTimeout(buffer->handle->get(), buffer->idleMs);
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
  SlideTimeout(file->handle->get(), file->idleMs);
  if (file->skipErrorBodies) {
    const long code = ResponseCode(file->handle->get());
    if (code != 200 && code != 206) return bytes;
  }
  if (file->file == nullptr) return 0;
  const size_t written = std::fwrite(data, 1, bytes, file->file);
  if (written != bytes) file->writeErrno = errno;
  file->fileBytes += static_cast<int64_t>(written);
  return written;
}

size_t DiscardBodyCallback(char*, size_t size, size_t count, void*) { return size * count; }

void SetMemorySink(const EasyHandle& handle, ResponseBuffer* buffer) {
  buffer->handle = &handle;
  buffer->idleMs = HttpClient::Instance().IdleTimeoutMs();
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &WriteToMemoryCallback);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, buffer);
}

void SetProgress(CURL* handle, ProgressBridge* bridge) {
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, bridge);  // a bridge without function is ignored
}

DownloadFileSink*& CurrentDownload() {
  thread_local DownloadFileSink* sink = nullptr;
  return sink;
}

long ResponseCode(CURL* handle) {
  long code = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

}  // namespace http
