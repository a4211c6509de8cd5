// The uploader's file loop (four tries, multipart first for large files), the object key, the
// two transfer handlers and the process-wide multipart flag and sent-bytes divisor.
#include "engine/CUpdater.h"

#include <filesystem>
#include <system_error>

#include "engine/ObjectStoreKeys.h"
#include "foundation/FileDigest.h"
#include "foundation/Logger.h"
#include "foundation/StringUtil.h"
#include "platform/Text.h"

namespace {

std::atomic<bool> g_multipartAllowed{true};
std::atomic<int32_t> g_sentBytesDivisor{1};

// A key that the store (and the path-style URL) takes as it stands: not empty, no "." or ".."
// segment, no control character.
bool UsableKey(const std::string& key) {
  if (key.empty() || HasControlCharacter(key)) return false;
  size_t start = 0;
  while (start <= key.size()) {
    size_t end = key.find('/', start);
    if (end == std::string::npos) end = key.size();
    const std::string segment = key.substr(start, end - start);
    if (segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

CUpdater::CUpdater(uint64_t itemTotal, IDownloadCallBack* progress, ICtrlCallBack* cancel)
    : itemTotal_(itemTotal), cancel_(cancel), progress_(progress) {}

CUpdater::~CUpdater() = default;

bool CUpdater::MultipartAllowed() { return g_multipartAllowed.load(); }
int32_t CUpdater::SentBytesDivisor() { return g_sentBytesDivisor.load(); }

void CUpdater::ResetProcessStateForTesting() {
  g_multipartAllowed.store(true);
  g_sentBytesDivisor.store(1);
  objectstore_keys::ResetCachesForTesting();
}

std::string CUpdater::ObjectKey(const DownloadRecord& record) {
  const std::string& source = record.fileId.empty() ? record.url : record.fileId;
  const size_t scheme = source.find("://");
  if (scheme == std::string::npos) return source;
  const size_t slash = source.find('/', scheme + 3);
  if (slash == std::string::npos) return source;
  return source.substr(slash + 1);
}

bool CUpdater::Upload(const DownloadRecord& record) {
  const std::string path = platform::WideToAnsi(record.localPath);
  if (!LocalFileExists(path)) {
    Logger::Write(LogLevel::Error, L"file [%s] is not exists, upload failed", record.localPath);
    return false;
  }
  if (!VerifyDownloadedFile(record, cancel_)) return false;
  RestartSentBytes();
  currentSize_ = static_cast<int64_t>(record.fileSize);
  // The check above proved the record's MD5 (when it has one) to be the file's.
  currentMd5_ = record.md5.empty() ? ComputeFileMd5(record.localPath.c_str(), cancel_) : record.md5;
  const std::string key = ObjectKey(record);
  if (!UsableKey(key)) {
    Logger::WriteA(LogLevel::Error, "object key [%s] of file [%s] is not usable, upload failed", key, path);
    return false;
  }
  Logger::WriteA(LogLevel::Trace, "begin upload file[%s] to s3 path[%s]", path, key);
  for (int n = 0; n < kTries; ++n) {
    bool done = false;
    bool wholeFile = true;
    if (record.fileSize > kMultipartThreshold && MultipartAllowed()) {
      done = UploadByPieces(key, path, "");
      wholeFile = !done;
      // A cancelled attempt says nothing about the store: multipart stays allowed.
      if (!done && Cancelled()) return false;
      if (!done) g_multipartAllowed.store(false);
    }
    if (wholeFile) done = UploadWholeFile(key, path, "", n != 0);
    // An upload of the key left open (by this run's failed attempt, or an earlier run) ends here.
    if (done && wholeFile && record.fileSize > kMultipartThreshold) AbortOpenUploads(key, path, "");
    if (done) {
      Logger::WriteA(LogLevel::Debug, "upload file[%s] to s3 success", path);
      finishedBytes_ += record.fileSize;
      return true;
    }
    if (Cancelled()) return false;
    Logger::WriteA(LogLevel::Error, "upload file[%s] to s3 failed,nTry :%d", path, n);
  }
  return false;
}

bool CUpdater::LocalFileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

bool CUpdater::Cancelled() { return cancel_ != nullptr && cancel_->IsCancel(); }

bool CUpdater::OnContinueRequest() { return !Cancelled(); }

void CUpdater::OnDataSent(int64_t amount) {
  if (progress_ == nullptr) return;
  std::lock_guard<std::mutex> lock(progressLock_);
  sentBytes_ += amount / g_sentBytesDivisor.load();
  if (sentBytes_ > currentSize_) {
    // More than the file: the transport counted something twice. Show the file's size, and
    // count half from here on, as before.
    sentBytes_ = currentSize_;
    g_sentBytesDivisor.store(2);
  }
  progress_->OnProgress(static_cast<int64_t>(itemTotal_), static_cast<int64_t>(finishedBytes_) + sentBytes_);
}

void CUpdater::RestartSentBytes() {
  std::lock_guard<std::mutex> lock(progressLock_);
  sentBytes_ = 0;
}

void CUpdater::ReportFinished() {
  if (progress_ != nullptr) progress_->OnProgress(static_cast<int64_t>(itemTotal_), static_cast<int64_t>(finishedBytes_));
}

s3::TransferHandlers CUpdater::Handlers() {
  return s3::TransferHandlers{[this] { return OnContinueRequest(); }, [this](int64_t bytes) { OnDataSent(bytes); }};
}
