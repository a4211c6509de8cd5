// The S3 client against the fault stub, for what the real store cannot be made to do: a silent
// peer (time-out and cancel both end the call in bounded time), error statuses, an Error
// document in a 200 completion, a refused part, a refused access key, the exact requests the
// client sends, keys and metadata that would inject header lines, and a plain-HTTP endpoint; an
// upload listing that is not whole; and its kept connection against a raw peer's folded header
// line and a changed CA file.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "objectstore/S3Client.h"
#include "tests/peers/s3fault/S3FaultStub.h"
#include "tests/peers/testserver/RawAnswerPeer.h"
#include "tests/peers/testserver/TestCa.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSettings.h"

namespace {

using testpeer::S3Fault;
using testpeer::S3Op;
using Clock = std::chrono::steady_clock;

constexpr const char* kBucket = "bkt";
constexpr size_t kMiB = 1024 * 1024;

class S3ClientFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ca = testpeer::TestCa::Create(dir_ / "ca");
    ASSERT_TRUE(ca.has_value());
    caFile_ = ca->caCert;
    testsupport::SetSetting(L"ControlSetting", L"CenterCaFile", caFile_);
    stub_ = std::make_unique<testpeer::S3FaultStub>(ca->serverCert, ca->serverKey);
    ASSERT_TRUE(stub_->Start());
  }
  void TearDown() override { stub_->Stop(); }

  s3::S3Client Client(long timeoutMs = 30000, const std::string& accessKey = "key-1",
                      const std::string& token = "") const {
    return s3::S3Client({stub_->Endpoint(), "", timeoutMs, 5000}, {accessKey, "secret-1", token});
  }

  // A raw-answer peer over TLS under a CA of its own, which becomes the center CA file, and a
  // client of it; null when it could not start.
  std::unique_ptr<testpeer::RawAnswerPeer> StartRawPeer() {
    auto ca = testpeer::TestCa::Create(dir_ / "raw");
    if (!ca.has_value()) return nullptr;
    testsupport::SetSetting(L"ControlSetting", L"CenterCaFile", ca->caCert);
    auto peer = std::make_unique<testpeer::RawAnswerPeer>(testpeer::RawAnswerPeer::Tls{ca->serverCert, ca->serverKey});
    return peer->Start() ? std::move(peer) : nullptr;
  }
  static s3::S3Client ClientOf(const testpeer::RawAnswerPeer& peer) {
    return s3::S3Client({"https://127.0.0.1:" + std::to_string(peer.Port()), "", 30000, 5000},
                        {"key-1", "secret-1", ""});
  }

  testsupport::TempDir dir_;
  std::string caFile_;
  std::unique_ptr<testpeer::S3FaultStub> stub_;
};

TEST_F(S3ClientFaultTest, ASilentPeerFailsTheCallAfterTheStallTimeOut) {
  const s3::S3Client client = Client(1000);
  stub_->PushFault(S3Op::Head, S3Fault::Stall(20000));
  s3::S3Error error;
  auto start = Clock::now();
  EXPECT_FALSE(client.HeadObject(kBucket, "k", nullptr, &error));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(error.kind, s3::ErrorKind::Transport);
  EXPECT_NE(error.message.find("no data"), std::string::npos) << error.message;

  // A part whose answer never comes (the stub neither reads the body nor answers).
  std::string uploadId, etag;
  ASSERT_TRUE(client.CreateMultipartUpload(kBucket, "k", "", &uploadId, &error)) << error.message;
  stub_->PushFault(S3Op::UploadPart, S3Fault::Stall(20000));
  const std::string part(8 * kMiB, 'x');
  start = Clock::now();
  EXPECT_FALSE(client.UploadPart(kBucket, "k", uploadId, 1, part.data(), part.size(), {}, &etag, &error));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(6));
  EXPECT_EQ(error.kind, s3::ErrorKind::Transport);
}

TEST_F(S3ClientFaultTest, CancelEndsATransferToASilentPeerWithinAboutASecond) {
  const s3::S3Client client = Client();
  std::string uploadId, etag;
  s3::S3Error error;
  ASSERT_TRUE(client.CreateMultipartUpload(kBucket, "k", "", &uploadId, &error)) << error.message;
  stub_->PushFault(S3Op::UploadPart, S3Fault::Stall(20000));
  const std::string part(kMiB, 'x');
  const auto start = Clock::now();
  std::atomic<Clock::time_point> cancelAt{start + std::chrono::milliseconds(300)};
  s3::TransferHandlers handlers;
  handlers.onContinue = [&] { return Clock::now() < cancelAt.load(); };
  EXPECT_FALSE(client.UploadPart(kBucket, "k", uploadId, 1, part.data(), part.size(), handlers, &etag, &error));
  EXPECT_EQ(error.kind, s3::ErrorKind::Cancelled);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
}

TEST_F(S3ClientFaultTest, ErrorStatusesAndAnErrorDocumentIn200AreStoreFailures) {
  const s3::S3Client client = Client();
  testsupport::WriteFile(dir_ / "f.bin", "abc");
  s3::S3Error error;
  stub_->PushFault(S3Op::PutObject, S3Fault::Status(500, "InternalError"));
  EXPECT_FALSE(client.PutObject(kBucket, "f.bin", (dir_ / "f.bin").string(), {}, &error));
  EXPECT_EQ(error.kind, s3::ErrorKind::Store);
  EXPECT_EQ(error.httpStatus, 500);
  EXPECT_EQ(error.code, "InternalError");
  EXPECT_EQ(error.message, "stub: InternalError");
  EXPECT_TRUE(client.PutObject(kBucket, "f.bin", (dir_ / "f.bin").string(), {}, &error));

  std::string uploadId, etag1, etag2;
  ASSERT_TRUE(client.CreateMultipartUpload(kBucket, "m.bin", "", &uploadId, &error));
  const std::string part(5 * kMiB, 'p');
  stub_->FailPart(2, 500);
  ASSERT_TRUE(client.UploadPart(kBucket, "m.bin", uploadId, 1, part.data(), part.size(), {}, &etag1, &error));
  EXPECT_FALSE(client.UploadPart(kBucket, "m.bin", uploadId, 2, part.data(), 7, {}, &etag2, &error));
  EXPECT_EQ(error.kind, s3::ErrorKind::Store);
  EXPECT_EQ(error.httpStatus, 500);
  EXPECT_TRUE(etag2.empty());
  ASSERT_TRUE(client.UploadPart(kBucket, "m.bin", uploadId, 2, part.data(), 7, {}, &etag2, &error));

  stub_->PushFault(S3Op::Complete, S3Fault::ErrorIn200("InternalError"));
  EXPECT_FALSE(client.CompleteMultipartUpload(kBucket, "m.bin", uploadId, {{1, etag1}, {2, etag2}}, &error));
  EXPECT_EQ(error.kind, s3::ErrorKind::Store);
  EXPECT_EQ(error.httpStatus, 200);
  EXPECT_EQ(error.code, "InternalError");
  EXPECT_TRUE(client.CompleteMultipartUpload(kBucket, "m.bin", uploadId, {{1, etag1}, {2, etag2}}, &error))
      << error.code;
  EXPECT_EQ(stub_->ObjectSize(kBucket, "m.bin"), static_cast<int64_t>(5 * kMiB + 7));
  EXPECT_TRUE(stub_->OpenUploads().empty());
  s3::ObjectHead head;
  EXPECT_TRUE(client.HeadObject(kBucket, "m.bin", &head, &error));
  EXPECT_EQ(head.contentLength, static_cast<int64_t>(5 * kMiB + 7));
  EXPECT_FALSE(client.HeadObject(kBucket, "other.bin", &head, &error));
  EXPECT_EQ(error.httpStatus, 404);
}

TEST_F(S3ClientFaultTest, ARefusedAccessKeyFailsBeforeTheBodyIsSent) {
  stub_->RefuseAccessKey("old-key", 403, "ExpiredToken");
  testsupport::WriteFile(dir_ / "f.bin", std::string(3 * kMiB, 'f'));
  std::atomic<int64_t> sent{0};
  s3::TransferHandlers handlers;
  handlers.onDataSent = [&](int64_t n) { sent += n; };
  s3::S3Error error;
  EXPECT_FALSE(Client(30000, "old-key").PutObject(kBucket, "f.bin", (dir_ / "f.bin").string(), handlers, &error));
  EXPECT_EQ(error.kind, s3::ErrorKind::Store);
  EXPECT_EQ(error.httpStatus, 403);
  EXPECT_EQ(error.code, "ExpiredToken");
  EXPECT_EQ(sent.load(), 0);
  EXPECT_TRUE(Client(30000, "new-key").PutObject(kBucket, "f.bin", (dir_ / "f.bin").string(), handlers, &error));
  EXPECT_EQ(sent.load(), static_cast<int64_t>(3 * kMiB));
  EXPECT_EQ(stub_->ObjectSize(kBucket, "f.bin"), static_cast<int64_t>(3 * kMiB));
}

// What goes over the wire: path-style, the key decoded back to itself, the signed headers, the
// token, no Authorization kept in the record, the bare "uploads" query, the completion's type.
TEST_F(S3ClientFaultTest, RequestsCarryWhatTheStoreNeeds) {
  const s3::S3Client client = Client(30000, "key-1", "the-token");
  const std::string key = "dir a/\xC3\xBC+b.bin";
  testsupport::WriteFile(dir_ / "f.bin", std::string(100, 'z'));
  s3::S3Error error;
  ASSERT_TRUE(client.PutObject(kBucket, key, (dir_ / "f.bin").string(), {}, &error));
  std::string uploadId, etag;
  ASSERT_TRUE(client.CreateMultipartUpload(kBucket, key, "application/x-test", &uploadId, &error));
  const char marker[] = "part-one-marker-and-more";
  ASSERT_TRUE(client.UploadPart(kBucket, key, uploadId, 1, marker, sizeof(marker) - 1, {}, &etag, &error));
  ASSERT_TRUE(client.CompleteMultipartUpload(kBucket, key, uploadId, {{1, etag}}, &error));
  ASSERT_TRUE(client.AbortMultipartUpload(kBucket, key, "upload-unknown", &error) == false);
  EXPECT_EQ(error.code, "NoSuchUpload");

  const auto requests = stub_->Requests();
  ASSERT_EQ(requests.size(), 5u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.path, "/bkt/" + key) << r.method;
    EXPECT_EQ(r.accessKey, "key-1");
    EXPECT_EQ(r.Header("Authorization"), "");
    EXPECT_EQ(r.Header("x-amz-security-token"), "the-token");
    EXPECT_EQ(r.Header("x-amz-date").size(), 16u);
  }
  EXPECT_EQ(requests[0].Header("x-amz-content-sha256"), "UNSIGNED-PAYLOAD");
  EXPECT_EQ(requests[0].Header("Content-Length"), "100");
  EXPECT_EQ(requests[0].bodyLength, 100);
  EXPECT_EQ(requests[1].query, "uploads");
  EXPECT_EQ(requests[1].Header("Content-Type"), "application/x-test");
  EXPECT_EQ(requests[2].query, "partNumber=1&uploadId=" + uploadId);
  EXPECT_EQ(requests[2].Header("x-amz-content-sha256"), "UNSIGNED-PAYLOAD");
  EXPECT_EQ(requests[3].Header("Content-Type"), "application/xml");
  EXPECT_EQ(requests[3].Header("x-amz-content-sha256").size(), 64u) << "the completion body is hashed";
  EXPECT_EQ(requests[4].method, "DELETE");

  const auto parts = stub_->Parts();
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].key, key);
  EXPECT_EQ(parts[0].partNumber, 1);
  EXPECT_EQ(parts[0].length, static_cast<int64_t>(sizeof(marker) - 1));
  EXPECT_EQ(parts[0].head, "part-one-marker-");
  const auto completions = stub_->Completions();
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].parts, (std::vector<std::pair<int, std::string>>{{1, etag}}));
}

// A file cut short while it is being sent fails as a local-file error, not as a short upload.
TEST_F(S3ClientFaultTest, AFileThatShrinksWhileSentFailsAsALocalFileError) {
  const s3::S3Client client = Client();
  const auto path = dir_ / "shrinks.bin";
  testsupport::WriteFile(path, std::string(4 * kMiB, 's'));
  s3::TransferHandlers handlers;
  handlers.onDataSent = [&](int64_t) { std::filesystem::resize_file(path, 1000); };
  s3::S3Error error;
  EXPECT_FALSE(client.PutObject(kBucket, "shrinks.bin", path.string(), handlers, &error));
  EXPECT_EQ(error.kind, s3::ErrorKind::LocalFile) << error.message;
  EXPECT_EQ(stub_->ObjectSize(kBucket, "shrinks.bin"), -1);
}

// The store is never reached through a proxy, whatever the environment says.
TEST_F(S3ClientFaultTest, TheEnvironmentsProxyIsNeverUsed) {
  const int dead = testsupport::FreeLoopbackPort();
  const std::string proxy = "http://127.0.0.1:" + std::to_string(dead);
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    ::setenv(name, proxy.c_str(), 1);
  }
  s3::S3Error error;
  std::string uploadId;
  const bool ok = Client().CreateMultipartUpload(kBucket, "k", "", &uploadId, &error);
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
  EXPECT_TRUE(ok) << error.message;
}

// A CR LF in a key, the token or metadata would end its header line and start one of the
// sender's making: such a call is refused before a byte goes out.
TEST_F(S3ClientFaultTest, ValuesThatWouldInjectHeaderLinesAreNeverSent) {
  const std::string inject = "x\r\nX-Injected: yes";
  struct Case {
    const char* name;
    std::string accessKey, token;
    s3::Metadata metadata;
  } cases[] = {
      {"access key", inject, "", {}},
      {"session token", "key-1", inject, {}},
      {"metadata value", "key-1", "", {{"md5", inject}}},
      {"metadata value with a tab", "key-1", "", {{"md5", "ab\tcd"}}},
      {"metadata name", "key-1", "", {{"md5: x\r\nX-Injected", "yes"}}},
      {"metadata name with a colon", "key-1", "", {{"a:b", "yes"}}},
  };
  testsupport::WriteFile(dir_ / "f.bin", "body");
  for (const Case& c : cases) {
    const s3::S3Client client = Client(30000, c.accessKey, c.token);
    s3::S3Error error;
    std::string uploadId;
    EXPECT_FALSE(client.PutObject(kBucket, "f.bin", (dir_ / "f.bin").string(), {}, &error, c.metadata)) << c.name;
    EXPECT_EQ(error.kind, s3::ErrorKind::Transport) << c.name;
    EXPECT_FALSE(client.CreateMultipartUpload(kBucket, "f.bin", "", &uploadId, &error, c.metadata)) << c.name;
    if (c.metadata.empty()) {
      EXPECT_FALSE(client.HeadObject(kBucket, "f.bin", nullptr, &error)) << c.name;
      EXPECT_FALSE(client.AbortMultipartUpload(kBucket, "f.bin", "u-1", &error)) << c.name;
    }
  }
  EXPECT_TRUE(stub_->Requests().empty());
}

// Over any scheme but https the signed requests, the token and the data would go in clear: such
// an endpoint gets no connection at all.
TEST_F(S3ClientFaultTest, APlainHttpEndpointGetsNoRequest) {
  testpeer::RawAnswerPeer plain;
  ASSERT_TRUE(plain.Start());
  const int port = plain.Port();
  testsupport::WriteFile(dir_ / "f.bin", "body");
  for (const std::string scheme : {"http", "HTTP", "ftp"}) {
    const s3::S3Client client({scheme + "://127.0.0.1:" + std::to_string(port), "", 5000, 5000},
                              {"key-1", "secret-1", "token-1"});
    s3::S3Error error;
    std::string uploadId;
    EXPECT_FALSE(client.PutObject(kBucket, "f.bin", (dir_ / "f.bin").string(), {}, &error)) << scheme;
    EXPECT_EQ(error.kind, s3::ErrorKind::Transport) << scheme;
    EXPECT_NE(error.message.find("only https is used"), std::string::npos) << error.message;
    EXPECT_FALSE(client.HeadObject(kBucket, "f.bin", nullptr, &error)) << scheme;
    EXPECT_FALSE(client.CreateMultipartUpload(kBucket, "f.bin", "", &uploadId, &error)) << scheme;
  }
  EXPECT_EQ(plain.Connections(), 0);
  plain.Stop();
}

// A listing answer that does not parse in full fails the listing: read as it stands, a cut-off
// page would be a shorter listing, or the last page.
TEST_F(S3ClientFaultTest, AnUploadListingThatIsNotWholeFailsTheListing) {
  const auto peer = StartRawPeer();
  ASSERT_TRUE(peer);
  const s3::S3Client client = ClientOf(*peer);
  const std::string start =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ListMultipartUploadsResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Bucket>bkt</Bucket>";
  const std::string upload = "<Upload><Key>k</Key><UploadId>u-1</UploadId></Upload>";
  const std::string whole = start + upload +
                            "<IsTruncated>true</IsTruncated><NextKeyMarker>k</NextKeyMarker>"
                            "<NextUploadIdMarker>u-1</NextUploadIdMarker></ListMultipartUploadsResult>\n";
  s3::S3Error error;
  s3::UploadListing listing;
  peer->PushAnswer(testpeer::RawAnswerPeer::Ok(whole));
  ASSERT_TRUE(client.ListMultipartUploads(kBucket, "k", "", "", &listing, &error)) << error.message;
  ASSERT_EQ(listing.uploads.size(), 1u);
  EXPECT_TRUE(listing.truncated);
  const std::pair<const char*, std::string> notWhole[] = {
      {"cut inside IsTruncated", start + upload + "<IsTruncated>tr"},
      {"cut after an upload", start + upload},
      {"cut inside an upload", start + "<Upload><Key>k</Key><UploadId>u-"},
      {"cut before the root's end", whole.substr(0, whole.find("</ListMultipartUploadsResult>"))},
      {"elements closed out of order", start + "<Upload><Key>k</Upload></Key></ListMultipartUploadsResult>"},
  };
  for (const auto& [name, body] : notWhole) {
    SCOPED_TRACE(name);
    peer->PushAnswer(testpeer::RawAnswerPeer::Ok(body));
    EXPECT_FALSE(client.ListMultipartUploads(kBucket, "k", "", "", &listing, &error));
    EXPECT_EQ(error.kind, s3::ErrorKind::BadReply);
  }
  peer->Stop();
}

// The store's kept connection serves the next call of the thread, never the libcurl state of the
// previous one: an answer whose first header line is folded, right after a normal answer on the
// same connection (libcurl 7.88 joined it onto the earlier answer's freed last header line when
// one handle served both: a double free), fails only its own call.
TEST_F(S3ClientFaultTest, AFoldedFirstHeaderLineFailsOnlyItsCall) {
  const auto peer = StartRawPeer();
  ASSERT_TRUE(peer);
  peer->PushAnswer(testpeer::RawAnswerPeer::Ok(""));
  peer->PushAnswer(testpeer::RawAnswerPeer::FoldedFirstHeader(""));
  const s3::S3Client client = ClientOf(*peer);
  s3::S3Error error;
  s3::ObjectHead head;
  EXPECT_TRUE(client.HeadObject(kBucket, "k", &head, &error)) << error.message;
  EXPECT_EQ(head.contentLength, 0);
  EXPECT_FALSE(client.HeadObject(kBucket, "k", &head, &error));
  EXPECT_EQ(error.kind, s3::ErrorKind::Transport) << error.message;
  EXPECT_EQ(peer->AnswerConnections(), (std::vector<int>{1, 1})) << "the first answer's connection was not kept";
  peer->PushAnswer(testpeer::RawAnswerPeer::Ok(""));
  EXPECT_TRUE(client.HeadObject(kBucket, "k", &head, &error)) << error.message;
  peer->Stop();
}

// A connection to the store verified under the center's CA serves no call made after the CA
// file changed: the same thread's next call makes a new handshake under the new file.
TEST_F(S3ClientFaultTest, AConnectionVerifiedUnderAnEarlierCaFileServesNoLaterCall) {
  auto other = testpeer::TestCa::Create(dir_ / "other");
  ASSERT_TRUE(other.has_value());
  const s3::S3Client client = Client();
  stub_->SetObject(kBucket, "k", 5);
  s3::S3Error error;
  EXPECT_TRUE(client.HeadObject(kBucket, "k", nullptr, &error)) << error.message;
  testsupport::SetSetting(L"ControlSetting", L"CenterCaFile", other->caCert);
  EXPECT_FALSE(client.HeadObject(kBucket, "k", nullptr, &error)) << "served on a connection of the old CA file";
  EXPECT_EQ(error.kind, s3::ErrorKind::Transport);
  testsupport::SetSetting(L"ControlSetting", L"CenterCaFile", caFile_);
  EXPECT_TRUE(client.HeadObject(kBucket, "k", nullptr, &error)) << error.message;
  EXPECT_EQ(stub_->Requests().size(), 2u);
}

}  // namespace
