// The multipart attempt of the uploader: the key's open uploads (left by a killed run or a failed
// abort) are aborted first; five workers read the file in 5 MiB parts and send them at the same
// time; the upload is completed only when every part has its ETag, and aborted otherwise, so the
// store never assembles a damaged object and no upload is left open. A file of that size stored
// another way (found stored, or sent whole) has the key's open uploads aborted too.
// UploadByPieces runs on the task thread; the part workers on their own threads.
#include "engine/MultipartUpload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "engine/ObjectStoreKeys.h"
#include "engine/StoreObjectCheck.h"
#include "foundation/Logger.h"

bool CUpdater::UploadByPieces(const std::string& key, const std::string& localPath, const std::string& region) {
  Logger::WriteA(LogLevel::Trace, "upload file:[%s] by pieces", localPath);
  if (!LocalFileExists(localPath)) {
    Logger::WriteA(LogLevel::Error, "file [%s] is not exist, upload file failed", localPath);
    return false;
  }
  objectstore_keys::KeyCache& cache = objectstore_keys::MultipartCache();
  if (!cache.Refresh(false)) return false;
  for (int round = 0; round < 2; ++round) {
    RestartSentBytes();
    MultipartAttempt attempt(*this, cache, region, key, localPath);
    const MultipartAttempt::End end = attempt.Run();
    if (end != MultipartAttempt::End::KeysRefused || round > 0 || Cancelled()) return end == MultipartAttempt::End::Done;
    if (attempt.KeysRenewed()) continue;  // its abort already fetched new keys
    Logger::WriteA(LogLevel::Warning, "s3 refused the keys for file [%s], fetching new keys", localPath);
    if (!cache.Refresh(true)) return false;
  }
  return false;
}

MultipartAttempt::MultipartAttempt(CUpdater& updater, objectstore_keys::KeyCache& cache, std::string region,
                                   std::string key, std::string localPath)
    : updater_(updater), cache_(cache), region_(std::move(region)), key_(std::move(key)),
      localPath_(std::move(localPath)) {}

void CUpdater::AbortOpenUploads(const std::string& key, const std::string& localPath, const std::string& region) {
  MultipartAttempt attempt(*this, objectstore_keys::WholeFileCache(), region, key, localPath);
  attempt.AbortOpenUploadsOfStoredFile();
}

bool MultipartAttempt::MakeClient() {
  client_ = objectstore_keys::MakeClient(cache_.keys, region_);
  bucket_ = cache_.keys.bucket;
  return client_.has_value();
}

void MultipartAttempt::AbortOpenUploadsOfStoredFile() {
  if (!client_ && !MakeClient()) return;
  // A failure is logged where it is found; the stored object stays as it is.
  AbortOpenUploads();
}

MultipartAttempt::End MultipartAttempt::Run() {
  if (!MakeClient()) return End::Failed;
  if (StoredObjectMatches(*client_, bucket_, key_, localPath_, updater_.currentMd5_)) {
    AbortOpenUploadsOfStoredFile();  // an earlier run may have left one open
    updater_.ReportFinished();
    return End::Done;
  }
  // The file is opened before the upload, so a file that cannot be read leaves nothing open.
  const int fd = open(localPath_.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    Logger::WriteA(LogLevel::Error, "upload file[%s] to s3 failed, open file failed, lasterror:%d", localPath_, errno);
    if (fd >= 0) close(fd);
    return End::Failed;
  }
  const End end = SendParts(fd, static_cast<int64_t>(st.st_size));
  close(fd);
  return end;
}

MultipartAttempt::End MultipartAttempt::SendParts(int fd, int64_t fileSize) {
  fd_ = fd;
  fileSize_ = fileSize;
  // The part count follows the file as it is on disk, not the size the record announced.
  partCount_ = fileSize / kPartSize + (fileSize % kPartSize != 0 ? 1 : 0);
  if (partCount_ == 0) partCount_ = 1;  // an empty file still needs its one (empty) part
  if (partCount_ > kMaxParts) {
    Logger::WriteA(LogLevel::Error, "upload file[%s] to s3 failed, %lld parts are more than the store takes",
                   localPath_, static_cast<long long>(partCount_));
    return End::Failed;
  }
  const End cleared = AbortOpenUploads();
  if (cleared != End::Done) return cleared;
  s3::S3Error error;
  if (!client_->CreateMultipartUpload(bucket_, key_, kContentType, &uploadId_, &error,
                                      Md5Metadata(updater_.currentMd5_))) {
    Logger::WriteA(LogLevel::Error, "upload file[%s] to s3 failed,s3 url[%s], error:%s", localPath_, cache_.keys.addr,
                   StoreErrorText(error));
    return objectstore_keys::IsKeyRefusal(error) ? End::KeysRefused : End::Failed;
  }
  results_.assign(static_cast<size_t>(partCount_), s3::CompletedPart{});
  std::vector<std::thread> workers;
  workers.reserve(kWorkers);
  for (int i = 0; i < kWorkers; ++i) workers.emplace_back([this, i] { UploadPartWorker(i); });
  for (std::thread& worker : workers) worker.join();

  bool complete = !failed_.load() && !updater_.Cancelled();
  for (const s3::CompletedPart& part : results_) complete = complete && !part.etag.empty() && part.partNumber > 0;
  if (!complete) {
    Abort();
    return keysRefused_.load() ? End::KeysRefused : End::Failed;
  }
  if (client_->CompleteMultipartUpload(bucket_, key_, uploadId_, results_, &error)) return End::Done;
  LogStoreFailure(localPath_, cache_.keys.addr, error);
  Abort();
  return End::Failed;
}

MultipartAttempt::End MultipartAttempt::AbortOpenUploads() {
  std::string keyMarker, uploadIdMarker;
  for (int page = 0; page < kMaxListPages; ++page) {
    s3::UploadListing listing;
    s3::S3Error error;
    if (!client_->ListMultipartUploads(bucket_, key_, keyMarker, uploadIdMarker, &listing, &error)) {
      Logger::WriteA(LogLevel::Error, "listing the open uploads of file[%s] failed, http code:[%d], error:[%s]",
                     localPath_, static_cast<int>(error.httpStatus), StoreErrorText(error));
      return objectstore_keys::IsKeyRefusal(error) ? End::KeysRefused : End::Failed;
    }
    for (const s3::OpenUpload& upload : listing.uploads) {
      if (upload.key != key_) continue;  // the prefix also lists longer keys
      Logger::WriteA(LogLevel::Warning, "an earlier upload of file[%s] to s3 is still open: aborting it", localPath_);
      if (!AbortUpload(upload.uploadId)) return End::Failed;
    }
    if (!listing.truncated) return End::Done;
    if (listing.nextKeyMarker == keyMarker && listing.nextUploadIdMarker == uploadIdMarker) break;  // no progress
    keyMarker = listing.nextKeyMarker;
    uploadIdMarker = listing.nextUploadIdMarker;
  }
  Logger::WriteA(LogLevel::Error, "the open uploads of file[%s] could not all be listed, no new upload is opened",
                 localPath_);
  return End::Failed;
}

bool MultipartAttempt::AbortUpload(const std::string& uploadId) {
  s3::S3Error error;
  bool aborted = client_->AbortMultipartUpload(bucket_, key_, uploadId, &error);
  if (!aborted && objectstore_keys::IsKeyRefusal(error) && !keysRenewed_) {
    // The keys expired in the middle of the upload: the same keys would be refused again.
    Logger::WriteA(LogLevel::Warning, "s3 refused the keys for the abort of file [%s], fetching new keys", localPath_);
    keysRenewed_ = true;
    std::optional<s3::S3Client> fresh;
    if (cache_.Refresh(true)) fresh = objectstore_keys::MakeClient(cache_.keys, region_);
    if (fresh) {
      client_ = std::move(fresh);
      aborted = client_->AbortMultipartUpload(bucket_, key_, uploadId, &error);
    }
  }
  // An upload the store no longer knows is not open.
  if (aborted || (error.kind == s3::ErrorKind::Store && error.httpStatus == 404)) return true;
  Logger::WriteA(LogLevel::Error, "abort of the upload of file[%s] failed, http code:[%d], error:[%s]", localPath_,
                 static_cast<int>(error.httpStatus), StoreErrorText(error));
  return false;
}

void MultipartAttempt::Abort() { AbortUpload(uploadId_); }

bool MultipartAttempt::StopRequested() { return failed_.load() || updater_.Cancelled(); }

void MultipartAttempt::UploadPartWorker(int bufferIndex) {
  (void)bufferIndex;  // each worker owns the buffer it allocates below
  std::unique_ptr<char[]> buffer;
  while (!StopRequested()) {
    int32_t n = 0;
    {
      std::lock_guard<std::mutex> lock(nextLock_);
      n = nextPart_++;
    }
    if (n > partCount_) return;
    const int64_t offset = static_cast<int64_t>(n - 1) * kPartSize;
    const int64_t length = std::min(kPartSize, fileSize_ - offset);
    if (!buffer) {
      buffer.reset(new (std::nothrow) char[kPartSize + 1]());
      if (!buffer) {
        Logger::WriteA(LogLevel::Error, "upload file[%s] to s3 failed, no memory for a part buffer", localPath_);
        failed_.store(true);
        return;
      }
    }
    if (!ReadPart(fd_, n, offset, buffer.get(), length) || !SendOnePart(n, buffer.get(), length)) {
      failed_.store(true);
      return;
    }
  }
}

bool MultipartAttempt::ReadPart(int fd, int partNumber, int64_t offset, char* buffer, int64_t length) {
  int64_t done = 0;
  while (done < length) {
    const ssize_t got = pread(fd, buffer + done, static_cast<size_t>(length - done), static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      Logger::WriteA(LogLevel::Error, "read part %d of file[%s] at offset %lld failed: %s", partNumber, localPath_,
                     static_cast<long long>(offset), got < 0 ? std::strerror(errno) : "the file ended early");
      return false;
    }
    done += got;
  }
  return true;
}

bool MultipartAttempt::SendOnePart(int partNumber, const char* data, int64_t length) {
  s3::TransferHandlers handlers;
  handlers.onContinue = [this] { return !StopRequested(); };
  handlers.onDataSent = [this](int64_t bytes) { updater_.OnDataSent(bytes); };
  std::string etag;
  s3::S3Error error;
  if (!client_->UploadPart(bucket_, key_, uploadId_, partNumber, data, static_cast<size_t>(length), handlers, &etag,
                          &error)) {
    if (error.kind != s3::ErrorKind::Cancelled) {
      Logger::WriteA(LogLevel::Error, "upload part %d of file[%s] failed, http code:[%d], error:[%s]", partNumber,
                     localPath_, static_cast<int>(error.httpStatus), StoreErrorText(error));
    }
    if (objectstore_keys::IsKeyRefusal(error)) keysRefused_.store(true);
    return false;
  }
  if (etag.empty()) {
    Logger::WriteA(LogLevel::Error, "upload part %d of file[%s] failed: no ETag in the answer", partNumber, localPath_);
    return false;
  }
  std::lock_guard<std::mutex> lock(resultLock_);
  results_[static_cast<size_t>(partNumber - 1)] = s3::CompletedPart{partNumber, etag};
  return true;
}
