// HttpClient against the loopback test server: what each operation sends, what it returns for
// good and failing answers, retries, resumed downloads, the idle time-out, progress and abort.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "foundation/ConfigStore.h"
#include "foundation/HttpClient.h"
#include "foundation/HttpTransfer.h"
#include "foundation/Logger.h"
#include "tests/peers/testserver/TestServer.h"
#include "tests/support/Subprocess.h"
#include "tests/support/SystemTrust.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSettings.h"
#include "tests/peers/testserver/TestCa.h"

using testpeer::Fault;
using testpeer::TestServer;
using testsupport::PatternBytes;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// Each test gets a fresh loopback server and temporary folder, but the client is the one
// process-wide instance, so any setting a test changes on it carries into later tests unless
// TearDown undoes it.
class HttpClientTest : public ::testing::Test {
 protected:
  // Runs once for the suite, before any test reaches the client.
  static void SetUpTestSuite() { testsupport::UseTemporaryModuleFolder(); }
  void SetUp() override { ASSERT_TRUE(server.Start()); }
  void TearDown() override {
    server.Stop();
    // IdleTimeoutSlidesWithData lowers the idle time-out to 1500 ms on the shared client, so it is
    // put back to 30000 ms after every test.
    client.SetIdleTimeoutMs(30000);
  }
  std::string Url(const std::string& path) { return server.Url(path); }
  // The tests rely on nothing answering at this port, so a request here fails at connect and gets
  // no HTTP answer at all.
  std::string DeadUrl() { return "http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()) + "/x"; }

  HttpClient& client = HttpClient::Instance();
  TestServer server;
  TempDir dir;
};

// Has the signature of a libcurl progress callback; a nonzero return makes libcurl abort the
// transfer, so every attempt ends at its first progress report.
int AbortAtOnce(void*, double, double, double, double) { return -1; }

}  // namespace

// The outputs start as sentinels ("keep" and 7) so the test can show that a rejected call writes
// nothing, and the empty request log shows that nothing was sent.
TEST_F(HttpClientTest, EmptyUrlOrPathFailsWithoutARequest) {
  std::string out = "keep";
  int64_t size = 7;
  const std::wstring file = dir.Wide("f");
  EXPECT_FALSE(client.Post("", &out, false, "b"));
  EXPECT_FALSE(client.Post(nullptr, &out, false, "b"));
  EXPECT_FALSE(client.PostQuiet("", &out, false, "b"));
  EXPECT_FALSE(client.PostToFile("", file.c_str(), nullptr, false, "b"));
  EXPECT_FALSE(client.PostToFile(Url("/p").c_str(), L"", nullptr, false, "b"));
  EXPECT_FALSE(client.DownloadFile("", file.c_str(), nullptr, nullptr));
  EXPECT_FALSE(client.DownloadFile(Url("/d").c_str(), L"", nullptr, nullptr));
  EXPECT_FALSE(client.Get("", &out, false));
  EXPECT_FALSE(client.GetQuiet("", &out));
  EXPECT_FALSE(client.GetRemoteFileSize("", &size));
  EXPECT_EQ(out, "keep");
  EXPECT_EQ(size, 7);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpClientTest, PostSendsBodyAndReturnsAnswerUpToZeroByte) {
  // The 11-byte body holds a zero byte at index 4, so Post must return only the 4 bytes "good" in
  // front of it.
  server.SetResponse("/ok", 200, std::string("good\0hidden", 11));
  server.SetResponse("/bad", 500, "broken");
  std::string response;
  EXPECT_TRUE(client.Post(Url("/ok").c_str(), &response, false, R"({"a":1})"));
  EXPECT_EQ(response, "good");
  auto sent = server.Requests("/ok");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].body, R"({"a":1})");

  // A 500 answer still counts as a completed transfer: Post returns false but passes on the body.
  EXPECT_FALSE(client.Post(Url("/bad").c_str(), &response, false, "x"));
  EXPECT_EQ(response, "broken") << "a completed transfer sets the answer whatever the status";
  response = "before";
  EXPECT_FALSE(client.Post(DeadUrl().c_str(), &response, false, "x"));
  EXPECT_EQ(response, "before") << "a failed transfer leaves the answer as it was";
}

// PostQuiet puts the HTTP status in front of the answer when one came, and the libcurl code when
// none did; the dead URL gives code 7 in front of the untouched "old".
TEST_F(HttpClientTest, PostQuietPutsStatusOrCurlCodeInFront) {
  server.SetResponse("/ok", 200, "fine");
  server.SetResponse("/bad", 503, "busy");
  std::string response;
  EXPECT_TRUE(client.PostQuiet(Url("/ok").c_str(), &response, false, "x"));
  EXPECT_EQ(response, "fine");
  EXPECT_FALSE(client.PostQuiet(Url("/bad").c_str(), &response, false, "x"));
  EXPECT_EQ(response, "503:busy");
  response = "old";
  EXPECT_FALSE(client.PostQuiet(DeadUrl().c_str(), &response, false, "x"));
  EXPECT_EQ(response, "7:old");  // CURLE_COULDNT_CONNECT
}

TEST_F(HttpClientTest, GetRetriesAndKeepsLastAnswer) {
  // Five 500 faults use up every attempt Get makes, so the server logs five requests and out keeps
  // the fifth body, "e5".
  for (int i = 1; i <= 5; ++i) server.PushFault("/g", Fault::Status(500, "e" + std::to_string(i)));
  std::string out;
  EXPECT_FALSE(client.Get(Url("/g").c_str(), &out, false));
  EXPECT_EQ(server.Requests("/g").size(), 5u);
  EXPECT_EQ(out, "e5");

  server.ClearRequests();
  // Two faults and then the file: the third attempt succeeds, which shows that a retry follows a
  // 502 as well as a 500.
  server.PushFault("/g2", Fault::Status(500, "no"));
  server.PushFault("/g2", Fault::Status(502, "no"));
  server.SetFile("/g2", "payload");
  EXPECT_TRUE(client.Get(Url("/g2").c_str(), &out, false));
  EXPECT_EQ(out, "payload");
  EXPECT_EQ(server.Requests("/g2").size(), 3u);
}

TEST_F(HttpClientTest, GetQuietReportsStatusAndBody) {
  // GetQuiet retries as Get does, so all five 404 faults are used up before it reports the last
  // one as "404:nf".
  for (int i = 0; i < 5; ++i) server.PushFault("/q", Fault::Status(404, "nf"));
  std::string out;
  EXPECT_FALSE(client.GetQuiet(Url("/q").c_str(), &out));
  EXPECT_EQ(out, "404:nf");
  server.SetFile("/q2", "data");
  EXPECT_TRUE(client.GetQuiet(Url("/q2").c_str(), &out));
  EXPECT_EQ(out, "data");
}

// GetRemoteFileSize asks with HEAD and reads the length of the answer; size changes only when a
// 2xx answer carries that length.
TEST_F(HttpClientTest, RemoteSizeOnlyFromSuccessfulAnswerWithLength) {
  server.SetFile("/s", std::string(12345, 'x'));
  int64_t size = 0;
  EXPECT_TRUE(client.GetRemoteFileSize(Url("/s").c_str(), &size));
  EXPECT_EQ(size, 12345);
  EXPECT_EQ(server.Requests("/s").at(0).method, "HEAD");

  // 99 is a sentinel: three failures in a row (no length, 404, no connection) must all leave it
  // unchanged.
  size = 99;
  server.PushFault("/s", Fault::NoLength());
  EXPECT_FALSE(client.GetRemoteFileSize(Url("/s").c_str(), &size));
  EXPECT_FALSE(client.GetRemoteFileSize(Url("/missing").c_str(), &size)) << "an error page has no size";
  EXPECT_FALSE(client.GetRemoteFileSize(DeadUrl().c_str(), &size));
  EXPECT_EQ(size, 99);
}

TEST_F(HttpClientTest, PostToFileSendsHeadersAndWritesAnswer) {
  server.SetResponse("/export", 200, "{\"packet\":1}");
  server.SetResponse("/denied", 401, "denied");
  const std::vector<std::string> headers = {"X-One: 1", "Content-Type: application/json"};
  // The old file is longer than the 12-byte answer, so a file that was not truncated would still
  // end in old bytes.
  testsupport::WriteFile(dir / "out/answer.json", "old content that is longer");
  EXPECT_TRUE(client.PostToFile(Url("/export").c_str(), dir.Wide("out/answer.json").c_str(), &headers,
                                false, "{}"));
  EXPECT_EQ(ReadFile(dir / "out/answer.json"), "{\"packet\":1}");
  auto sent = server.Requests("/export");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Header("X-One"), "1");
  EXPECT_EQ(sent[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(sent[0].body, "{}");

  // A 401 fails and so does a target in folders that do not exist; PostToFile does not create
  // them, whereas DownloadFile does.
  EXPECT_FALSE(client.PostToFile(Url("/denied").c_str(), dir.Wide("out/denied.json").c_str(), nullptr,
                                 false, "{}"));
  EXPECT_FALSE(client.PostToFile(Url("/export").c_str(), dir.Wide("no/such/dir/x").c_str(), nullptr,
                                 false, "{}"));
}

TEST_F(HttpClientTest, DownloadResumesAfterCutAndIsByteExact) {
  const std::string content = PatternBytes(5000);
  server.SetFile("/pkg/a.bin", content);
  // The first answer stops after 1000 of the 5000 bytes, so the second request must ask for the
  // rest from offset 1000.
  server.PushFault("/pkg/a.bin", Fault::Cut(1000));
  // The bytes left by an earlier run must be replaced, not taken as the start of this download,
  // which is why the first request carries no Range.
  testsupport::WriteFile(dir / "dl/a.bin", "stale bytes from an earlier run");
  ASSERT_TRUE(client.DownloadFile(Url("/pkg/a.bin").c_str(), dir.Wide("dl/a.bin").c_str(), nullptr, nullptr));
  EXPECT_EQ(ReadFile(dir / "dl/a.bin"), content);
  auto sent = server.Requests("/pkg/a.bin");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].Header("Range"), "") << "a file left by an earlier call is not continued";
  EXPECT_EQ(sent[1].Header("Range"), "bytes=1000-");
}

TEST_F(HttpClientTest, DownloadStartsOverWhenServerIgnoresRange) {
  const std::string content = PatternBytes(5000, 9);
  server.SetFile("/r.bin", content);
  server.PushFault("/r.bin", Fault::Cut(1000));
  // Enough IgnoreRange faults for every later attempt: the resumed request gets the whole body
  // back, so the client must drop its 1000-byte part and start again with a third request that has
  // no Range.
  for (int i = 0; i < 4; ++i) server.PushFault("/r.bin", Fault::IgnoreRange());
  ASSERT_TRUE(client.DownloadFile(Url("/r.bin").c_str(), dir.Wide("r.bin").c_str(), nullptr, nullptr));
  EXPECT_EQ(ReadFile(dir / "r.bin"), content);
  auto sent = server.Requests("/r.bin");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].Header("Range"), "bytes=1000-");
  EXPECT_EQ(sent[2].Header("Range"), "") << "the part was not dropped after the range was ignored";
}

TEST_F(HttpClientTest, DownloadNeverKeepsAnErrorPage) {
  const std::string content = PatternBytes(3000, 7);
  server.SetFile("/b.bin", content);
  // The 503 body must neither reach the file nor count as a part, so the retry asks for the whole
  // file again.
  server.PushFault("/b.bin", Fault::Status(503, "<html>busy</html>"));
  ASSERT_TRUE(client.DownloadFile(Url("/b.bin").c_str(), dir.Wide("b.bin").c_str(), nullptr, nullptr));
  EXPECT_EQ(ReadFile(dir / "b.bin"), content);
  EXPECT_EQ(server.Requests("/b.bin").at(1).Header("Range"), "") << "nothing kept to resume after";
}

TEST_F(HttpClientTest, DownloadEscapesSpacesAndGivesUpAfterFiveAttempts) {
  server.SetFile("/with space/f.bin", "abc");
  // The space in the path goes out as %20 in the request target that the server logs.
  ASSERT_TRUE(client.DownloadFile(Url("/with space/f.bin").c_str(), dir.Wide("f.bin").c_str(), nullptr, nullptr));
  EXPECT_EQ(server.Requests("/with space/f.bin").at(0).target, "/with%20space/f.bin");

  // An unknown path gets an error answer on every attempt: exactly five requests, and the target
  // file holds none of the error bodies.
  EXPECT_FALSE(client.DownloadFile(Url("/nothing.bin").c_str(), dir.Wide("n.bin").c_str(), nullptr, nullptr));
  EXPECT_EQ(server.Requests("/nothing.bin").size(), 5u);
  EXPECT_EQ(ReadFile(dir / "n.bin"), "") << "no error page in the download";
}

TEST_F(HttpClientTest, ProgressAbortEndsEveryAttempt) {
  server.SetFile("/big.bin", PatternBytes(1 << 20));
  // AbortAtOnce stops each attempt, so the call fails with at most five requests and with less
  // than the full 1048576 bytes on disk.
  EXPECT_FALSE(client.DownloadFile(Url("/big.bin").c_str(), dir.Wide("big.bin").c_str(), &AbortAtOnce, nullptr));
  EXPECT_LE(server.Requests("/big.bin").size(), 5u);
  EXPECT_LT(testsupport::ReadFile(dir / "big.bin").size(), size_t{1} << 20);
}

// Folders a download creates are private like every other folder of ours.
TEST_F(HttpClientTest, DownloadFoldersAreCreatedPrivate) {
  // The target's folders a and a/b do not exist yet; the download creates both, and each must get
  // mode 0700.
  server.SetFile("/f.bin", "data");
  ASSERT_TRUE(client.DownloadFile(Url("/f.bin").c_str(), dir.Wide("a/b/f.bin").c_str(), nullptr, nullptr));
  EXPECT_EQ(testsupport::FileMode(dir / "a"), 0700u);
  EXPECT_EQ(testsupport::FileMode(dir / "a/b"), 0700u);
}

// The causes a person is told, and the words of the failure line.
TEST(HttpFailureCause, CausesAndNotes) {
  // A libcurl code and the errno of a failed write, the failure kind they map to, and the text
  // that kind adds to the failure line.
  struct Case {
    CURLcode rc;
    int writeErrno;
    HttpFailure failure;
    const char* note;
  };
  // A write error counts as NoSpace only for ENOSPC or EDQUOT; EIO and a time-out are Other and
  // add nothing, and the certificate note expects an empty host.
  const Case cases[] = {
      {CURLE_OK, 0, HttpFailure::None, ""},
      {CURLE_PEER_FAILED_VERIFICATION, 0, HttpFailure::Certificate, ", the certificate of host  was refused"},
      {CURLE_WRITE_ERROR, ENOSPC, HttpFailure::NoSpace, ", no space left on the device"},
      {CURLE_WRITE_ERROR, EDQUOT, HttpFailure::NoSpace, ", no space left on the device"},
      {CURLE_WRITE_ERROR, EIO, HttpFailure::Other, ""},
      {CURLE_ABORTED_BY_CALLBACK, 0, HttpFailure::Cancelled, ", cancelled"},
      {CURLE_OPERATION_TIMEDOUT, 0, HttpFailure::Other, ""},
  };
  // The handle serves only as FailureNote's first argument; no request is ever made on it.
  http::EasyHandle handle(http::Trust::System, false);
  for (const Case& c : cases) {
    // Tags each failure with the numeric libcurl code of its case.
    SCOPED_TRACE(static_cast<int>(c.rc));
    EXPECT_EQ(http::FailureOf(c.rc, c.writeErrno), c.failure);
    EXPECT_EQ(http::FailureNote(handle.get(), c.failure, nullptr), c.note);
  }
}

TEST_F(HttpClientTest, IdleTimeoutSlidesWithData) {
  // Short enough that the 5000 ms pause below times out in a reasonable time, and still longer
  // than the 600 ms pause.
  client.SetIdleTimeoutMs(1500);
  const std::string content = PatternBytes(200000, 3);
  server.SetFile("/slow.bin", content);
  // A pause shorter than the idle time-out does not break the transfer.
  server.PushFault("/slow.bin", Fault::Stall(50000, 600));
  ASSERT_TRUE(client.DownloadFile(Url("/slow.bin").c_str(), dir.Wide("slow.bin").c_str(), nullptr, nullptr));
  // A single request shows the idle time-out starts again with each chunk of data instead of
  // covering the whole transfer.
  EXPECT_EQ(server.Requests("/slow.bin").size(), 1u);
  // A longer pause times the attempt out; the next attempt resumes after the bytes received.
  server.ClearRequests();
  server.PushFault("/slow.bin", Fault::Stall(50000, 5000));
  ASSERT_TRUE(client.DownloadFile(Url("/slow.bin").c_str(), dir.Wide("slow.bin").c_str(), nullptr, nullptr));
  EXPECT_EQ(ReadFile(dir / "slow.bin"), content);
  auto sent = server.Requests("/slow.bin");
  ASSERT_EQ(sent.size(), 2u);
  // The timed-out attempt kept the 50000 bytes it had received, so the retry starts right after
  // them.
  EXPECT_EQ(sent[1].Header("Range"), "bytes=50000-");
}

// HTTPS: the peer is verified on every request. The center's CA file is trusted for center
// requests only; Internet-side requests trust the machine's store (here SSL_CERT_FILE). A
// certificate from another CA, or for another name, is refused in every scope, and the refusal
// is told as such.
TEST(HttpClientTls, EachTrustScopeTrustsOnlyItsStores) {
  // Not a fixture test, so it moves the module folder itself before any setting is written.
  testsupport::UseTemporaryModuleFolder();
  TempDir dir;
  auto trusted = testpeer::TestCa::Create(dir.Path(), "trusted");
  auto other = testpeer::TestCa::Create(dir.Path(), "other");
  ASSERT_TRUE(trusted && other);
  auto otherName = trusted->Issue("other-name", "DNS:other.test");
  ASSERT_TRUE(otherName);
  TestServer good(TestServer::Tls{trusted->serverCert, trusted->serverKey});
  TestServer rogue(TestServer::Tls{other->serverCert, other->serverKey});
  TestServer misnamed(TestServer::Tls{otherName->cert, otherName->key});
  for (TestServer* server : {&good, &rogue, &misnamed}) {
    ASSERT_TRUE(server->Start());
    server->SetFile("/f", "served");
  }
  // centerCa goes into the CenterCaFile setting and systemCa into the store for Internet-side
  // hosts; goodServed says whether the server signed by the trusted CA must answer.
  struct Case {
    const char* what;
    std::string centerCa, systemCa;
    http::Trust trust;
    bool goodServed;
  };
  // The center scope also trusts the machine store, so the last case succeeds, while the center CA
  // file alone never satisfies an Internet-side request.
  const Case cases[] = {
      {"nothing trusts the CA", "", "", http::Trust::Center, false},
      {"center CA, center request", trusted->caCert, "", http::Trust::Center, true},
      {"center CA, Internet-side request", trusted->caCert, "", http::Trust::System, false},
      {"machine store, Internet-side request", "", trusted->caCert, http::Trust::System, true},
      {"machine store, center request", "", trusted->caCert, http::Trust::Center, true},
  };
  HttpClient& client = HttpClient::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both stores are set again in every case, so no trust from an earlier case lingers.
    testsupport::SetSetting(L"ControlSetting", L"CenterCaFile", c.centerCa);
    testsupport::TrustForInternetHosts(c.systemCa.empty() ? std::vector<std::string>{}
                                                          : std::vector<std::string>{c.systemCa});
    good.ClearRequests();
    std::string out;
    EXPECT_EQ(client.GetQuiet(good.Url("/f").c_str(), &out, c.trust), c.goodServed);
    // A refused handshake must end before any HTTP request, so the server logs nothing in that
    // case.
    EXPECT_EQ(good.Requests().size(), c.goodServed ? 1u : 0u);
    EXPECT_EQ(HttpClient::LastFailure(), c.goodServed ? HttpFailure::None : HttpFailure::Certificate);
    for (TestServer* refused : {&rogue, &misnamed}) {
      EXPECT_FALSE(client.GetQuiet(refused->Url("/f").c_str(), &out, c.trust));
      EXPECT_TRUE(refused->Requests().empty());
      EXPECT_EQ(HttpClient::LastFailure(), HttpFailure::Certificate);
    }
  }
  // Trust settings live outside this test, so both stores are emptied before later tests run.
  testsupport::TrustForInternetHosts({});
  testsupport::SetSetting(L"ControlSetting", L"CenterCaFile", "");
}

// Kept connections belong to the trust they were verified under: once the scope's CA changes
// (the center's CA file, or the machine store for Internet-side hosts), the same thread's next
// request makes a new handshake and is refused; and a connection verified under the center's CA
// never serves an Internet-side request (the center scope trusts the machine store too, so the
// converse is no fault).
TEST(HttpClientTls, AConnectionVerifiedUnderAnEarlierTrustServesNoLaterRequest) {
  testsupport::UseTemporaryModuleFolder();
  TempDir dir;
  auto trusted = testpeer::TestCa::Create(dir.Path(), "trusted");
  auto other = testpeer::TestCa::Create(dir.Path(), "other");
  ASSERT_TRUE(trusted && other);
  TestServer server(TestServer::Tls{trusted->serverCert, trusted->serverKey});
  ASSERT_TRUE(server.Start());
  server.SetFile("/f", "served");
  // Puts caFile into the store of the given scope only and empties the other one.
  const auto trust = [&](http::Trust scope, const std::string& caFile) {
    testsupport::SetSetting(L"ControlSetting", L"CenterCaFile", scope == http::Trust::Center ? caFile : "");
    testsupport::TrustForInternetHosts(scope == http::Trust::System ? std::vector<std::string>{caFile}
                                                                    : std::vector<std::string>{});
  };
  HttpClient& client = HttpClient::Instance();
  for (const http::Trust scope : {http::Trust::Center, http::Trust::System}) {
    SCOPED_TRACE(scope == http::Trust::Center ? "center scope" : "system scope");
    std::string out;
    trust(scope, trusted->caCert);
    // Leaves this thread with a kept connection verified under the trusted CA.
    ASSERT_TRUE(client.GetQuiet(server.Url("/f").c_str(), &out, scope));
    if (scope == http::Trust::Center) {
      // Only the center scope checks this: with the machine store empty, the Internet-side request
      // must not reuse the center-verified connection and is refused.
      EXPECT_FALSE(client.GetQuiet(server.Url("/f").c_str(), &out, http::Trust::System))
          << "served on the center scope's connection";
      EXPECT_EQ(HttpClient::LastFailure(), HttpFailure::Certificate);
    }
    // After the swap to the other CA, the next request must make a new handshake, which fails
    // against a server still signed by the trusted CA.
    trust(scope, other->caCert);
    EXPECT_FALSE(client.GetQuiet(server.Url("/f").c_str(), &out, scope)) << "served on a connection of the old trust";
    EXPECT_EQ(HttpClient::LastFailure(), HttpFailure::Certificate);
    // Putting the trusted CA back makes requests succeed again, so a refusal leaves nothing that
    // blocks later requests.
    trust(scope, trusted->caCert);
    EXPECT_TRUE(client.GetQuiet(server.Url("/f").c_str(), &out, scope));
  }
  testsupport::TrustForInternetHosts({});
  testsupport::SetSetting(L"ControlSetting", L"CenterCaFile", "");
  server.Stop();
}

// A refused certificate is named in the line that reports the failure, with the host.
TEST(HttpClientTls, RefusedCertificateIsLoggedWithItsHost) {
  TempDir dir;
  testsupport::UseTemporaryModuleFolder();
  Logger::ResetForTesting();
  // Clears earlier output and sets level 3, so the failure line is written to a log file that
  // holds only this test's lines.
  Logger::SetMaxLevel(3);
  auto ca = testpeer::TestCa::Create(dir.Path());
  ASSERT_TRUE(ca);
  TestServer server(TestServer::Tls{ca->serverCert, ca->serverKey});
  ASSERT_TRUE(server.Start());
  server.SetFile("/f.bin", "data");
  // The CA is trusted only through the center file, yet the download is refused, which shows that
  // downloads do not use that file.
  testsupport::SetSetting(L"ControlSetting", L"CenterCaFile", ca->caCert);  // not for downloads
  EXPECT_FALSE(HttpClient::Instance().DownloadFile(server.Url("/f.bin").c_str(), dir.Wide("f.bin").c_str(),
                                                   nullptr, nullptr));
  EXPECT_EQ(HttpClient::LastFailure(), HttpFailure::Certificate);
  const std::string log = ReadFile(std::filesystem::path(platform::WideToUtf8(Logger::Path())));
  // The bytes are taken as 16-bit units, half as many units as bytes, so the search uses a u""
  // literal.
  const std::u16string text(reinterpret_cast<const char16_t*>(log.data()), log.size() / 2);
  // The expected note names the host from the URL, 127.0.0.1.
  EXPECT_NE(text.find(u"failed,err 60,response:60, the certificate of host 127.0.0.1 was refused"),
            std::u16string::npos);
  testsupport::SetSetting(L"ControlSetting", L"CenterCaFile", "");
}

// Handshakes on many threads while the CA file keeps changing: each context takes its own
// reference to the store, so replacing the shared one frees nothing still in use (ASan).
TEST(HttpClientTls, TrustStoreSurvivesConcurrentChanges) {
  testsupport::UseTemporaryModuleFolder();
  TempDir dir;
  auto ca = testpeer::TestCa::Create(dir.Path());
  ASSERT_TRUE(ca);
  testsupport::SetSetting(L"ControlSetting", L"CenterCaFile", ca->caCert);
  std::atomic<bool> stop{false};
  // Sets the CA file's modification time up to 2000 times, about 1 ms apart, while the handshakes
  // run.
  std::thread toucher([&] {
    for (int i = 0; i < 2000 && !stop.load(); ++i) {
      const auto when = std::filesystem::file_time_type::clock::now();
      std::error_code ec;
      // The error_code overload never throws; an exception leaving this thread function would end
      // the process.
      std::filesystem::last_write_time(ca->caCert, when, ec);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::atomic<int> served{0};
  for (int round = 0; round < 6; ++round) {
    // A new server (a new port) each round: no kept connection fits it, so every request makes a
    // new handshake.
    TestServer server(TestServer::Tls{ca->serverCert, ca->serverKey});
    // break instead of an ASSERT: a return here would skip the join of the toucher thread, and
    // destroying a joinable std::thread calls std::terminate.
    if (!server.Start()) {
      ADD_FAILURE() << "server did not start";
      break;
    }
    server.SetFile("/f", "ok");
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t) {
      // Eight threads per round, each with its own handshake against this round's server.
      clients.emplace_back([&] {
        std::string out;
        if (HttpClient::Instance().GetQuiet(server.Url("/f").c_str(), &out, http::Trust::Center)) ++served;
      });
    }
    // Joined before the server goes out of scope, since each thread uses it by reference.
    for (auto& c : clients) c.join();
  }
  stop.store(true);
  toucher.join();
  // Every request of all 6 rounds of 8 threads must succeed: 48.
  EXPECT_EQ(served.load(), 48);
  testsupport::SetSetting(L"ControlSetting", L"CenterCaFile", "");
}

// A request without proxy goes direct even when the environment names a proxy.
TEST(HttpClientTls, NoProxyIgnoresEnvironment) {
  testsupport::UseTemporaryModuleFolder();
  TempDir dir;
  auto ca = testpeer::TestCa::Create(dir.Path());
  ASSERT_TRUE(ca);
  TestServer server(TestServer::Tls{ca->serverCert, ca->serverKey});
  ASSERT_TRUE(server.Start());
  server.SetResponse("/api", 200, "direct");
  testsupport::SetSetting(L"ControlSetting", L"CenterCaFile", ca->caCert);
  // A proxy at a port with nothing behind it: a request sent through it would fail, so a success
  // shows the request went direct.
  const std::string dead = "http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort());
  ::setenv("https_proxy", dead.c_str(), 1);
  ::setenv("HTTPS_PROXY", dead.c_str(), 1);
  ::setenv("all_proxy", dead.c_str(), 1);
  std::string out;
  // The third argument false means no configured proxy; the environment variables set above must
  // be ignored too.
  EXPECT_TRUE(HttpClient::Instance().Post(server.Url("/api").c_str(), &out, false, "{}", http::Trust::Center));
  EXPECT_EQ(out, "direct");
  // The same for a request that takes the configured proxy when that is "no proxy".
  ConfigStore::Instance().proxy = ProxySettings{};
  out.clear();
  EXPECT_TRUE(HttpClient::Instance().Post(server.Url("/api").c_str(), &out, true, "{}", http::Trust::Center));
  EXPECT_EQ(out, "direct");
  ::unsetenv("https_proxy");
  ::unsetenv("HTTPS_PROXY");
  ::unsetenv("all_proxy");
  testsupport::SetSetting(L"ControlSetting", L"CenterCaFile", "");
}
