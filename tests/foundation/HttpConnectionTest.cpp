// HttpClient's kept connections and cancel source: a thread's requests share one connection, and
// an ended thread's connection serves the next thread; a kept connection the server closed, or
// one left by a stalled transfer, never fails a request a new connection serves; an answer with a
// folded first header line after a normal one fails only its own request; a request that timed out
// is not made again, and a host that never accepts fails after one connect time-out; a cancel ends
// a stalled request within about a second and starts no further try.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/HttpClient.h"
#include "tests/peers/testserver/RawAnswerPeer.h"
#include "tests/peers/testserver/TestServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSettings.h"

using testpeer::Fault;
using testpeer::RawAnswerPeer;
using testpeer::TestServer;
using testsupport::PatternBytes;
using testsupport::TempDir;

namespace {

// A bare HTTP/1.1 server on 127.0.0.1 that answers "ok" with keep-alive headers and then misuses
// the connection: closes it right after each answer, or reads the second request of each
// connection and closes it without an answer. Serves connections one after the other.
class ClosingServer {
 public:
  enum class Mode { CloseAfterAnswer, DropSecondRequest };
  explicit ClosingServer(Mode mode) : mode_(mode) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ClosingServer() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/x"; }
  int Port() const { return port_; }
  int Answered() const { return answered_.load(); }

 private:
  // Reads one request (head and a Content-Length body); false when the peer closed or stop.
  bool ReadRequest(int fd) {
    std::string data;
    char buf[4096];
    for (int rounds = 0; rounds < 500 && !stop_.load(); ++rounds) {
      const size_t head = data.find("\r\n\r\n");
      if (head != std::string::npos) {
        size_t length = 0;
        const size_t at = data.find("Content-Length: ");
        if (at != std::string::npos && at < head) length = std::stoul(data.substr(at + 16));
        if (data.size() >= head + 4 + length) return true;
      }
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) return false;
      data.append(buf, static_cast<size_t>(n));
    }
    return false;
  }
  void Serve() {
    while (!stop_.load()) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      for (int request = 1; request <= 2 && ReadRequest(fd); ++request) {
        if (mode_ == Mode::DropSecondRequest && request == 2) break;  // read, never answered
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\nok";
        // Counted before the write: the client may read the answer and look at the count
        // before this thread runs again.
        ++answered_;
        if (::write(fd, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) {
          --answered_;
          break;
        }
        if (mode_ == Mode::CloseAfterAnswer) break;
      }
      ::close(fd);
    }
  }

  Mode mode_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0};
  std::thread thread_;
};

// A listener on 127.0.0.1 that never accepts, with its queue filled by connections of its own:
// the kernel drops every further SYN, so a connect to it never completes.
class FullListener {
 public:
  FullListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    addr_.sin_family = AF_INET;
    addr_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr_;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr_), sizeof addr_) != 0 ||
        ::listen(listener_, 0) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr_), &len) != 0) {
      return;
    }
    // Connect until one stays pending: from then on the queue is full.
    for (int i = 0; i < 8 && !full_; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) return;
      fillers_.push_back(fd);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr_), sizeof addr_) == 0) continue;
      if (errno != EINPROGRESS) return;
      pollfd p{fd, POLLOUT, 0};
      full_ = ::poll(&p, 1, 300) == 0;
    }
  }
  ~FullListener() {
    for (int fd : fillers_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
  }
  bool Full() const { return full_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(ntohs(addr_.sin_port)) + "/x"; }

 private:
  int listener_ = -1;
  sockaddr_in addr_{};
  std::vector<int> fillers_;
  bool full_ = false;
};

class HttpConnectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::UseTemporaryModuleFolder(); }
  void TearDown() override {
    client.SetIdleTimeoutMs(30000);
    client.SetConnectTimeoutMs(HttpClient::kConnectTimeoutSeconds * 1000);
    client.SetRequestTimeoutLimitMs(0);
  }
  // The single-try operations, each with the given URL.
  std::vector<std::pair<const char*, std::function<bool(const std::string&)>>> SingleTryOperations() {
    return {
        {"Post", [this](const std::string& url) { std::string out; return client.Post(url.c_str(), &out, false, "{}"); }},
        {"PostQuiet", [this](const std::string& url) { std::string out; return client.PostQuiet(url.c_str(), &out, false, "{}"); }},
        {"PostToFile", [this](const std::string& url) { return client.PostToFile(url.c_str(), dir.Wide("answer.bin").c_str(), nullptr, false, "{}"); }},
        {"GetRemoteFileSize", [this](const std::string& url) { int64_t size = 0; return client.GetRemoteFileSize(url.c_str(), &size); }},
    };
  }
  HttpClient& client = HttpClient::Instance();
  TempDir dir;
};

TEST_F(HttpConnectionTest, AThreadsRequestsShareOneConnection) {
  TestServer server;
  ASSERT_TRUE(server.Start());
  server.SetFile("/page", "page");
  server.SetResponse("/post", 200, "posted");
  std::string out;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(client.GetQuiet(server.Url("/page").c_str(), &out));
    ASSERT_TRUE(client.Post(server.Url("/post").c_str(), &out, false, "{}"));
  }
  const auto sent = server.Requests();
  ASSERT_EQ(sent.size(), 8u);
  for (const auto& r : sent) EXPECT_EQ(r.remotePort, sent[0].remotePort) << r.path;
  server.Stop();
}

// Worker threads come and go: a thread that ends hands its connection on, so the next new
// thread's requests go on it instead of a new connection and handshake; one that the server has
// closed in between fails no request.
TEST_F(HttpConnectionTest, AnEndedThreadsConnectionServesTheNextThread) {
  TestServer server;
  ASSERT_TRUE(server.Start());
  server.SetFile("/page", "page");
  const auto getOnNewThread = [&](const std::string& url) {
    bool ok = false;
    std::thread([&] {
      std::string out;
      ok = client.GetQuiet(url.c_str(), &out) && out == "page";
    }).join();
    return ok;
  };
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(getOnNewThread(server.Url("/page"))) << i;
  const auto sent = server.Requests();
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& r : sent) EXPECT_EQ(r.remotePort, sent[0].remotePort);
  server.Stop();

  ClosingServer closing(ClosingServer::Mode::CloseAfterAnswer);
  ASSERT_GT(closing.Port(), 0);
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    std::thread([&] {
      std::string out;
      ok = client.GetQuiet(closing.Url().c_str(), &out) && out == "ok";
    }).join();
    EXPECT_TRUE(ok) << i;
  }
  EXPECT_EQ(closing.Answered(), 4);
}

// A kept connection carries the next request, never what the previous transfer left in libcurl:
// an answer whose first header line is folded, right after a normal answer on the same
// connection and thread (libcurl 7.88 joined it onto the earlier answer's freed last header line
// when one handle served both: a double free), fails only its own request, for every operation.
TEST_F(HttpConnectionTest, AFoldedFirstHeaderLineFailsOnlyItsRequest) {
  const std::wstring target = dir.Wide("folded.bin");
  std::string out;
  const std::pair<const char*, std::function<bool(const std::string&)>> operations[] = {
      {"GetQuiet", [&](const std::string& url) { return client.GetQuiet(url.c_str(), &out); }},
      {"Get, center scope", [&](const std::string& url) { return client.Get(url.c_str(), &out, false, http::Trust::Center); }},
      {"Post", [&](const std::string& url) { return client.Post(url.c_str(), &out, false, "{}"); }},
      {"PostToFile", [&](const std::string& url) { return client.PostToFile(url.c_str(), target.c_str(), nullptr, false, "{}"); }},
      {"DownloadFile", [&](const std::string& url) { return client.DownloadFile(url.c_str(), target.c_str(), nullptr, nullptr); }},
      {"GetRemoteFileSize", [&](const std::string& url) { int64_t size = 0; return client.GetRemoteFileSize(url.c_str(), &size); }},
  };
  for (const auto& [name, run] : operations) {
    SCOPED_TRACE(name);
    RawAnswerPeer peer;
    ASSERT_TRUE(peer.Start());
    peer.PushAnswer(RawAnswerPeer::Ok(""));
    peer.PushAnswer(RawAnswerPeer::FoldedFirstHeader(""));
    EXPECT_TRUE(run(peer.Url("/a")));
    EXPECT_FALSE(run(peer.Url("/a")));  // later tries of the operation find the peer closing
    EXPECT_EQ(HttpClient::LastFailure(), HttpFailure::Other);
    EXPECT_EQ(peer.AnswerConnections(), (std::vector<int>{1, 1})) << "the normal answer's connection was not kept";
    // The thread's next request goes on as usual.
    peer.PushAnswer(RawAnswerPeer::Ok(""));
    EXPECT_TRUE(run(peer.Url("/a")));
    peer.Stop();
  }
}

// Every request succeeds at its first try whatever the server does to the kept connection:
// a single-try POST too.
TEST_F(HttpConnectionTest, ServerClosingTheKeptConnectionFailsNoRequest) {
  for (auto mode : {ClosingServer::Mode::CloseAfterAnswer, ClosingServer::Mode::DropSecondRequest}) {
    ClosingServer server(mode);
    ASSERT_GT(server.Port(), 0);
    std::string out;
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(client.Post(server.Url().c_str(), &out, false, "{\"n\":1}"));
      EXPECT_EQ(out, "ok");
      ASSERT_TRUE(client.GetQuiet(server.Url().c_str(), &out));
      EXPECT_EQ(out, "ok");
    }
    EXPECT_EQ(server.Answered(), 12);
  }
}

// A request the server has read in full is never made again: one on a kept connection that gets
// no answer within the time-out fails, and the server has it once.
TEST_F(HttpConnectionTest, ARequestThatTimedOutIsNotSentAgain) {
  client.SetRequestTimeoutLimitMs(1500);
  for (const auto& [name, run] : SingleTryOperations()) {
    SCOPED_TRACE(name);
    RawAnswerPeer peer;
    ASSERT_TRUE(peer.Start());
    peer.PushAnswer(RawAnswerPeer::Ok(""));
    peer.PushAnswer(RawAnswerPeer::Silence());
    peer.PushAnswer(RawAnswerPeer::Ok(""));  // for a second try, were one made
    ASSERT_TRUE(run(peer.Url("/a")));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(run(peer.Url("/a")));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 1.4) << "failed before the time-out";
    peer.Stop();
    EXPECT_EQ(peer.Requests(), 2) << "the request that timed out went again";
    EXPECT_EQ(peer.Connections(), 1);
  }
}

// A host that never completes a connection fails the attempt after one connect time-out: a
// connect time-out is no broken kept connection, so no second connect follows.
TEST_F(HttpConnectionTest, AHostThatNeverAcceptsFailsAfterOneConnectTimeOut) {
  client.SetConnectTimeoutMs(2000);
  FullListener host;
  ASSERT_TRUE(host.Full()) << "the listener's queue could not be filled";
  for (const auto& [name, run] : SingleTryOperations()) {
    SCOPED_TRACE(name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(run(host.Url()));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 1.9) << "failed before the connect time-out";
    EXPECT_LT(seconds, 3.5) << "waited more than one connect time-out";  // two would be 4 s
  }
}

// A transfer that stalls past the idle time-out fails that try; its connection is not reused,
// the next try gets the answer, and the requests after it go on normally.
TEST_F(HttpConnectionTest, ConnectionLeftByAStallIsNotReused) {
  TestServer server;
  ASSERT_TRUE(server.Start());
  const std::string content(60000, 'a');  // a memory answer ends at a zero byte
  server.SetFile("/page", content);
  client.SetIdleTimeoutMs(800);
  std::string out;
  ASSERT_TRUE(client.GetQuiet(server.Url("/page").c_str(), &out));
  server.PushFault("/page", Fault::Stall(20000, 3000));
  ASSERT_TRUE(client.GetQuiet(server.Url("/page").c_str(), &out));
  EXPECT_EQ(out, content);
  ASSERT_TRUE(client.GetQuiet(server.Url("/page").c_str(), &out));
  EXPECT_EQ(out, content);
  const auto sent = server.Requests("/page");
  ASSERT_EQ(sent.size(), 4u);  // the stalled try and its repeat
  EXPECT_EQ(sent[1].remotePort, sent[0].remotePort) << "the kept connection served the stalled try";
  EXPECT_NE(sent[2].remotePort, sent[1].remotePort) << "the stalled connection was used again";
  server.Stop();
}

// A cancel while the server stalls ends the request within about a second, and no further try
// starts; a cancel given before the call sends nothing.
TEST_F(HttpConnectionTest, CancelEndsAStalledRequestAndSkipsFurtherTries) {
  TestServer server;
  ASSERT_TRUE(server.Start());
  server.SetFile("/stall", PatternBytes(100000));
  const std::string url = server.Url("/stall");
  const std::wstring target = dir.Wide("stall.bin");
  const std::pair<const char*, std::function<bool()>> operations[] = {
      {"Get", [&] { std::string out; return client.Get(url.c_str(), &out, false); }},
      {"GetQuiet", [&] { std::string out; return client.GetQuiet(url.c_str(), &out); }},
      {"DownloadFile", [&] { return client.DownloadFile(url.c_str(), target.c_str(), nullptr, nullptr); }},
  };
  for (const auto& [name, run] : operations) {
    SCOPED_TRACE(name);
    server.ClearRequests();
    for (int i = 0; i < 5; ++i) server.PushFault("/stall", Fault::Stall(1000, 20000));
    std::atomic<bool> cancel{false};
    std::thread user([&cancel] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      cancel.store(true);
    });
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    {
      const HttpClient::CancelScope scope(&cancel);
      ok = run();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    user.join();
    EXPECT_FALSE(ok);
    EXPECT_LT(seconds, 10.0) << "the cancel did not end the stalled transfer";  // the stall lasts 20 s
    EXPECT_EQ(HttpClient::LastFailure(), HttpFailure::Cancelled);
    EXPECT_EQ(server.Requests("/stall").size(), 1u) << "a further try started";
    // Cancelled before the call: no request at all.
    server.ClearRequests();
    const HttpClient::CancelScope scope(&cancel);
    EXPECT_FALSE(run());
    EXPECT_TRUE(server.Requests("/stall").empty());
    EXPECT_EQ(HttpClient::LastFailure(), HttpFailure::Cancelled);
  }
  EXPECT_EQ(HttpClient::CancelSource(), nullptr) << "the scope did not give the old source back";
  server.Stop();
}

}  // namespace
