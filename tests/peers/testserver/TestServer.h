// A loopback HTTP(S) server for tests: serves files (with byte ranges and HEAD, with or without a
// length), fixed answers for any method, and faults told to it per path (cut the body after N
// bytes, stall, answer a status, 206 to a request without a range, wrong bytes). It records every
// request so tests check what was sent. Runs in-process on 127.0.0.1 with a port chosen by the OS;
// all methods may be called from any thread.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace testpeer {

struct RecordedRequest {
  std::string method;
  std::string path;    // without the query
  std::string target;  // path with the query, as sent
  std::multimap<std::string, std::string> headers;
  std::string body;
  int remotePort = 0;  // the client's port: requests of one connection share it
  // The first value of a header (names compared without regard to case), or "".
  std::string Header(const std::string& name) const;
};

// One misbehaviour, used up by one request to its path.
struct Fault {
  int status = 0;              // answer this status (with body) instead of the file
  std::string body;
  long cutAfter = -1;          // close the connection after this many body bytes
  long stallAfter = -1;        // after this many body bytes, send nothing for stallMs
  int stallMs = 0;
  bool partialToPlain = false; // answer 206 to a request without a range
  bool wrongBytes = false;     // serve different bytes of the same length
  bool noLength = false;       // no Content-Length (chunked)
  bool ignoreRange = false;    // answer 200 with the whole file (chunked) even to a range

  static Fault Status(int code, std::string body = "");
  static Fault Cut(long bytes);
  static Fault Stall(long afterBytes, int ms);
  static Fault PartialToPlain();
  static Fault WrongBytes();
  static Fault NoLength();
  static Fault IgnoreRange();
};

class TestServer {
 public:
  struct Tls {
    std::string certFile;
    std::string keyFile;
  };
  // Plain HTTP without tls, HTTPS with it.
  explicit TestServer(std::optional<Tls> tls = std::nullopt);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // Listens on 127.0.0.1 (port from the OS) and serves on its own thread.
  bool Start();
  void Stop();
  int Port() const { return port_; }
  // "http(s)://127.0.0.1:<port>" + path.
  std::string Url(const std::string& path) const;

  // GET and HEAD of path serve these bytes (ranges honoured).
  void SetFile(const std::string& path, std::string bytes);
  // Any method on path gets this status and body (files take precedence for GET/HEAD).
  void SetResponse(const std::string& path, int status, std::string body);
  // Faults are used up in order, one per request to path.
  void PushFault(const std::string& path, Fault fault);

  std::vector<RecordedRequest> Requests() const;
  std::vector<RecordedRequest> Requests(const std::string& path) const;
  void ClearRequests();

 private:
  void Handle(const httplib::Request& req, httplib::Response& res);
  std::optional<Fault> TakeFault(const std::string& path);
  void ServeFile(std::shared_ptr<const std::string> bytes, const Fault& fault, httplib::Response& res);

  std::optional<Tls> tls_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::shared_ptr<std::atomic<bool>> stopping_;

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const std::string>> files_;
  std::map<std::string, std::pair<int, std::string>> responses_;
  std::map<std::string, std::deque<Fault>> faults_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace testpeer
