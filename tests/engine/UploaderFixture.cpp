// The uploader fixture: one object store per program, the center's keys pointing at it, and the
// two CAs (center and store) trusted through one CenterCaFile.
#include "tests/engine/UploaderFixture.h"

#include "foundation/Logger.h"
#include "platform/Text.h"
#include "tests/support/Md5Hex.h"

// Shared by every test of the program: created in SetUpTestSuite, deleted in TearDownTestSuite,
// and SetUp fails each test when it is null or the store did not start.
testsupport::S3Store* UploaderFixture::store_ = nullptr;

void UploadProbe::OnProgress(int64_t total, int64_t done) {
  lastTotal.store(total);
  lastDone.store(done);
  reports.fetch_add(1);
  // The compare-exchange loop raises maxDone only to a larger value; on failure `seen` is
  // reloaded, so it stops once the stored maximum is at least `done`.
  int64_t seen = maxDone.load();
  while (done > seen && !maxDone.compare_exchange_weak(seen, done)) {
  }
  // A negative cancelAt never cancels; with cancelAt 3145728 a report of 3145728 does not cancel,
  // 3145729 does.
  const int64_t at = cancelAt.load();
  if (at >= 0 && done > at) cancel.store(true);
}

namespace {

using testsupport::Md5Hex;

}  // namespace

void UploaderFixture::SetUpTestSuite() {
  CenterFixture::SetUpTestSuite();
  store_ = new testsupport::S3Store();
  // The bucket is made only when the store started; otherwise SetUp fails with the store's start
  // log.
  if (store_->Ok()) store_->MakeBucket(kBucket);
}

void UploaderFixture::TearDownTestSuite() {
  delete store_;
  store_ = nullptr;
  CenterFixture::TearDownTestSuite();
}

void UploaderFixture::SetUp() {
  CenterFixture::SetUp();
  ASSERT_TRUE(store_ != nullptr && store_->Ok()) << (store_ ? store_->StartLog() : "");
  CUpdater::ResetProcessStateForTesting();
  Logger::ResetForTesting();  // this test's own log file, every level
  Logger::SetMaxLevel(3);
  const std::string centerCa = platform::WideToUtf8(Setting(L"ControlSetting", L"CenterCaFile"));
  // CenterCaFile is the single trust file, so the center's CA and the store's CA are joined into
  // one file.
  testsupport::WriteFile(dir_ / "trusted.pem", testsupport::ReadFile(centerCa) + testsupport::ReadFile(store_->CaFile()));
  SetSetting(L"ControlSetting", L"CenterCaFile", platform::Utf8ToWide((dir_ / "trusted.pem").string()));
  // Kept in storeKeys_ so ExpectNoSecretInLog knows which key, secret and token to look for.
  storeKeys_ = {store_->AccessKey(), store_->SecretKey(), kToken, kBucket, store_->Endpoint()};
  State().SetStoreKeys(storeKeys_);
}

void UploaderFixture::TearDown() {
  ExpectNoSecretInLog();
  CenterFixture::TearDown();
}

DownloadRecord UploaderFixture::MakeFile(const std::string& dir, const std::string& name, int64_t size, uint32_t seed) {
  const std::string bytes = testsupport::PatternBytes(static_cast<size_t>(size), seed);
  DownloadRecord r;
  r.fileName = name;
  r.url = "https://packages.example:8443/" + dir + "/" + name;
  r.md5 = Md5Hex(bytes);
  r.fileSize = static_cast<uint64_t>(size);
  const auto path = AssetFolder() / dir / name;
  testsupport::WriteFile(path, bytes);
  r.localPath = platform::Utf8ToWide(path.string());
  return r;
}

std::string UploaderFixture::Stored(const std::string& key) {
  const auto out = dir_ / "readback.bin";
  // Removed first so that a read-back from an earlier call never passes for this key's bytes.
  std::filesystem::remove(out);
  if (!store_->GetObject(kBucket, key, out)) return "<missing>";
  return testsupport::ReadFile(out);
}

std::string UploaderFixture::LocalBytes(const DownloadRecord& record) {
  return testsupport::ReadFile(platform::WideToUtf8(record.localPath));
}

std::string UploaderFixture::StoredEtag(const std::string& key) {
  std::string out;
  if (store_->RunS3cmd({"info", std::string("s3://") + kBucket + "/" + key}, &out) != 0) return "";
  const size_t at = out.find("MD5 sum:");
  if (at == std::string::npos) return "";
  // Skips the 8 characters of "MD5 sum:" and the spaces after them, then takes the value up to the
  // line's end.
  const size_t start = out.find_first_not_of(' ', at + 8);
  return out.substr(start, out.find('\n', start) - start);
}

size_t UploaderFixture::Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after each match, so overlapping matches count: "aa" in "aaa"
  // counts 2.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

size_t UploaderFixture::OpenUploads() {
  const auto uploads = store_->ListMultipartUploads(kBucket);
  // A failed listing gives 999, so a check for zero open uploads fails instead of passing.
  return uploads ? uploads->size() : 999;
}

std::string UploaderFixture::Log() {
  // The log file is UTF-16LE; it is converted to UTF-8 before it is searched.
  return platform::WideToUtf8(platform::Utf16LeToWide(testsupport::ReadFile(platform::WideToUtf8(Logger::Path()))));
}

void UploaderFixture::ExpectNoSecretInLog() {
  const std::string log = Log();
  for (const std::string& secret : {storeKeys_.accessKeyId, storeKeys_.secretAccessKey, std::string(kToken),
                                    std::string("WRONG-SECRET-91")}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << "secret \"" << secret << "\" in the log";
  }
}
