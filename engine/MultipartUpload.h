// The state of one multipart attempt, shared by UploadByPieces and its five part workers: the
// client, the open file, the upload id, the next part number and the parts' ETags. Created and
// joined on the task thread; the workers take part numbers under `nextLock` and store results
// under `resultLock`; each worker owns its buffer. The client is replaced (fresh keys) only on the
// task thread while no worker runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/CUpdater.h"
#include "engine/ObjectStoreKeys.h"
#include "objectstore/S3Client.h"

class MultipartAttempt {
 public:
  static constexpr int64_t kPartSize = 5242880;  // 5 MiB
  static constexpr int kWorkers = 5;
  static constexpr int64_t kMaxParts = 10000;   // the store's limit
  static constexpr const char* kContentType = "application/octet-stream";
  // Pages of open uploads read before a create (the store lists up to 1000 a page).
  static constexpr int kMaxListPages = 20;

  enum class End { Done, Failed, KeysRefused };

  MultipartAttempt(CUpdater& updater, objectstore_keys::KeyCache& cache, std::string region, std::string key,
                   std::string localPath);
  // One attempt with the cache's keys: head, abort of the key's open uploads, create, parts,
  // completion or abort.
  End Run();
  // True when an abort refused for its keys fetched new keys into the cache.
  bool KeysRenewed() const { return keysRenewed_; }
  // For a file that is stored: lists and aborts the key's open uploads with the cache's keys. A
  // failure is logged and leaves the stored object as it is.
  void AbortOpenUploadsOfStoredFile();

  // The body of each part worker (one per buffer index).
  void UploadPartWorker(int bufferIndex);

 private:
  // The client and bucket of the cache's keys; false (logged) when no client can be made.
  bool MakeClient();
  End SendParts(int fd, int64_t fileSize);
  // Reads exactly `length` bytes at `offset`; false (logged) on an error or a short read.
  bool ReadPart(int fd, int partNumber, int64_t offset, char* buffer, int64_t length);
  bool SendOnePart(int partNumber, const char* data, int64_t length);
  // Lists the open uploads of the key (following truncation, bounded) and aborts each.
  End AbortOpenUploads();
  // Aborts one upload; a refusal of the keys is retried once with fresh keys. False (logged)
  // when the upload may still be open.
  bool AbortUpload(const std::string& uploadId);
  void Abort();
  bool StopRequested();

  CUpdater& updater_;
  objectstore_keys::KeyCache& cache_;
  const std::string region_;
  std::optional<s3::S3Client> client_;
  std::string bucket_;
  bool keysRenewed_ = false;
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
