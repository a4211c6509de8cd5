// The state of one multipart attempt, shared by UploadByPieces and its five part workers: the
// open file, the upload id, the next part number and the parts' ETags. Created and joined on the
// task thread; the workers take part numbers under `nextLock` and store results under
// `resultLock`; each worker owns its buffer.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/CUpdater.h"
#include "objectstore/S3Client.h"

class MultipartAttempt {
 public:
  static constexpr int64_t kPartSize = 5242880;  // 5 MiB
  static constexpr int kWorkers = 5;
  static constexpr int64_t kMaxParts = 10000;   // the store's limit
  static constexpr const char* kContentType = "application/octet-stream";

  enum class End { Done, Failed, KeysRefused };

  MultipartAttempt(CUpdater& updater, const s3::S3Client& client, std::string bucket, std::string key,
                   std::string localPath);
  // One attempt with the client's keys: head, create, parts, completion or abort.
  End Run();

  // The body of each part worker (one per buffer index).
  void UploadPartWorker(int bufferIndex);

 private:
  End SendParts(int fd, int64_t fileSize);
  // Reads exactly `length` bytes at `offset`; false (logged) on an error or a short read.
  bool ReadPart(int fd, int partNumber, int64_t offset, char* buffer, int64_t length);
  bool SendOnePart(int partNumber, const char* data, int64_t length);
  void Abort();
  bool StopRequested();

  CUpdater& updater_;
  const s3::S3Client& client_;
  const std::string bucket_;
  const std::string key_;
  const std::string localPath_;
  std::string uploadId_;
  int fd_ = -1;
  int64_t fileSize_ = 0;
  int64_t partCount_ = 0;
  std::mutex nextLock_;
  int32_t nextPart_ = 1;  // guarded by nextLock_
  std::mutex resultLock_;
  std::vector<s3::CompletedPart> results_;  // guarded by resultLock_; entry k is part k + 1
  std::atomic<bool> failed_{false};
  std::atomic<bool> keysRefused_{false};
};
