// The object-store uploader of one work item: checks each package file again, derives its
// object key and puts it into the center's object store, whole or (above 30 MiB) in parts, with
// up to four tries per file, byte progress to the engine and cancel. Every object goes with the
// file's MD5 as metadata; an object counts as stored only when its size and MD5 match.
//
// Threads: Upload and the attempts run on the engine's task thread; OnContinueRequest and
// OnDataSent run on whichever thread sends (the task thread, or the five part workers at once).
// The process-wide state (key caches, multipart flag, divisor) is touched by the task thread
// only, except the divisor, which the progress lock guards.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "foundation/Callbacks.h"
#include "foundation/DownloadRecord.h"
#include "objectstore/S3Client.h"

class CUpdater {
 public:
  static constexpr int kTries = 4;
  static constexpr uint64_t kMultipartThreshold = 31457280;  // 30 MiB; exactly this goes whole

  CUpdater(uint64_t itemTotal, IDownloadCallBack* progress, ICtrlCallBack* cancel);
  ~CUpdater();
  CUpdater(const CUpdater&) = delete;
  CUpdater& operator=(const CUpdater&) = delete;

  // Uploads one file; true when the object is in the store afterwards.
  bool Upload(const DownloadRecord& record);

  // One single-request attempt; refreshKeys forces new keys (every try after the first).
  bool UploadWholeFile(const std::string& key, const std::string& localPath, const std::string& region,
                       bool refreshKeys);
  // One multipart attempt (MultipartUpload.cpp).
  bool UploadByPieces(const std::string& key, const std::string& localPath, const std::string& region);
  // For a file above the multipart threshold, stored whole (or found stored on that path):
  // aborts the key's open uploads with the whole-file keys; a failure is logged and ignored.
  void AbortOpenUploads(const std::string& key, const std::string& localPath, const std::string& region);

  // Continue-request handler of every transfer: false once the user cancelled.
  bool OnContinueRequest();
  // Data-sent handler: adds the bytes (divided by the divisor) to the current file's count,
  // clamped at its size, and reports (item total, finished + sent).
  void OnDataSent(int64_t amount);

  // The object key of a record: from its file id when set, else from its URL.
  static std::string ObjectKey(const DownloadRecord& record);

  // Process-wide state.
  static bool MultipartAllowed();
  static int32_t SentBytesDivisor();
  static void ResetProcessStateForTesting();

  uint64_t FinishedBytes() const { return finishedBytes_; }

 private:
  friend class MultipartAttempt;
  // The handlers bound to this uploader, for one request.
  s3::TransferHandlers Handlers();
  bool Cancelled();
  // True when the path names a regular file.
  static bool LocalFileExists(const std::string& path);
  // Starts the count of a new attempt.
  void RestartSentBytes();
  void ReportFinished();
  // Outcome of one try of the whole-file path with the given keys.
  enum class PutEnd { Done, Failed, KeysRefused };
  PutEnd PutWithKeys(const std::string& key, const std::string& localPath, const std::string& region);

  uint64_t itemTotal_;
  uint64_t finishedBytes_ = 0;
  int64_t sentBytes_ = 0;    // guarded by progressLock_
  int64_t currentSize_ = 0;
  // Lowercase hex MD5 of the current file (the record's, else computed): stored with the object
  // as metadata and compared with a stored object's.
  std::string currentMd5_;
  ICtrlCallBack* cancel_;
  IDownloadCallBack* progress_;
  std::mutex progressLock_;
};
