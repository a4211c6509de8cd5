// The uploader against the S3 fault stub, for what the real store cannot produce: a refused
// part, a refused create or listing and a completion answered 200 with an Error document (the
// attempt aborts its upload, never completes with missing ETags, and the file then goes whole),
// the offsets and lengths of every part of a sparse file beyond 2 GiB, the open uploads of a key
// aborted over several listing pages, keys that expire in the middle of a multipart upload, and
// which stored objects count as the file by their size, MD5 metadata and ETag.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/CUpdater.h"
#include "foundation/Logger.h"
#include "platform/Text.h"
#include "tests/engine/CenterFixture.h"
#include "tests/peers/s3fault/S3FaultStub.h"
#include "tests/peers/testserver/RawAnswerPeer.h"
#include "tests/support/Md5Hex.h"

namespace {

using testpeer::S3Fault;
using testpeer::S3Op;
constexpr int64_t kPart = 5242880;

// Keeps the largest and the last byte count reported.
struct ProgressProbe : IDownloadCallBack {
  void OnProgress(int64_t total, int64_t done) override {
    lastTotal = total;
    lastDone = done;
    maxDone = std::max(maxDone, done);
  }
  int64_t lastTotal = 0, lastDone = 0, maxDone = 0;  // the handlers of one upload are serialised
};

class UploaderFaultTest : public CenterFixture {
 protected:
  void SetUp() override {
    CenterFixture::SetUp();
    CUpdater::ResetProcessStateForTesting();
    Logger::ResetForTesting();
    Logger::SetMaxLevel(3);
    ca_ = testpeer::TestCa::Create(dir_ / "stubca");
    ASSERT_TRUE(ca_.has_value());
    stub_ = std::make_unique<testpeer::S3FaultStub>(ca_->serverCert, ca_->serverKey);
    ASSERT_TRUE(stub_->Start());
    const std::string centerCa = platform::WideToUtf8(Setting(L"ControlSetting", L"CenterCaFile"));
    testsupport::WriteFile(dir_ / "trusted.pem", testsupport::ReadFile(centerCa) + testsupport::ReadFile(ca_->caCert));
    SetSetting(L"ControlSetting", L"CenterCaFile", platform::Utf8ToWide((dir_ / "trusted.pem").string()));
    State().SetStoreKeys({"stub-access", "stub-secret", "stub-token", "updates", stub_->Endpoint()});
  }
  void TearDown() override {
    stub_.reset();
    CenterFixture::TearDown();
  }
  DownloadRecord Record(const std::string& name, int64_t size) {
    DownloadRecord r;
    r.fileName = name;
    r.url = "https://packages.example/faults/" + name;
    r.fileSize = static_cast<uint64_t>(size);
    r.localPath = platform::Utf8ToWide((AssetFolder() / name).string());
    return r;
  }
  DownloadRecord MakeFile(const std::string& name, int64_t size) {
    testsupport::WriteFile(AssetFolder() / name, testsupport::PatternBytes(static_cast<size_t>(size), 3));
    return Record(name, size);
  }
  std::vector<testpeer::S3StubRequest> Puts() {
    std::vector<testpeer::S3StubRequest> out;
    for (const auto& r : stub_->Requests())
      if (r.method == "PUT" && r.query.empty()) out.push_back(r);
    return out;
  }

  std::optional<testpeer::TestCa> ca_;
  std::unique_ptr<testpeer::S3FaultStub> stub_;
};

TEST_F(UploaderFaultTest, AFailedMultipartAttemptAbortsAndTheFileGoesWhole) {
  struct Case {
    const char* name;
    std::function<void(testpeer::S3FaultStub&)> fault;
    size_t aborts;
  } cases[] = {
      {"refused part", [](testpeer::S3FaultStub& s) { s.FailPart(3, 500, 1); }, 1},
      {"error in a 200 completion", [](testpeer::S3FaultStub& s) { s.PushFault(S3Op::Complete, S3Fault::ErrorIn200()); }, 1},
      {"refused create", [](testpeer::S3FaultStub& s) { s.PushFault(S3Op::CreateUpload, S3Fault::Status(500)); }, 0},
      // Without the list of the key's open uploads no new one is opened.
      {"refused listing", [](testpeer::S3FaultStub& s) { s.PushFault(S3Op::ListUploads, S3Fault::Status(500)); }, 0},
  };
  const DownloadRecord large = MakeFile("large.bin", 31457281);
  for (const Case& c : cases) {
    CUpdater::ResetProcessStateForTesting();
    stub_ = std::make_unique<testpeer::S3FaultStub>(ca_->serverCert, ca_->serverKey);
    ASSERT_TRUE(stub_->Start());
    State().SetStoreKeys({"stub-access", "stub-secret", "stub-token", "updates", stub_->Endpoint()});
    c.fault(*stub_);
    ProgressProbe probe;
    CUpdater updater(large.fileSize, &probe, nullptr);
    EXPECT_TRUE(updater.Upload(large)) << c.name;
    // The whole-file attempt counts its bytes from 0: the parts sent before never push the count
    // past the file, so the count ends on the size and later amounts are not halved.
    EXPECT_EQ(probe.lastDone, 31457281) << c.name;
    EXPECT_LE(probe.maxDone, 31457281) << c.name;
    EXPECT_EQ(CUpdater::SentBytesDivisor(), 1) << c.name;
    EXPECT_EQ(stub_->AbortedUploads().size(), c.aborts) << c.name;
    EXPECT_TRUE(stub_->OpenUploads().empty()) << c.name;
    // No completion that lists a part without its ETag ever went out.
    for (const auto& completion : stub_->Completions()) {
      EXPECT_EQ(completion.parts.size(), 7u) << c.name;
      for (const auto& [number, etag] : completion.parts) EXPECT_FALSE(etag.empty()) << c.name << " part " << number;
    }
    const auto puts = Puts();
    ASSERT_EQ(puts.size(), 1u) << c.name;
    EXPECT_EQ(puts[0].bodyLength, 31457281) << c.name;
    EXPECT_FALSE(CUpdater::MultipartAllowed()) << c.name;
  }
}

TEST_F(UploaderFaultTest, PartsOfAFileBeyondTwoGiBHaveTheirOffsetsAndLengths) {
  // Sparse: only a marker at the start of each part holds data.
  const int64_t size = 2147483648LL + 2 * kPart + 123;
  const int64_t parts = (size + kPart - 1) / kPart;
  const DownloadRecord record = Record("sparse.bin", size);
  std::filesystem::create_directories(AssetFolder());
  const int fd = ::open(platform::WideToUtf8(record.localPath).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  auto marker = [](int64_t n) {
    char text[17];
    std::snprintf(text, sizeof text, "part-%011lld", static_cast<long long>(n));
    return std::string(text, 16);
  };
  for (int64_t n = 1; n <= parts; ++n) {
    const std::string m = marker(n);
    ASSERT_EQ(::pwrite(fd, m.data(), m.size(), (n - 1) * kPart), 16);
  }
  ::close(fd);
  CUpdater updater(record.fileSize, nullptr, nullptr);
  ASSERT_TRUE(updater.Upload(record));
  std::map<int, testpeer::S3StubPart> byNumber;
  for (const auto& p : stub_->Parts()) byNumber[p.partNumber] = p;
  ASSERT_EQ(static_cast<int64_t>(byNumber.size()), parts);
  for (int64_t n = 1; n <= parts; ++n) {
    const auto& p = byNumber[static_cast<int>(n)];
    EXPECT_EQ(p.length, std::min(kPart, size - (n - 1) * kPart)) << n;
    EXPECT_EQ(p.head, marker(n)) << n;
  }
  const auto completions = stub_->Completions();
  ASSERT_EQ(completions.size(), 1u);
  ASSERT_EQ(static_cast<int64_t>(completions[0].parts.size()), parts);
  for (size_t i = 0; i < completions[0].parts.size(); ++i) EXPECT_EQ(completions[0].parts[i].first, static_cast<int>(i + 1));
  EXPECT_TRUE(CUpdater::MultipartAllowed());
}

TEST_F(UploaderFaultTest, OpenUploadsOfTheKeyAreAbortedOverEveryListingPage) {
  const DownloadRecord large = MakeFile("open.bin", 31457281);
  const std::string key = CUpdater::ObjectKey(large);
  // Page sizes 1 and 2, with the store's next markers and without them (as Swift leaves them).
  for (const auto& [pageSize, nextMarkers] : {std::pair{1, true}, std::pair{1, false}, std::pair{2, false}}) {
    CUpdater::ResetProcessStateForTesting();
    stub_ = std::make_unique<testpeer::S3FaultStub>(ca_->serverCert, ca_->serverKey);
    ASSERT_TRUE(stub_->Start());
    State().SetStoreKeys({"stub-access", "stub-secret", "stub-token", "updates", stub_->Endpoint()});
    stub_->SetListing(pageSize, nextMarkers);
    std::vector<std::string> stale;
    for (int i = 0; i < 3; ++i) stale.push_back(stub_->OpenUpload("updates", key));
    const std::string longer = stub_->OpenUpload("updates", key + ".old");  // same prefix, other key
    const std::string other = stub_->OpenUpload("updates", "faults/another.bin");
    CUpdater updater(large.fileSize, nullptr, nullptr);
    ASSERT_TRUE(updater.Upload(large)) << pageSize;
    auto aborted = stub_->AbortedUploads();
    std::sort(aborted.begin(), aborted.end());
    EXPECT_EQ(aborted, stale) << pageSize << nextMarkers;
    auto open = stub_->OpenUploads();
    std::sort(open.begin(), open.end());
    EXPECT_EQ(open, (std::vector<std::string>{longer, other})) << pageSize << nextMarkers;
    // The new upload went in parts and was completed.
    EXPECT_EQ(stub_->Completions().size(), 1u);
    EXPECT_EQ(stub_->ObjectSize("updates", key), 31457281);
    EXPECT_TRUE(CUpdater::MultipartAllowed());
  }
}

TEST_F(UploaderFaultTest, KeysExpiringInTheMiddleOfAMultipartUploadLeaveNoOpenUpload) {
  // The first keys serve the head, the listing and the create, then expire: the parts and the
  // abort with them are refused. The abort is sent once more with fresh keys, and the next
  // attempt (with those keys) completes.
  peers::CenterStoreKeys first{"expiring-access", "stub-secret", "stub-token", "updates", stub_->Endpoint()};
  State().SetFault(peers::CenterEndpoint::ObjectStoreKey, {200, peers::ObjectStoreKeyJson(first), 1});
  stub_->RefuseAccessKey("expiring-access", 403, "ExpiredToken", 3);
  const DownloadRecord large = MakeFile("expiring.bin", 31457281);
  CUpdater updater(large.fileSize, nullptr, nullptr);
  ASSERT_TRUE(updater.Upload(large));
  EXPECT_TRUE(stub_->OpenUploads().empty());
  ASSERT_EQ(stub_->AbortedUploads(), std::vector<std::string>{"upload-1"});
  std::vector<std::string> abortKeys;
  for (const auto& r : stub_->Requests())
    if (r.method == "DELETE") abortKeys.push_back(r.accessKey);
  EXPECT_EQ(abortKeys, (std::vector<std::string>{"expiring-access", "stub-access"}));
  // One fetch for the first use, one for the refused abort; the next attempt uses those keys.
  EXPECT_EQ(State().CountRequests(peers::CenterEndpoint::ObjectStoreKey), 2u);
  ASSERT_EQ(stub_->Completions().size(), 1u);
  EXPECT_EQ(stub_->Completions()[0].uploadId, "upload-2");
  EXPECT_TRUE(CUpdater::MultipartAllowed());
}

TEST_F(UploaderFaultTest, AnObjectCountsAsStoredOnlyWithTheFilesSizeAndMd5) {
  const DownloadRecord small = MakeFile("stored.bin", 4096);
  const std::string md5 = testsupport::Md5Hex(testsupport::PatternBytes(4096, 3));
  std::string upper = md5;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  struct Case {
    const char* name;
    int64_t size;
    std::string etag;
    std::map<std::string, std::string> metadata;
    bool skipped;
  } cases[] = {
      {"metadata of the file", 4096, "\"multi-3\"", {{"md5", md5}}, true},
      {"metadata in capitals", 4096, "\"multi-3\"", {{"md5", upper}}, true},
      {"single-part ETag of the file", 4096, "\"" + md5 + "\"", {}, true},
      {"single-part ETag in capitals", 4096, "\"" + upper + "\"", {}, true},
      {"other bytes, no metadata", 4096, "\"0123456789abcdef0123456789abcdef\"", {}, false},
      {"other bytes, other metadata", 4096, "\"" + md5 + "-2\"", {{"md5", "0123456789abcdef0123456789abcdef"}}, false},
      {"multipart ETag that starts with the MD5", 4096, "\"" + md5 + "-2\"", {}, false},
      {"other size with the file's metadata", 4095, "\"" + md5 + "\"", {{"md5", md5}}, false},
  };
  for (const Case& c : cases) {
    CUpdater::ResetProcessStateForTesting();
    stub_ = std::make_unique<testpeer::S3FaultStub>(ca_->serverCert, ca_->serverKey);
    ASSERT_TRUE(stub_->Start());
    State().SetStoreKeys({"stub-access", "stub-secret", "stub-token", "updates", stub_->Endpoint()});
    stub_->SetObject("updates", CUpdater::ObjectKey(small), c.size, c.etag, c.metadata);
    CUpdater updater(small.fileSize, nullptr, nullptr);
    ASSERT_TRUE(updater.Upload(small)) << c.name;
    EXPECT_EQ(Puts().size(), c.skipped ? 0u : 1u) << c.name;
    if (!c.skipped) {
      ASSERT_EQ(Puts().size(), 1u) << c.name;
      // The put carries the file's MD5 (lowercase) as metadata, so the next run can skip it.
      EXPECT_EQ(Puts()[0].Header("x-amz-meta-md5"), md5) << c.name;
      EXPECT_EQ(stub_->ObjectMetadata("updates", CUpdater::ObjectKey(small)).at("md5"), md5) << c.name;
    }
  }
}

TEST_F(UploaderFaultTest, AStoreAddressOtherThanHttpsGetsNoByte) {
  // A plain-HTTP stand-in store: before the fix it received the token, the signed header and
  // the file, and the step reported success.
  testpeer::RawAnswerPeer plain;
  ASSERT_TRUE(plain.Start());
  const int port = plain.Port();
  State().SetStoreKeys({"stub-access", "stub-secret", "stub-token", "updates", "http://127.0.0.1:" + std::to_string(port)});
  const DownloadRecord small = MakeFile("plain.bin", 70000);
  const DownloadRecord large = MakeFile("plain-large.bin", 31457281);
  for (const DownloadRecord* r : {&small, &large}) {
    CUpdater updater(r->fileSize, nullptr, nullptr);
    EXPECT_FALSE(updater.Upload(*r)) << r->fileName;
  }
  EXPECT_EQ(plain.Connections(), 0);
  plain.Stop();
  const std::string log = platform::WideToUtf8(platform::Utf16LeToWide(testsupport::ReadFile(platform::WideToUtf8(Logger::Path()))));
  EXPECT_NE(log.find("host [127.0.0.1:" + std::to_string(port) + "] uses scheme [http]: refused, only https is used"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("stub-token"), std::string::npos);
  EXPECT_EQ(log.find("stub-secret"), std::string::npos);
}

}  // namespace
