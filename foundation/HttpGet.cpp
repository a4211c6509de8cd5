// HttpClient GET operations: with retries (logged or quiet) and the remote size query.
#include "foundation/HttpClient.h"
#include "foundation/HttpTransfer.h"
#include "foundation/Logger.h"

bool HttpClient::GetCore(const char* url, std::string* out, bool useProxy, bool quiet) {
  if (url == nullptr || *url == '\0') return false;
  for (int attempt = 1; attempt <= kRetryCount; ++attempt) {
    http::EasyHandle handle;
    if (!handle) continue;
    CURL* h = handle.get();
    http::ResponseBuffer buffer;
    http::SetCommonOptions(h, url, 30);
    http::SetMemorySink(h, &buffer);
    http::SetRequestProxy(h, useProxy);
    const CURLcode rc = curl_easy_perform(h);
    const long status = rc == CURLE_OK ? http::ResponseCode(h) : static_cast<long>(rc);
    if (rc == CURLE_OK && status == 200) {
      if (out != nullptr) *out = buffer.Text();
      if (!quiet) Logger::WriteA(LogLevel::Debug, "download url %s successed,err %d,code:%d", url, 0, 200);
      return true;
    }
    if (out != nullptr) *out = quiet ? std::to_string(status) + ":" + buffer.Text() : buffer.Text();
    if (!quiet) {
      Logger::WriteA(LogLevel::Error, "download url %s failed,err %d,code:%d", url,
                     static_cast<int>(rc), status);
    }
  }
  return false;
}

bool HttpClient::Get(const char* url, std::string* out, bool useProxy) {
  return GetCore(url, out, useProxy, false);
}

bool HttpClient::GetQuiet(const char* url, std::string* out) { return GetCore(url, out, true, true); }

bool HttpClient::GetRemoteFileSize(const char* url, int64_t* size) {
  if (url == nullptr || *url == '\0') return false;
  http::EasyHandle handle;
  if (!handle) return false;
  CURL* h = handle.get();
  http::SetCommonOptions(h, url, 30);
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &http::DiscardBodyCallback);
  http::SetRequestProxy(h, true);
  const CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    Logger::WriteA(LogLevel::Error, "get file size from header failed, url[%s] err %d", url,
                   static_cast<int>(rc));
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
  return true;
}
