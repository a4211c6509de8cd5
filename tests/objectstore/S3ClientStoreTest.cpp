// The S3 client against the real object store (Swift's S3 layer over TLS from a test CA), each
// result read back with an independent client (s3cmd): whole objects, empty objects, keys that
// need encoding, multipart uploads completed and aborted, refusals the store makes, and cancel.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/Logger.h"
#include "objectstore/S3Client.h"
#include "platform/Text.h"
#include "tests/support/S3Store.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSettings.h"

namespace {

using testsupport::PatternBytes;
using testsupport::ReadFile;
using testsupport::S3Store;
using testsupport::WriteFile;

constexpr const char* kBucket = "orv-client";
constexpr size_t kMiB = 1024 * 1024;

class S3ClientStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::UseTemporaryModuleFolder();
    Logger::ResetForTesting();
    Logger::SetMaxLevel(3);
    store_ = new S3Store();
    if (store_->Ok()) {
      testsupport::SetSetting(L"ControlSetting", L"CenterCaFile", store_->CaFile());
      bucketMade_ = store_->MakeBucket(kBucket);
    }
  }
  static void TearDownTestSuite() {
    delete store_;
    store_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(store_->Ok()) << store_->StartLog();
    ASSERT_TRUE(bucketMade_);
  }

  static s3::S3Client Client(const std::string& secret = "testing", const std::string& token = "") {
    return s3::S3Client({store_->Endpoint(), "", 30000, 10000}, {store_->AccessKey(), secret, token});
  }
  std::string ReadBack(const std::string& key) const {
    const auto path = dir_ / "readback.bin";
    std::filesystem::remove(path);
    if (!store_->GetObject(kBucket, key, path)) return "<not readable>";
    return ReadFile(path);
  }
  static bool UploadOpen(const std::string& key, const std::string& uploadId) {
    auto uploads = store_->ListMultipartUploads(kBucket);
    if (!uploads) return true;  // unknown counts as open: the test fails
    for (const auto& upload : *uploads) {
      if (upload.key == key && upload.uploadId == uploadId) return true;
    }
    return false;
  }

  static S3Store* store_;
  static bool bucketMade_;
  testsupport::TempDir dir_;
};

S3Store* S3ClientStoreTest::store_ = nullptr;
bool S3ClientStoreTest::bucketMade_ = false;

TEST_F(S3ClientStoreTest, PutObjectStoresTheFileByteExactAndHeadGivesItsSize) {
  const s3::S3Client client = Client();
  for (size_t size : {size_t{3 * kMiB + 17}, size_t{0}}) {
    const std::string key = "whole/file-" + std::to_string(size) + ".bin";
    const std::string bytes = PatternBytes(size, 11);
    WriteFile(dir_ / "in.bin", bytes);
    std::atomic<int64_t> sent{0};
    s3::TransferHandlers handlers;
    handlers.onDataSent = [&](int64_t n) { sent += n; };
    s3::S3Error error;
    ASSERT_TRUE(client.PutObject(kBucket, key, (dir_ / "in.bin").string(), handlers, &error))
        << error.httpStatus << " " << error.code << " " << error.message;
    EXPECT_EQ(sent.load(), static_cast<int64_t>(size));
    s3::ObjectHead head;
    ASSERT_TRUE(client.HeadObject(kBucket, key, &head, &error)) << error.code;
    EXPECT_EQ(head.contentLength, static_cast<int64_t>(size));
    EXPECT_TRUE(ReadBack(key) == bytes) << "size " << size;
  }
  s3::ObjectHead head;
  s3::S3Error error;
  EXPECT_FALSE(client.HeadObject(kBucket, "whole/missing.bin", &head, &error));
  EXPECT_EQ(error.kind, s3::ErrorKind::Store);
  EXPECT_EQ(error.httpStatus, 404);
  EXPECT_EQ(error.code, "NotFound");
  EXPECT_FALSE(client.PutObject(kBucket, "whole/none.bin", (dir_ / "absent.bin").string(), {}, &error));
  EXPECT_EQ(error.kind, s3::ErrorKind::LocalFile);
}

TEST_F(S3ClientStoreTest, KeysThatNeedEncodingArriveUnderTheirOwnName) {
  const s3::S3Client client = Client();
  const std::string keys[] = {"dir one/\xC3\xBC" "ber+plus & more=1.bin", "a/b/c~d_e-f.txt",
                              "\xE4\xB8\xAD\xE6\x96\x87/50% off (x).dat"};
  for (const std::string& key : keys) {
    const std::string bytes = "content of " + key;
    WriteFile(dir_ / "k.bin", bytes);
    s3::S3Error error;
    ASSERT_TRUE(client.PutObject(kBucket, key, (dir_ / "k.bin").string(), {}, &error))
        << key << ": " << error.code << " " << error.message;
    s3::ObjectHead head;
    EXPECT_TRUE(client.HeadObject(kBucket, key, &head, &error)) << key;
    EXPECT_EQ(ReadBack(key), bytes) << key;
  }
  auto objects = store_->ListObjects(kBucket);
  ASSERT_TRUE(objects.has_value());
  for (const std::string& key : keys) {
    bool listed = false;
    for (const auto& object : *objects) listed = listed || object.key == key;
    EXPECT_TRUE(listed) << key;
  }
}

TEST_F(S3ClientStoreTest, MultipartUploadCompletesIntoTheWholeObject) {
  const s3::S3Client client = Client();
  const std::string key = "multi/three parts.bin";
  const std::string bytes = PatternBytes(10 * kMiB + 1, 23);
  std::string uploadId;
  s3::S3Error error;
  ASSERT_TRUE(client.CreateMultipartUpload(kBucket, key, "application/octet-stream", &uploadId, &error))
      << error.code;
  ASSERT_FALSE(uploadId.empty());
  EXPECT_TRUE(UploadOpen(key, uploadId));
  std::vector<s3::CompletedPart> parts;
  const size_t sizes[] = {5 * kMiB, 5 * kMiB, 1};
  size_t offset = 0;
  for (int number = 1; number <= 3; ++number) {
    std::string etag;
    ASSERT_TRUE(client.UploadPart(kBucket, key, uploadId, number, bytes.data() + offset, sizes[number - 1],
                                  {}, &etag, &error)) << number << " " << error.code;
    ASSERT_GE(etag.size(), 2u);
    EXPECT_EQ(etag.front(), '"') << "kept as the store sent it";
    parts.push_back({number, etag});
    offset += sizes[number - 1];
  }
  // Given out of order: the body lists them ascending.
  std::swap(parts[0], parts[2]);
  ASSERT_TRUE(client.CompleteMultipartUpload(kBucket, key, uploadId, parts, &error))
      << error.code << " " << error.message;
  EXPECT_FALSE(UploadOpen(key, uploadId));
  s3::ObjectHead head;
  ASSERT_TRUE(client.HeadObject(kBucket, key, &head, &error));
  EXPECT_EQ(head.contentLength, static_cast<int64_t>(bytes.size()));
  EXPECT_TRUE(ReadBack(key) == bytes);
}

// One client shared by five threads, one part each, as the uploader's workers use it.
TEST_F(S3ClientStoreTest, PartsSentFromSeveralThreadsAtOnceMakeTheObject) {
  const s3::S3Client client = Client();
  const std::string key = "multi/threads.bin";
  const std::string bytes = PatternBytes(4 * 5 * kMiB + 12345, 31);
  std::string uploadId;
  s3::S3Error error;
  ASSERT_TRUE(client.CreateMultipartUpload(kBucket, key, "", &uploadId, &error));
  std::vector<s3::CompletedPart> parts(5);
  std::atomic<int64_t> sent{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 5; ++i) {
    workers.emplace_back([&, i] {
      const size_t offset = static_cast<size_t>(i) * 5 * kMiB;
      const size_t length = std::min(5 * kMiB, bytes.size() - offset);
      s3::TransferHandlers handlers;
      handlers.onDataSent = [&](int64_t n) { sent += n; };
      s3::S3Error partError;
      parts[i].partNumber = i + 1;
      if (!client.UploadPart(kBucket, key, uploadId, i + 1, bytes.data() + offset, length, handlers,
                             &parts[i].etag, &partError)) {
        ++failures;
      }
    });
  }
  for (auto& worker : workers) worker.join();
  ASSERT_EQ(failures.load(), 0);
  EXPECT_EQ(sent.load(), static_cast<int64_t>(bytes.size()));
  ASSERT_TRUE(client.CompleteMultipartUpload(kBucket, key, uploadId, parts, &error)) << error.code;
  EXPECT_TRUE(ReadBack(key) == bytes);
}

TEST_F(S3ClientStoreTest, AbortLeavesNoOpenUploadAndASmallInnerPartFailsTheCompletion) {
  const s3::S3Client client = Client();
  const std::string key = "multi/refused.bin";
  const std::string bytes = PatternBytes(kMiB + 1, 5);
  std::string uploadId, etag1, etag2;
  s3::S3Error error;
  ASSERT_TRUE(client.CreateMultipartUpload(kBucket, key, "", &uploadId, &error));
  ASSERT_TRUE(client.UploadPart(kBucket, key, uploadId, 1, bytes.data(), kMiB, {}, &etag1, &error));
  ASSERT_TRUE(client.UploadPart(kBucket, key, uploadId, 2, bytes.data() + kMiB, 1, {}, &etag2, &error));
  EXPECT_FALSE(client.CompleteMultipartUpload(kBucket, key, uploadId, {{1, etag1}, {2, etag2}}, &error));
  EXPECT_EQ(error.kind, s3::ErrorKind::Store);
  EXPECT_EQ(error.httpStatus, 400);
  EXPECT_EQ(error.code, "EntityTooSmall");
  EXPECT_TRUE(UploadOpen(key, uploadId)) << "a refused completion leaves the upload open";

  ASSERT_TRUE(client.AbortMultipartUpload(kBucket, key, uploadId, &error)) << error.code;
  EXPECT_FALSE(UploadOpen(key, uploadId));
  EXPECT_FALSE(client.HeadObject(kBucket, key, nullptr, &error));
  EXPECT_EQ(error.httpStatus, 404);
  EXPECT_FALSE(client.AbortMultipartUpload(kBucket, key, uploadId, &error));
  EXPECT_EQ(error.code, "NoSuchUpload");
}

// The wrong secret is refused with the store's code before any body byte goes out (the client
// waits for "100 Continue"); neither the secret nor the session token reaches the log.
TEST_F(S3ClientStoreTest, WrongSecretIsRefusedBeforeTheBodyAndNoSecretIsLogged) {
  const std::string secret = "Wrong-Secret-Value-0815", token = "Session-Token-Value-4711";
  const s3::S3Client bad = Client(secret, token);
  WriteFile(dir_ / "big.bin", PatternBytes(4 * kMiB, 3));
  std::atomic<int64_t> sent{0};
  s3::TransferHandlers handlers;
  handlers.onDataSent = [&](int64_t n) { sent += n; };
  s3::S3Error error;
  EXPECT_FALSE(bad.PutObject(kBucket, "refused.bin", (dir_ / "big.bin").string(), handlers, &error));
  EXPECT_EQ(error.kind, s3::ErrorKind::Store);
  EXPECT_EQ(error.httpStatus, 403);
  EXPECT_EQ(error.code, "SignatureDoesNotMatch");
  EXPECT_FALSE(error.message.empty());
  EXPECT_EQ(sent.load(), 0);
  std::string uploadId;
  EXPECT_FALSE(bad.CreateMultipartUpload(kBucket, "refused.bin", "", &uploadId, &error));
  EXPECT_EQ(error.httpStatus, 403);

  // The right secret with a session token: the token is sent and signed; the store accepts it.
  const s3::S3Client good = Client("testing", token);
  EXPECT_TRUE(good.PutObject(kBucket, "with-token.bin", (dir_ / "big.bin").string(), {}, &error))
      << error.code;
  const std::string log = platform::WideToUtf8(
      platform::Utf16LeToWide(ReadFile(platform::WideToUtf8(Logger::Path()))));
  EXPECT_NE(log.find("SignatureDoesNotMatch"), std::string::npos) << "the refusal is logged";
  EXPECT_EQ(log.find(secret), std::string::npos);
  EXPECT_EQ(log.find(token), std::string::npos);
  EXPECT_EQ(log.find("Signature="), std::string::npos);
}

TEST_F(S3ClientStoreTest, CancelDuringAPutEndsTheCallQuickly) {
  const s3::S3Client client = Client();
  WriteFile(dir_ / "large.bin", PatternBytes(48 * kMiB, 9));
  std::atomic<int64_t> sent{0};
  s3::TransferHandlers handlers;
  handlers.onDataSent = [&](int64_t n) { sent += n; };
  handlers.onContinue = [&] { return sent.load() < static_cast<int64_t>(kMiB); };
  s3::S3Error error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.PutObject(kBucket, "cancelled.bin", (dir_ / "large.bin").string(), handlers, &error));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(error.kind, s3::ErrorKind::Cancelled);
  EXPECT_LT(sent.load(), static_cast<int64_t>(48 * kMiB));
  EXPECT_FALSE(client.HeadObject(kBucket, "cancelled.bin", nullptr, &error));
  EXPECT_EQ(error.httpStatus, 404);
}

}  // namespace

namespace {

TEST_F(S3ClientStoreTest, MetadataGoesWithPutAndMultipartAndHeadReadsItBack) {
  const s3::S3Client client = Client();
  const s3::Metadata metadata = {{"md5", "0123456789abcdef0123456789abcdef"}};
  WriteFile(dir_ / "meta.bin", PatternBytes(3000, 41));
  s3::S3Error error;
  ASSERT_TRUE(client.PutObject(kBucket, "meta/whole.bin", (dir_ / "meta.bin").string(), {}, &error, metadata))
      << error.code << " " << error.message;
  std::string uploadId, etag;
  ASSERT_TRUE(client.CreateMultipartUpload(kBucket, "meta/parts.bin", "", &uploadId, &error, metadata)) << error.code;
  const std::string part = PatternBytes(1000, 42);
  ASSERT_TRUE(client.UploadPart(kBucket, "meta/parts.bin", uploadId, 1, part.data(), part.size(), {}, &etag, &error));
  ASSERT_TRUE(client.CompleteMultipartUpload(kBucket, "meta/parts.bin", uploadId, {{1, etag}}, &error)) << error.code;
  // The signed metadata header is kept; HEAD gives it back with the object's ETag: the MD5 of
  // the bytes for a put, the multipart form for a completed upload.
  s3::ObjectHead head;
  ASSERT_TRUE(client.HeadObject(kBucket, "meta/whole.bin", &head, &error));
  EXPECT_EQ(head.Meta("md5"), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(head.contentLength, 3000);
  EXPECT_EQ(head.etag.size(), 34u) << head.etag;
  ASSERT_TRUE(client.HeadObject(kBucket, "meta/parts.bin", &head, &error));
  EXPECT_EQ(head.Meta("md5"), "0123456789abcdef0123456789abcdef");
  EXPECT_NE(head.etag.find("-1\""), std::string::npos) << head.etag;
}

TEST_F(S3ClientStoreTest, ListMultipartUploadsGivesTheOpenUploadsUnderAPrefix) {
  const s3::S3Client client = Client();
  s3::S3Error error;
  std::vector<std::string> mine;
  for (int i = 0; i < 3; ++i) {
    std::string id;
    ASSERT_TRUE(client.CreateMultipartUpload(kBucket, "list/a & b.bin", "", &id, &error)) << error.code;
    mine.push_back(id);
  }
  std::string longer, other;
  ASSERT_TRUE(client.CreateMultipartUpload(kBucket, "list/a & b.bin.old", "", &longer, &error));
  ASSERT_TRUE(client.CreateMultipartUpload(kBucket, "list/other.bin", "", &other, &error));
  s3::UploadListing listing;
  ASSERT_TRUE(client.ListMultipartUploads(kBucket, "list/a & b.bin", "", "", &listing, &error)) << error.code;
  EXPECT_FALSE(listing.truncated);
  std::vector<std::string> exact, all;
  for (const auto& upload : listing.uploads) {
    all.push_back(upload.key);
    if (upload.key == "list/a & b.bin") exact.push_back(upload.uploadId);
  }
  std::sort(exact.begin(), exact.end());
  std::sort(mine.begin(), mine.end());
  EXPECT_EQ(exact, mine);
  EXPECT_EQ(all.size(), 4u);  // the prefix also matches the longer key, never list/other.bin
  // From a marker (an upload as listed, in the store's own order) on, the uploads after it.
  const s3::OpenUpload first = listing.uploads.front();
  ASSERT_TRUE(client.ListMultipartUploads(kBucket, "list/a & b.bin", first.key, first.uploadId, &listing, &error));
  EXPECT_EQ(listing.uploads.size(), 3u);
  for (const auto& upload : listing.uploads) EXPECT_NE(upload.uploadId, first.uploadId);
  for (const std::string& id : mine) EXPECT_TRUE(client.AbortMultipartUpload(kBucket, "list/a & b.bin", id, &error));
  EXPECT_TRUE(client.AbortMultipartUpload(kBucket, "list/a & b.bin.old", longer, &error));
  EXPECT_TRUE(client.AbortMultipartUpload(kBucket, "list/other.bin", other, &error));
}

}  // namespace
