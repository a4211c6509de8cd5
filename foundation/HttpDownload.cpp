// HttpClient::DownloadFile: a file download with up to kRetryCount attempts, each resuming after
// the bytes the earlier ones wrote. One download runs at a time (the download thread of a task).
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "foundation/HttpClient.h"
#include "foundation/HttpTransfer.h"
#include "foundation/Logger.h"
#include "platform/Text.h"

namespace {

std::string EscapeSpaces(const char* url) {
  std::string out;
  for (const char* p = url; *p != '\0'; ++p) {
    if (*p == ' ') {
      out += "%20";
    } else {
      out += *p;
    }
  }
  return out;
}

int64_t CurrentSize(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

}  // namespace

bool HttpClient::DownloadAttempt(int attempt, const std::string& url, const std::string& path,
                                 ProgressFunction progress, void* progressData, long* status, int* curlCode) {
  http::EasyHandle handle;
  if (!handle) return false;
  CURL* h = handle.get();
  http::SetCommonOptions(h, url, 30);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const int64_t offset = CurrentSize(path);
  std::FILE* file = std::fopen(path.c_str(), "ab+");
  if (file == nullptr) {
    Logger::WriteA(LogLevel::Error, "open file [%s] failed: %s", path, std::strerror(errno));
    *status = 0;
    return false;
  }
  std::setvbuf(file, nullptr, _IOFBF, 1 << 20);  // large writes: fewer system calls
  http::CurrentDownloadFile() = file;
  http::DownloadFileSink sink{h, IdleTimeoutMs(), file, true};
  http::ProgressBridge bridge{progress, progressData};
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024);
  curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &http::WriteToFileCallback);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  http::SetProgress(h, &bridge);
  http::SetRequestProxy(h, true);
  const CURLcode rc = curl_easy_perform(h);
  http::CurrentDownloadFile() = nullptr;
  const bool closed = std::fclose(file) == 0;
  *status = rc == CURLE_OK ? http::ResponseCode(h) : static_cast<long>(rc);
  *curlCode = static_cast<int>(rc);
  if (rc == CURLE_RANGE_ERROR) {
    // The server ignored the range: start the next attempt from the beginning rather than
    // appending the whole file to the part already here.
    std::filesystem::resize_file(path, 0, ec);
  }
  if (!closed) {
    Logger::WriteA(LogLevel::Error, "write file [%s] failed: %s", path, std::strerror(errno));
    return false;
  }
  return rc == CURLE_OK && (*status == 200 || (*status == 206 && attempt >= 2));
}

bool HttpClient::DownloadFile(const char* url, const wchar_t* path, ProgressFunction progress,
                              void* progressData) {
  if (url == nullptr || *url == '\0' || path == nullptr || *path == L'\0') return false;
  const std::string target = platform::WideToUtf8(path);
  std::error_code ec;
  std::filesystem::remove(target, ec);  // never continue a file an earlier call left
  const std::string escaped = EscapeSpaces(url);
  const std::wstring wideUrl = platform::Utf8ToWide(url);
  for (int attempt = 1; attempt <= kRetryCount; ++attempt) {
    long status = 0;
    int curlCode = 0;
    if (DownloadAttempt(attempt, escaped, target, progress, progressData, &status, &curlCode)) {
      Logger::Write(LogLevel::Debug,
                    L"the[%d] time successed : download url %s, file : %s successed, err %d, response : %d",
                    attempt, wideUrl, path, 0, status);
      return true;
    }
    Logger::Write(LogLevel::Error,
                  L"the [%d] time failed :download url %s, file:%s failed,err %d,response:%d", attempt,
                  wideUrl, path, curlCode, status);
  }
  return false;
}
