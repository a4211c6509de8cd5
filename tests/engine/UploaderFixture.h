// A fixture for the uploader against the real test object store: the emulated center hands out
// the store's keys, bucket and address; one store serves the whole test program. Files are
// made in the asset folder with their MD5 in the record, and read back through s3cmd.
#pragma once

#include <memory>
#include <string>

#include "engine/CUpdater.h"
#include "foundation/Callbacks.h"
#include "tests/engine/CenterFixture.h"
#include "tests/support/S3Store.h"

// Progress sink and cancel source of a test: keeps the largest and the last report, and asks for
// cancel once the reported bytes pass `cancelAt` (never when it is negative).
class UploadProbe : public IDownloadCallBack, public ICtrlCallBack {
 public:
  void OnProgress(int64_t total, int64_t done) override;
  bool IsCancel() override { return cancel.load(); }
  std::atomic<int64_t> cancelAt{-1};
  std::atomic<bool> cancel{false};
  std::atomic<int64_t> maxDone{0};
  std::atomic<int64_t> lastTotal{0};
  std::atomic<int64_t> lastDone{0};
  std::atomic<int> reports{0};
};

class UploaderFixture : public CenterFixture {
 protected:
  static constexpr const char* kBucket = "updates";
  static constexpr const char* kToken = "SESSIONTOKEN-7f3a9c";

  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A file of `size` pattern bytes in the asset folder and its record (URL .../<dir>/<name>).
  DownloadRecord MakeFile(const std::string& dir, const std::string& name, int64_t size, uint32_t seed);
  static std::string Key(const DownloadRecord& record) { return CUpdater::ObjectKey(record); }
  // The object's bytes as s3cmd reads them; "<missing>" when it cannot.
  std::string Stored(const std::string& key);
  std::string LocalBytes(const DownloadRecord& record);
  // The object's ETag as s3cmd shows it ("" when unknown).
  std::string StoredEtag(const std::string& key);
  size_t OpenUploads();
  std::string Log();
  // How often `what` stands in `text` (a log line counted across the log).
  static size_t Count(const std::string& text, const std::string& what);
  // No key, secret or token of any hand-out in the log.
  void ExpectNoSecretInLog();

  static testsupport::S3Store* store_;
  peers::CenterStoreKeys storeKeys_;
};
