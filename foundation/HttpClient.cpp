// HttpClient: the accessor and the POST operations (answer in memory, quiet, answer in a file).
#include "foundation/HttpClient.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "foundation/HttpTransfer.h"
#include "foundation/Logger.h"
#include "platform/Text.h"

namespace {
std::atomic<bool> curlInitialised{false};  // set on the first good curl_global_init
std::mutex curlInitMutex;
}  // namespace

HttpClient& HttpClient::Instance() {
  static HttpClient* client = new HttpClient();  // never destroyed: workers may outlive main
  // The acquire load skips the lock once initialisation has succeeded; the mutex keeps concurrent
  // first calls from running curl_global_init at the same time.
  if (!curlInitialised.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(curlInitMutex);
    // Read again under the lock, since another thread may have finished initialisation while this
    // one waited.
    if (!curlInitialised.load() && curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK) {
      curlInitialised.store(true, std::memory_order_release);  // a failure is tried again next time
    }
  }
  return *client;
}

bool HttpClient::PostCore(const char* url, std::string* response, bool useProxy,
                          const std::string& body, bool quiet, http::Trust trust) {
  if (url == nullptr || *url == '\0') return false;
  // Any return that sets nothing else reports Other; later branches replace it with Cancelled, the
  // curl failure or None.
  http::SetLastFailure(HttpFailure::Other);
  if (CancelRequested()) {
    http::SetLastFailure(HttpFailure::Cancelled);
    Logger::WriteA(LogLevel::Debug, "send url %s cancelled before the request", url);
    return false;
  }
  http::EasyHandle handle(trust);
  // A handle that cannot be made returns false with Other and no log line.
  if (!handle) return false;
  CURL* h = handle.get();
  http::ResponseBuffer buffer;
  // One byte beyond CURL_ERROR_SIZE and zeroed, so the text is empty when curl writes nothing.
  char errorText[CURL_ERROR_SIZE + 1] = {};
  http::SetCommonOptions(h, url, 60, trust);
  http::SetMemorySink(handle, &buffer);
  http::SetRequestProxy(h, useProxy);
  // CURLOPT_POSTFIELDS keeps only a pointer, so body must stay alive until Run returns; the
  // explicit size also allows an empty body.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  const CURLcode rc = handle.Run();
  // The caller's text from before the call, used in the failure logs and the quiet prefix.
  std::string previous = response != nullptr ? *response : std::string();
  if (rc != CURLE_OK) {
    const HttpFailure failure = http::FailureOf(rc, 0);
    http::SetLastFailure(failure);
    const std::string note = http::FailureNote(h, failure, errorText);
    if (quiet) {
      // The quiet form puts the curl code into the caller's text: code 28 with an empty previous
      // text gives "28:".
      if (response != nullptr) *response = std::to_string(static_cast<int>(rc)) + ":" + previous;
      Logger::WriteA(LogLevel::Error, "send url %s,strResult:%s failed,server err %d%s", url,
                     response != nullptr ? *response : "", static_cast<int>(rc), note);
    } else {
      Logger::WriteA(LogLevel::Error, "send url %s,strResult:%s failed,err %d, msg=[%s]%s", url,
                     previous, static_cast<int>(rc), errorText, note);
    }
    return false;
  }
  const long status = http::ResponseCode(h);
  // The answer body replaces the caller's text for every HTTP status, not only 200.
  if (response != nullptr) *response = buffer.Text();
  // Only 200 counts as success; any other status, including other 2xx codes, returns false with
  // the last failure left at Other.
  if (status == 200) {
    http::SetLastFailure(HttpFailure::None);
    if (!quiet) {
      Logger::WriteA(LogLevel::Debug, "send url %s,param:%s successed,server response %d", url, body,
                     status);
    }
    return true;
  }
  if (quiet) {
    // The quiet form prefixes the status: a 404 with body "x" leaves "404:x".
    if (response != nullptr) *response = std::to_string(status) + ":" + *response;
    Logger::WriteA(LogLevel::Error, "send url %s,strResult:%s failed,server response %d", url,
                   response != nullptr ? *response : "", status);
  } else {
    Logger::WriteA(LogLevel::Error, "send url %s,param:%s failed,server response %d, msg=[%s]", url,
                   body, status, errorText);
  }
  return false;
}

bool HttpClient::Post(const char* url, std::string* response, bool useProxy, std::string body,
                      http::Trust trust) {
  // body is taken by value and lives in this frame for the whole of PostCore, which the POSTFIELDS
  // pointer needs.
  return PostCore(url, response, useProxy, body, false, trust);
}

bool HttpClient::PostQuiet(const char* url, std::string* response, bool useProxy, std::string body,
                           http::Trust trust) {
  return PostCore(url, response, useProxy, body, true, trust);
}

bool HttpClient::PostToFile(const char* url, const wchar_t* path,
                            const std::vector<std::string>* headers, bool useProxy,
                            std::string body) {
  if (url == nullptr || *url == '\0' || path == nullptr || *path == L'\0') return false;
  http::SetLastFailure(HttpFailure::Other);
  if (CancelRequested()) {
    http::SetLastFailure(HttpFailure::Cancelled);
    Logger::WriteA(LogLevel::Debug, "send url %s cancelled before the request", url);
    return false;
  }
  http::EasyHandle handle(http::Trust::System);
  if (!handle) return false;
  CURL* h = handle.get();
  // The old file is removed first, and "ab+" then creates a new one, so the answer never follows
  // earlier content.
  const std::string target = platform::WideToUtf8(path);
  ::unlink(target.c_str());
  std::FILE* file = std::fopen(target.c_str(), "ab+");
  if (file == nullptr) {
    Logger::WriteA(LogLevel::Error, "open file [%s] failed: %s", target, std::strerror(errno));
    return false;
  }
  if (headers != nullptr && !headers->empty()) {
    curl_slist* list = nullptr;
    for (const auto& line : *headers) list = curl_slist_append(list, line.c_str());
    // The header list goes to the handle for this request.
    handle.SetHeaders(list);
  }
  char errorText[CURL_ERROR_SIZE + 1] = {};
  http::DownloadFileSink sink{&handle, IdleTimeoutMs(), file, false};
  http::SetCommonOptions(h, url, 30, http::Trust::System);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &http::WriteToFileCallback);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  http::SetRequestProxy(h, useProxy);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  const CURLcode rc = handle.Run();
  // The file is closed before any result is checked, so every path after fopen closes it; errno is
  // saved at once because the logging and curl calls that follow may change it.
  const bool closed = std::fclose(file) == 0;
  const int closeErrno = closed ? 0 : errno;
  if (rc != CURLE_OK) {
    // sink.writeErrno gives FailureOf the sink's own write error along with the curl code.
    const HttpFailure failure = http::FailureOf(rc, sink.writeErrno);
    http::SetLastFailure(failure);
    Logger::WriteA(LogLevel::Error, "send url %s,param:%s failed,err %d%s", url, body, static_cast<int>(rc),
                   http::FailureNote(h, failure, errorText));
    return false;
  }
  const long status = http::ResponseCode(h);
  // A non-200 answer stays in the file, and the last failure stays Other.
  if (status != 200) {
    Logger::WriteA(LogLevel::Error, "send url %s,param:%s failed,server response %d", url, body, status);
    return false;
  }
  // A close failure counts only after transfer and status succeeded; it is reported like a curl
  // write error with the close's errno.
  if (!closed) {
    const HttpFailure failure = http::FailureOf(CURLE_WRITE_ERROR, closeErrno);
    http::SetLastFailure(failure);
    Logger::WriteA(LogLevel::Error, "write file [%s] failed: %s%s", target, std::strerror(closeErrno),
                   http::FailureNote(h, failure, nullptr));
    return false;
  }
  http::SetLastFailure(HttpFailure::None);
  Logger::WriteA(LogLevel::Debug, "send url %s,param:%s successed,server response %d", url, body, status);
  return true;
}

int64_t HttpClient::DownloadFileSize() {
  // Counted by the sink: asking the stream would flush its buffer at every progress call.
  const http::DownloadFileSink* sink = http::CurrentDownload();
  // -1 when no download is current; the progress hook clamps that to 0.
  return sink != nullptr ? sink->fileBytes : -1;
}
