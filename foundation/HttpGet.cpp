// HttpClient GET operations: with retries (logged or quiet) and the remote size query.
#include "foundation/HttpClient.h"
#include "foundation/HttpTransfer.h"
#include "foundation/Logger.h"

bool HttpClient::GetCore(const char* url, std::string* out, bool useProxy, bool quiet, http::Trust trust) {
  if (url == nullptr || *url == '\0') return false;
  http::SetLastFailure(HttpFailure::Other);
  for (int attempt = 1; attempt <= kRetryCount; ++attempt) {
    if (CancelRequested()) {  // no further try once the user has cancelled
      http::SetLastFailure(HttpFailure::Cancelled);
      if (!quiet) Logger::WriteA(LogLevel::Debug, "download url %s cancelled before try %d", url, attempt);
      return false;
    }
    http::EasyHandle handle(trust);
    if (!handle) continue;
    CURL* h = handle.get();
    http::ResponseBuffer buffer;
    char errorText[CURL_ERROR_SIZE + 1] = {};
    http::SetCommonOptions(h, url, 30, trust);
    http::SetMemorySink(handle, &buffer);
    http::SetRequestProxy(h, useProxy);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode rc = handle.Run();
    const long status = rc == CURLE_OK ? http::ResponseCode(h) : static_cast<long>(rc);
    if (rc == CURLE_OK && status == 200) {
      if (out != nullptr) *out = buffer.Text();
      http::SetLastFailure(HttpFailure::None);
      if (!quiet) Logger::WriteA(LogLevel::Debug, "download url %s successed,err %d,code:%d", url, 0, 200);
      return true;
    }
    const HttpFailure failure = rc == CURLE_OK ? HttpFailure::Other : http::FailureOf(rc, 0);
    http::SetLastFailure(failure);
    if (out != nullptr) *out = quiet ? std::to_string(status) + ":" + buffer.Text() : buffer.Text();
    if (!quiet) {
      Logger::WriteA(LogLevel::Error, "download url %s failed,err %d,code:%d%s", url,
                     static_cast<int>(rc), status, http::FailureNote(h, failure, errorText));
    }
    if (failure == HttpFailure::Cancelled) return false;
  }
  return false;
}

bool HttpClient::Get(const char* url, std::string* out, bool useProxy, http::Trust trust) {
  return GetCore(url, out, useProxy, false, trust);
}

bool HttpClient::GetQuiet(const char* url, std::string* out, http::Trust trust) {
  return GetCore(url, out, true, true, trust);
}

bool HttpClient::GetRemoteFileSize(const char* url, int64_t* size) {
  if (url == nullptr || *url == '\0') return false;
  http::SetLastFailure(HttpFailure::Other);
  if (CancelRequested()) {
    http::SetLastFailure(HttpFailure::Cancelled);
    return false;
  }
  http::EasyHandle handle(http::Trust::System);
  if (!handle) return false;
  CURL* h = handle.get();
  char errorText[CURL_ERROR_SIZE + 1] = {};
  http::SetCommonOptions(h, url, 30, http::Trust::System);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &http::DiscardBodyCallback);
  http::SetRequestProxy(h, true);
  const CURLcode rc = handle.Run();
  if (rc != CURLE_OK) {
    const HttpFailure failure = http::FailureOf(rc, 0);
    http::SetLastFailure(failure);
    Logger::WriteA(LogLevel::Error, "get file size from header failed, url[%s] err %d%s", url,
                   static_cast<int>(rc), http::FailureNote(h, failure, errorText));
    return false;
  }
  const long status = http::ResponseCode(h);
  curl_off_t length = -1;
  curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  // Only a successful answer with a known length is a size; an error page's length is not.
  if (status < 200 || status > 299 || length < 0) {
    Logger::WriteA(LogLevel::Error, "get file size from header failed, url[%s] status %d length %d",
                   url, status, static_cast<int64_t>(length));
    return false;
  }
  if (size != nullptr) *size = static_cast<int64_t>(length);
  http::SetLastFailure(HttpFailure::None);
  return true;
}
