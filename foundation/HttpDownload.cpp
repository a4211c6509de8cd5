// HttpClient::DownloadFile: a file download with up to kRetryCount attempts, each resuming after
// the bytes the earlier ones wrote. One download runs at a time (the download thread of a task).
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "foundation/HttpClient.h"
#include "foundation/HttpTransfer.h"
#include "foundation/Logger.h"
#include "foundation/PathUtil.h"
#include "platform/Text.h"

namespace {

constexpr size_t kFileBufferBytes = 1 << 20;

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
                                 ProgressFunction progress, void* progressData, long* status, int* curlCode,
                                 std::string* note) {
  http::SetLastFailure(HttpFailure::Other);
  http::EasyHandle handle(http::Trust::System);
  if (!handle) return false;
  CURL* h = handle.get();
  char errorText[CURL_ERROR_SIZE + 1] = {};
  http::SetCommonOptions(h, url, 30, http::Trust::System);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  EnsureDirectory(platform::Utf8ToWide(path), true);  // 0700, like every folder of ours
  const int64_t offset = CurrentSize(path);
  // The stream's buffer, given for real: with a null one glibc keeps its small default and
  // ignores the size. Declared before the stream, which is closed below.
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kFileBufferBytes);
  std::FILE* file = std::fopen(path.c_str(), "ab+");
  if (file == nullptr) {
    Logger::WriteA(LogLevel::Error, "open file [%s] failed: %s", path, std::strerror(errno));
    *status = 0;
    return false;
  }
  std::setvbuf(file, buffer.get(), _IOFBF, kFileBufferBytes);  // large writes: fewer system calls
  http::DownloadFileSink sink{&handle, IdleTimeoutMs(), file, true, 0, offset};
  http::CurrentDownload() = &sink;
  http::ProgressBridge bridge{progress, progressData};
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024);
  curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &http::WriteToFileCallback);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  http::SetProgress(h, &bridge);
  http::SetRequestProxy(h, true);
  const CURLcode rc = handle.Run();
  http::CurrentDownload() = nullptr;
  const bool closed = std::fclose(file) == 0;
  // A full disk shows as a failed write, or only when the stream's buffer is flushed at the close.
  const int writeErrno = sink.writeErrno != 0 ? sink.writeErrno : (closed ? 0 : errno);
  *status = rc == CURLE_OK ? http::ResponseCode(h) : static_cast<long>(rc);
  *curlCode = static_cast<int>(rc);
  std::error_code ec;
  if (rc == CURLE_RANGE_ERROR) {
    // The server ignored the range: start the next attempt from the beginning rather than
    // appending the whole file to the part already here.
    std::filesystem::resize_file(path, 0, ec);
  }
  if (rc != CURLE_OK || !closed) {
    const HttpFailure failure = http::FailureOf(rc != CURLE_OK ? rc : CURLE_WRITE_ERROR, writeErrno);
    http::SetLastFailure(failure);
    *note = http::FailureNote(h, failure, errorText);
  }
  if (!closed) {
    Logger::WriteA(LogLevel::Error, "write file [%s] failed: %s%s", path, std::strerror(writeErrno), *note);
    return false;
  }
  const bool good = rc == CURLE_OK && (*status == 200 || (*status == 206 && attempt >= 2));
  if (good) http::SetLastFailure(HttpFailure::None);
  return good;
}

bool HttpClient::DownloadFile(const char* url, const wchar_t* path, ProgressFunction progress,
                              void* progressData) {
  if (url == nullptr || *url == '\0' || path == nullptr || *path == L'\0') return false;
  const std::string target = platform::WideToUtf8(path);
  std::error_code ec;
  std::filesystem::remove(target, ec);  // never continue a file an earlier call left
  const std::string escaped = EscapeSpaces(url);
  const std::wstring wideUrl = platform::Utf8ToWide(url);
  http::SetLastFailure(HttpFailure::Other);
  for (int attempt = 1; attempt <= kRetryCount; ++attempt) {
    if (CancelRequested()) {  // no further try once the user has cancelled
      http::SetLastFailure(HttpFailure::Cancelled);
      Logger::Write(LogLevel::Debug, L"download url %s cancelled before try %d", wideUrl, attempt);
      return false;
    }
    long status = 0;
    int curlCode = 0;
    std::string note;
    if (DownloadAttempt(attempt, escaped, target, progress, progressData, &status, &curlCode, &note)) {
      Logger::Write(LogLevel::Debug,
                    L"the[%d] time successed : download url %s, file : %s successed, err %d, response : %d",
                    attempt, wideUrl, path, 0, status);
      return true;
    }
    Logger::Write(LogLevel::Error,
                  L"the [%d] time failed :download url %s, file:%s failed,err %d,response:%d%s", attempt,
                  wideUrl, path, curlCode, status, platform::Utf8ToWide(note));
    // A cancel (the progress hook's or the thread's) ends the download: no further try.
    if (LastFailure() == HttpFailure::Cancelled) return false;
  }
  return false;
}
