// The uploader against the real object store, read back with s3cmd: sizes around the multipart
// threshold, objects already stored (skipped only with the file's MD5, replaced otherwise), an
// upload left open by an earlier run (aborted before the next one, and when the file is stored
// another way), keys the store refuses, and a cancel in the middle of a whole-file and of a
// multipart transfer.
#include <gtest/gtest.h>

#include <thread>

#include "engine/ObjectStoreKeys.h"
#include "foundation/Logger.h"
#include "platform/Text.h"
#include "tests/engine/UploaderFixture.h"
#include "tests/peers/s3fault/S3FaultStub.h"

namespace {

using peers::CenterEndpoint;
constexpr int64_t kThreshold = 31457280;

class UploaderStoreTest : public UploaderFixture {};

TEST_F(UploaderStoreTest, SizesAroundTheThresholdArriveByteExact) {
  const DownloadRecord empty = MakeFile("sizes", "empty.bin", 0, 1);
  const DownloadRecord whole = MakeFile("sizes", "whole.bin", kThreshold, 2);
  const DownloadRecord parts = MakeFile("sizes", "parts.bin", kThreshold + 1, 3);
  UploadProbe probe;
  const uint64_t total = 2 * kThreshold + 1;
  CUpdater updater(total, &probe, &probe);
  for (const DownloadRecord* r : {&empty, &whole, &parts}) {
    EXPECT_TRUE(updater.Upload(*r)) << r->fileName;
    EXPECT_EQ(Stored(Key(*r)), LocalBytes(*r)) << r->fileName;
  }
  EXPECT_EQ(updater.FinishedBytes(), total);
  // One request for exactly 30 MiB; seven parts (six of 5 MiB and one byte) one byte above.
  EXPECT_EQ(StoredEtag(Key(whole)).find('-'), std::string::npos) << StoredEtag(Key(whole));
  EXPECT_EQ(StoredEtag(Key(parts)).substr(StoredEtag(Key(parts)).size() - 2), "-7") << StoredEtag(Key(parts));
  const std::string log = Log();
  EXPECT_EQ(Count(log, "by pieces"), 1u);
  EXPECT_EQ(Count(log, "by whole file"), 2u);
  EXPECT_EQ(OpenUploads(), 0u);
  EXPECT_TRUE(CUpdater::MultipartAllowed());
  // The count never passed the item's total and ended on it; the divisor rule never fired.
  EXPECT_LE(probe.maxDone.load(), static_cast<int64_t>(total));
  EXPECT_EQ(probe.lastDone.load(), static_cast<int64_t>(total));
  EXPECT_EQ(probe.lastTotal.load(), static_cast<int64_t>(total));
  EXPECT_EQ(CUpdater::SentBytesDivisor(), 1);
  // Each path fetched its keys once.
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ObjectStoreKey), 2u);
}

TEST_F(UploaderStoreTest, SameSizeWithOtherBytesOrOtherSizeIsReplaced) {
  const DownloadRecord same = MakeFile("exist", "same.bin", 4096, 4);
  const DownloadRecord other = MakeFile("exist", "other.bin", 4096, 5);
  const DownloadRecord zeros = MakeFile("exist", "zeros.bin", kThreshold + 3, 15);
  // Put by the independent client first: same size with other bytes (also all zeros, in parts),
  // and a shorter object.
  testsupport::WriteFile(dir_ / "pre1.bin", testsupport::PatternBytes(4096, 99));
  testsupport::WriteFile(dir_ / "pre2.bin", testsupport::PatternBytes(100, 99));
  testsupport::WriteFile(dir_ / "pre3.bin", std::string(kThreshold + 3, '\0'));
  ASSERT_TRUE(store_->PutObject(kBucket, Key(same), dir_ / "pre1.bin"));
  ASSERT_TRUE(store_->PutObject(kBucket, Key(other), dir_ / "pre2.bin"));
  ASSERT_TRUE(store_->PutObject(kBucket, Key(zeros), dir_ / "pre3.bin"));
  UploadProbe probe;
  CUpdater updater(8192 + kThreshold + 3, &probe, &probe);
  for (const DownloadRecord* r : {&same, &other, &zeros}) {
    ASSERT_TRUE(updater.Upload(*r)) << r->fileName;
    EXPECT_TRUE(Stored(Key(*r)) == LocalBytes(*r)) << r->fileName;
  }
  EXPECT_EQ(probe.lastDone.load(), 8192 + kThreshold + 3);
  const std::string log = Log();
  EXPECT_EQ(Count(log, "s3 already exists file"), 0u);
  EXPECT_EQ(Count(log, "but its MD5 metadata (absent) and ETag are not the file's MD5: sending it again"), 2u);
  EXPECT_EQ(Count(log, "sending it again"), 3u);
}

TEST_F(UploaderStoreTest, AnObjectTheToolStoredIsSkippedWithoutAByteSent) {
  const DownloadRecord small = MakeFile("again", "small.bin", 70000, 16);
  const DownloadRecord large = MakeFile("again", "large.bin", kThreshold + 11, 17);  // in parts: no MD5 ETag
  DownloadRecord noMd5 = MakeFile("again", "nomd5.bin", 5000, 18);
  noMd5.md5.clear();  // the file's own MD5 is stored and compared
  const uint64_t total = small.fileSize + large.fileSize + noMd5.fileSize;
  const DownloadRecord* all[] = {&small, &large, &noMd5};
  {
    CUpdater first(total, nullptr, nullptr);
    for (const DownloadRecord* r : all) ASSERT_TRUE(first.Upload(*r)) << r->fileName;
  }
  // The objects carry the files' MD5 as metadata, as another client reads it.
  for (const DownloadRecord* r : {&small, &large}) {
    std::string info;
    ASSERT_EQ(store_->RunS3cmd({"info", std::string("s3://") + kBucket + "/" + Key(*r), "--debug"}, &info), 0);
    EXPECT_NE(info.find("'x-amz-meta-md5': '" + r->md5 + "'"), std::string::npos) << r->fileName;
  }
  Logger::ResetForTesting();
  Logger::SetMaxLevel(3);
  CUpdater::ResetProcessStateForTesting();  // a new run
  UploadProbe probe;
  CUpdater second(total, &probe, &probe);
  for (const DownloadRecord* r : all) ASSERT_TRUE(second.Upload(*r)) << r->fileName;
  // Only the skips reported: one report per file, of the bytes finished before it.
  EXPECT_EQ(probe.reports.load(), 3);
  EXPECT_EQ(probe.maxDone.load(), static_cast<int64_t>(small.fileSize + large.fileSize));
  const std::string log = Log();
  EXPECT_EQ(Count(log, "s3 already exists file"), 3u);
  EXPECT_EQ(Count(log, "sending it again"), 0u);
  EXPECT_EQ(second.FinishedBytes(), total);
}

TEST_F(UploaderStoreTest, AnUploadLeftOpenIsAbortedBeforeTheNextOne) {
  const DownloadRecord large = MakeFile("left", "large.bin", kThreshold + 13, 19);
  // An earlier run opened an upload of this key and sent a part, then died; another key's open
  // upload with the same prefix is not ours to end.
  const s3::S3Client client(s3::ClientConfig{store_->Endpoint(), "", 60000, 30000},
                            s3::Credentials{store_->AccessKey(), store_->SecretKey(), ""});
  s3::S3Error error;
  std::string leftId, otherId, etag;
  ASSERT_TRUE(client.CreateMultipartUpload(kBucket, Key(large), "", &leftId, &error)) << error.message;
  const std::string part = testsupport::PatternBytes(5242880, 20);
  ASSERT_TRUE(client.UploadPart(kBucket, Key(large), leftId, 1, part.data(), part.size(), {}, &etag, &error));
  ASSERT_TRUE(client.CreateMultipartUpload(kBucket, Key(large) + ".bak", "", &otherId, &error)) << error.message;
  ASSERT_EQ(OpenUploads(), 2u);
  CUpdater updater(large.fileSize, nullptr, nullptr);
  ASSERT_TRUE(updater.Upload(large));
  EXPECT_TRUE(Stored(Key(large)) == LocalBytes(large));
  const auto open = store_->ListMultipartUploads(kBucket);
  ASSERT_TRUE(open.has_value());
  ASSERT_EQ(open->size(), 1u);
  EXPECT_EQ((*open)[0].uploadId, otherId);
  EXPECT_EQ(Count(Log(), "is still open: aborting it"), 1u);
  EXPECT_TRUE(CUpdater::MultipartAllowed());
  EXPECT_TRUE(client.AbortMultipartUpload(kBucket, Key(large) + ".bak", otherId, &error));
}

// A file large enough to go in parts leaves no upload of its key open whichever way it ends up
// stored: found stored by the multipart attempt, sent whole after a failed multipart attempt, or
// found stored on the whole-file path once multipart is off.
TEST_F(UploaderStoreTest, AnUploadLeftOpenIsAbortedWhenTheFileIsStoredAnotherWay) {
  const s3::S3Client client(s3::ClientConfig{store_->Endpoint(), "", 60000, 30000},
                            s3::Credentials{store_->AccessKey(), store_->SecretKey(), ""});
  // An earlier run (or this one's failed attempt) opened an upload of the key, sent a part and
  // could not abort it.
  const auto leaveOpen = [&](const std::string& key) {
    s3::S3Error error;
    std::string id, etag;
    const std::string part = testsupport::PatternBytes(5242880, 23);
    return client.CreateMultipartUpload(kBucket, key, "", &id, &error) &&
           client.UploadPart(kBucket, key, id, 1, part.data(), part.size(), {}, &etag, &error);
  };
  const DownloadRecord stored = MakeFile("other", "stored.bin", kThreshold + 19, 24);
  const DownloadRecord whole = MakeFile("other", "whole.bin", kThreshold + 23, 25);
  {
    CUpdater earlier(stored.fileSize, nullptr, nullptr);
    ASSERT_TRUE(earlier.Upload(stored));
  }
  CUpdater::ResetProcessStateForTesting();  // a new run
  ASSERT_TRUE(leaveOpen(Key(stored)));
  ASSERT_EQ(OpenUploads(), 1u);
  {
    CUpdater updater(stored.fileSize, nullptr, nullptr);
    ASSERT_TRUE(updater.Upload(stored));
  }
  EXPECT_EQ(Count(Log(), "s3 already exists file"), 1u);
  EXPECT_EQ(OpenUploads(), 0u) << "found stored by the multipart attempt";

  // A new run whose multipart attempt fails (the keys it fetches are refused twice): the file
  // goes whole, and multipart is off for the rest of the run.
  CUpdater::ResetProcessStateForTesting();
  ASSERT_TRUE(leaveOpen(Key(whole)));
  peers::CenterStoreKeys refused = storeKeys_;
  refused.secretAccessKey = "WRONG-SECRET-91";
  State().SetFault(CenterEndpoint::ObjectStoreKey, {200, peers::ObjectStoreKeyJson(refused), 2});
  CUpdater updater(whole.fileSize + stored.fileSize, nullptr, nullptr);
  ASSERT_TRUE(updater.Upload(whole));
  EXPECT_FALSE(CUpdater::MultipartAllowed());
  EXPECT_TRUE(Stored(Key(whole)) == LocalBytes(whole));
  EXPECT_EQ(OpenUploads(), 0u) << "sent whole after a failed multipart attempt";

  ASSERT_TRUE(leaveOpen(Key(stored)));
  ASSERT_TRUE(updater.Upload(stored));
  EXPECT_EQ(Count(Log(), "s3 already exists file"), 2u);
  EXPECT_EQ(OpenUploads(), 0u) << "found stored on the whole-file path";
  EXPECT_EQ(Count(Log(), "is still open: aborting it"), 3u);
}

TEST_F(UploaderStoreTest, RefusedKeysAreFetchedOnceMoreOnEitherPath) {
  peers::CenterStoreKeys refused = storeKeys_;
  refused.secretAccessKey = "WRONG-SECRET-91";
  const DownloadRecord small = MakeFile("refused", "small.bin", 70000, 6);
  const DownloadRecord large = MakeFile("refused", "large.bin", kThreshold + 5, 7);
  for (const DownloadRecord* r : {&small, &large}) {
    // Fresh keys of the process's first use are refused: the keys are young, yet fetched again.
    State().SetFault(CenterEndpoint::ObjectStoreKey, {200, peers::ObjectStoreKeyJson(refused), 1});
    const size_t before = State().CountRequests(CenterEndpoint::ObjectStoreKey);
    CUpdater updater(r->fileSize, nullptr, nullptr);
    EXPECT_TRUE(updater.Upload(*r)) << r->fileName;
    EXPECT_EQ(State().CountRequests(CenterEndpoint::ObjectStoreKey) - before, 2u) << r->fileName;
    EXPECT_EQ(Stored(Key(*r)), LocalBytes(*r)) << r->fileName;
  }
  EXPECT_TRUE(CUpdater::MultipartAllowed());  // the large file still went in parts
  const std::string log = Log();
  EXPECT_EQ(Count(log, "fetching new keys"), 2u);
  EXPECT_EQ(Count(log, "nTry"), 0u);
  EXPECT_EQ(OpenUploads(), 0u);
}

TEST_F(UploaderStoreTest, KeysExpiringInTheMiddleOfAMultipartUploadLeaveNoOpenUpload) {
  // The store sits behind the fault stub, which refuses the first keys (told apart by their
  // session token) once they have served the head, the listing and the create: the parts and the
  // abort with those keys are refused, as a store does when temporary keys expire.
  auto ca = testpeer::TestCa::Create(dir_ / "stubca");
  ASSERT_TRUE(ca.has_value());
  testpeer::S3FaultStub stub(ca->serverCert, ca->serverKey);
  ASSERT_TRUE(stub.Start());
  stub.ForwardTo(store_->Port(), store_->CaFile());
  testsupport::WriteFile(dir_ / "trusted.pem", testsupport::ReadFile(dir_ / "trusted.pem") + testsupport::ReadFile(ca->caCert));
  peers::CenterStoreKeys expiring = storeKeys_;
  expiring.sessionToken = "EXPIRING-TOKEN-3c1";
  expiring.addr = stub.Endpoint();
  storeKeys_.addr = stub.Endpoint();
  State().SetStoreKeys(storeKeys_);
  State().SetFault(CenterEndpoint::ObjectStoreKey, {200, peers::ObjectStoreKeyJson(expiring), 1});
  stub.RefuseAccessKey("EXPIRING-TOKEN-3c1", 403, "ExpiredToken", 3);
  const DownloadRecord large = MakeFile("expiring", "large.bin", kThreshold + 17, 21);
  CUpdater updater(large.fileSize, nullptr, nullptr);
  ASSERT_TRUE(updater.Upload(large));
  EXPECT_TRUE(Stored(Key(large)) == LocalBytes(large));
  EXPECT_EQ(OpenUploads(), 0u);
  // The abort went twice: refused with the first keys, done with the fresh ones.
  std::vector<std::pair<std::string, int>> aborts;
  for (const auto& r : stub.Requests())
    if (r.method == "DELETE") aborts.emplace_back(r.Header("X-Amz-Security-Token"), r.status);
  EXPECT_EQ(aborts, (std::vector<std::pair<std::string, int>>{{"EXPIRING-TOKEN-3c1", 403}, {kToken, 204}}));
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ObjectStoreKey), 2u);
  EXPECT_TRUE(CUpdater::MultipartAllowed());
  EXPECT_EQ(Log().find("EXPIRING-TOKEN-3c1"), std::string::npos);
}

TEST_F(UploaderStoreTest, KeysRefusedTwiceFailTheAttemptWithoutALoop) {
  peers::CenterStoreKeys refused = storeKeys_;
  refused.secretAccessKey = "WRONG-SECRET-91";
  State().SetStoreKeys(refused);
  const DownloadRecord small = MakeFile("refused2", "small.bin", 1000, 8);
  CUpdater updater(1000, nullptr, nullptr);
  EXPECT_FALSE(updater.Upload(small));
  // Four tries; each fetches for the try (tries 1-3 always) plus once on the refusal.
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ObjectStoreKey), 8u);
  EXPECT_EQ(Count(Log(), "nTry"), 4u);
}

TEST_F(UploaderStoreTest, CancelStopsTheTransferAndStartsNoFurtherTry) {
  const DownloadRecord large = MakeFile("cancel", "large.bin", kThreshold + 7 * 1048576, 9);
  const DownloadRecord whole = MakeFile("cancel", "whole.bin", 24 * 1048576, 10);
  for (const DownloadRecord* r : {&large, &whole}) {
    UploadProbe probe;
    probe.cancelAt = 3 * 1048576;
    CUpdater updater(r->fileSize, &probe, &probe);
    EXPECT_FALSE(updater.Upload(*r)) << r->fileName;
    EXPECT_LT(probe.maxDone.load(), static_cast<int64_t>(r->fileSize)) << r->fileName;
    EXPECT_EQ(Stored(Key(*r)), "<missing>") << r->fileName;
  }
  // Cancel is not a store failure: multipart stays on, no try was repeated, nothing left open.
  EXPECT_TRUE(CUpdater::MultipartAllowed());
  const std::string log = Log();
  EXPECT_EQ(Count(log, "nTry"), 0u);
  EXPECT_EQ(Count(log, "by whole file"), 1u);
  EXPECT_EQ(OpenUploads(), 0u);
}

}  // namespace

namespace {

TEST_F(UploaderStoreTest, AStoreWhoseCertificateIsNotTrustedGetsNothing) {
  // Only the center's CA is trusted: the keys arrive, but no byte goes to the store.
  const std::string trusted = testsupport::ReadFile(dir_ / "trusted.pem");
  testsupport::WriteFile(dir_ / "center-only.pem", trusted.substr(0, trusted.find("-----END CERTIFICATE-----") + 25) + "\n");
  SetSetting(L"ControlSetting", L"CenterCaFile", platform::Utf8ToWide((dir_ / "center-only.pem").string()));
  const DownloadRecord file = MakeFile("tls", "file.bin", 5000, 14);
  // On a thread of its own: the client keeps one connection per thread, and a connection made
  // under the earlier trust would be reused without a new handshake.
  bool uploaded = true;
  std::thread([&] {
    CUpdater updater(5000, nullptr, nullptr);
    uploaded = updater.Upload(file);
  }).join();
  EXPECT_FALSE(uploaded);
  EXPECT_GE(State().CountRequests(CenterEndpoint::ObjectStoreKey), 1u);
  EXPECT_NE(Log().find("SSL certificate problem"), std::string::npos);
  SetSetting(L"ControlSetting", L"CenterCaFile", platform::Utf8ToWide((dir_ / "trusted.pem").string()));
  EXPECT_EQ(Stored(Key(file)), "<missing>");
}

}  // namespace
