// A loopback HTTP/1.1 peer that answers each request with bytes the test gives, exactly as given:
// what no well-behaved server library sends (a folded first header line, a broken status line).
// Plain TCP, or TLS with a certificate and key. Each connection is kept open for the next request
// and served on its own thread; the answers are used up in order across all connections, and a
// request that finds none left gets its connection closed. Runs in-process on 127.0.0.1 with a
// port chosen by the OS; every method may be called from any thread.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace testpeer {

class RawAnswerPeer {
 public:
  struct Tls {
    std::string certFile;
    std::string keyFile;
  };
  explicit RawAnswerPeer(std::optional<Tls> tls = std::nullopt);
  ~RawAnswerPeer();
  RawAnswerPeer(const RawAnswerPeer&) = delete;
  RawAnswerPeer& operator=(const RawAnswerPeer&) = delete;

  // Listens on 127.0.0.1 and serves on its own threads.
  bool Start();
  // Closes the listener and every connection, and joins the threads.
  void Stop();
  int Port() const { return port_; }
  // "http(s)://127.0.0.1:<port>" + path.
  std::string Url(const std::string& path) const;

  // Queues the raw bytes of the next answer.
  void PushAnswer(std::string bytes);
  // Requests read in full, and answers sent.
  int Requests() const { return requests_.load(); }
  int Answered() const { return answered_.load(); }
  // Connections accepted.
  int Connections() const { return connections_.load(); }
  // For each answer sent, in order, the number of the connection it went on (1 for the first).
  std::vector<int> AnswerConnections() const;

  // A plain 200 answer with this body, kept alive.
  static std::string Ok(const std::string& body);
  // A 200 answer whose first header line is folded (starts with a space), then a normal header.
  static std::string FoldedFirstHeader(const std::string& body);
  // No answer at all: the request is read and the connection stays open without a byte sent
  // (not counted as answered).
  static std::string Silence() { return std::string(); }

 private:
  void Accept();
  void Serve(int fd, int connection);

  std::optional<Tls> tls_;
  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> answered_{0};
  std::atomic<int> connections_{0};
  std::thread acceptor_;

  mutable std::mutex mutex_;
  std::deque<std::string> answers_;
  std::vector<int> answerConnections_;
  std::vector<std::thread> workers_;
};

}  // namespace testpeer
