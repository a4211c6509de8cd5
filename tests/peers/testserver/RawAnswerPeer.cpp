// The raw-answer peer: blocking sockets polled in short steps so that Stop ends every loop, and
// OpenSSL directly for TLS (no server library would send the answers it is given).
#include "tests/peers/testserver/RawAnswerPeer.h"

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace testpeer {

namespace {

// An idle connection is closed after this many polls of 20 ms without a byte (30 s).
constexpr int kIdlePolls = 1500;

// Returns a lowercase copy; the cast through unsigned char keeps std::tolower defined for bytes
// above 127.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The length of the request at the start of data (head and Content-Length body), or 0 while
// it is incomplete.
size_t CompleteRequest(const std::string& data) {
  // Nothing counts until the blank line that ends the head; a head without Content-Length is taken
  // as a request with no body.
  const size_t head = data.find("\r\n\r\n");
  if (head == std::string::npos) return 0;
  size_t length = 0;
  const std::string lowered = Lower(data.substr(0, head));
  const size_t at = lowered.find("\r\ncontent-length:");
  // 17 is the length of "\r\ncontent-length:", so strtoul starts at the value and skips the blank
  // before it. Example: "GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello" has head 33, so 42 is
  // returned once 42 bytes are in.
  if (at != std::string::npos) length = std::strtoul(lowered.c_str() + at + 17, nullptr, 10);
  return data.size() >= head + 4 + length ? head + 4 + length : 0;
}

std::string Answer200(const std::string& firstHeader, const std::string& body) {
  // firstHeader must be empty or end in CRLF; Content-Length comes from the body, so the client
  // reads exactly it and the kept connection can carry the next request.
  return "HTTP/1.1 200 OK\r\n" + firstHeader + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: keep-alive\r\n\r\n" + body;
}

}  // namespace

RawAnswerPeer::RawAnswerPeer(std::optional<Tls> tls) : tls_(std::move(tls)) {}

RawAnswerPeer::~RawAnswerPeer() { Stop(); }

std::string RawAnswerPeer::Ok(const std::string& body) { return Answer200("", body); }

std::string RawAnswerPeer::FoldedFirstHeader(const std::string& body) {
  return Answer200(" X-Folded: yes\r\n", body);
}

// Any failure returns false and leaves whatever was made (context, socket) for Stop or the
// destructor to release.
bool RawAnswerPeer::Start() {
  if (tls_) {
    context_ = SSL_CTX_new(TLS_server_method());
    if (context_ == nullptr || SSL_CTX_use_certificate_chain_file(context_, tls_->certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, tls_->keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
      return false;
    }
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A zeroed address leaves port 0, so the OS picks a free loopback port, which getsockname then
  // reads back into port_.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return false;
  }
  port_ = ntohs(addr.sin_port);
  // Cleared here so a peer stopped earlier can be started again.
  stop_.store(false);
  acceptor_ = std::thread([this] { Accept(); });
  return true;
}

void RawAnswerPeer::Stop() {
  // The flag goes first so the acceptor and every worker see it within one 20 ms poll. The
  // acceptor is joined before the worker list is taken, so no worker is added after the swap; the
  // SSL context is freed only after the workers that use it have ended.
  stop_.store(true);
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.join();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
  if (context_ != nullptr) SSL_CTX_free(context_);
  context_ = nullptr;
}

std::string RawAnswerPeer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void RawAnswerPeer::PushAnswer(std::string bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(std::move(bytes));
}

std::vector<int> RawAnswerPeer::AnswerConnections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return answerConnections_;
}

void RawAnswerPeer::Accept() {
  while (!stop_.load()) {
    // Polling in 20 ms steps keeps accept() from blocking, so the loop sees stop_ soon after Stop
    // sets it.
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Connection numbers start at 1; each connection gets its own worker thread, kept in workers_
    // for Stop to join.
    const int connection = ++connections_;
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.emplace_back([this, fd, connection] { Serve(fd, connection); });
  }
}

void RawAnswerPeer::Serve(int fd, int connection) {
  SSL* ssl = nullptr;
  if (context_ != nullptr) {
    const timeval limit{5, 0};  // a handshake that never comes ends the connection
    // The timeouts bound the blocking SSL_accept and stay on the socket for the reads and writes
    // that follow.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ssl = SSL_new(context_);
    if (ssl == nullptr || SSL_set_fd(ssl, fd) != 1 || SSL_accept(ssl) != 1) {
      if (ssl != nullptr) SSL_free(ssl);
      ::close(fd);
      return;
    }
  }
  const auto receive = [&](char* buf, int size) { return ssl ? SSL_read(ssl, buf, size) : ::read(fd, buf, size); };
  const auto send = [&](const std::string& bytes) {
    return ssl ? SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size())
               : ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  };
  std::string data;
  char buf[16384];
  // idle grows on every pass and is reset only after a request is handled, so a connection that
  // completes no request for kIdlePolls passes is closed.
  for (int idle = 0; idle < kIdlePolls && !stop_.load(); ++idle) {
    if (const size_t request = CompleteRequest(data); request != 0) {
      data.erase(0, request);
      ++requests_;
      std::string answer;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // With no answer queued the loop ends and the connection is closed.
        if (answers_.empty()) break;
        answer = std::move(answers_.front());
        answers_.pop_front();
        // An empty answer is Silence: it uses up a queued entry but sends nothing and is left out
        // of answerConnections_ and answered_.
        if (!answer.empty()) answerConnections_.push_back(connection);
      }
      if (!answer.empty()) {
        ++answered_;  // counted first: the client may look at the count as soon as it has the answer
        if (!send(answer)) break;
      }
      idle = 0;
      continue;
    }
    // Bytes OpenSSL has already decrypted and buffered do not show on poll, so they are read at
    // once instead of waiting for the socket.
    if (ssl == nullptr || SSL_pending(ssl) == 0) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
    }
    const auto n = receive(buf, sizeof buf);
    // Zero or a negative result (peer closed, error, timeout) ends the connection.
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  if (ssl != nullptr) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  ::close(fd);
}

}  // namespace testpeer
