// The loopback test server over cpp-httplib. Byte ranges are honoured by the library for content
// providers with a length; faults are applied inside the provider.
#include "tests/peers/testserver/TestServer.h"

#include <httplib.h>
#include <strings.h>

#include <chrono>

#include "tests/peers/testserver/ListenThread.h"

namespace testpeer {

std::string RecordedRequest::Header(const std::string& name) const {
  // Returns the first match in map order, or "" when no header has the name.
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return "";
}

Fault Fault::Status(int code, std::string text) {
  Fault f;
  f.status = code;
  f.body = std::move(text);
  return f;
}
Fault Fault::Cut(long bytes) {
  Fault f;
  f.cutAfter = bytes;
  return f;
}
Fault Fault::Stall(long afterBytes, int ms) {
  Fault f;
  f.stallAfter = afterBytes;
  f.stallMs = ms;
  return f;
}
Fault Fault::PartialToPlain() {
  Fault f;
  f.partialToPlain = true;
  return f;
}
Fault Fault::WrongBytes() {
  Fault f;
  f.wrongBytes = true;
  return f;
}
Fault Fault::IgnoreRange() {
  Fault f;
  f.noLength = true;
  f.ignoreRange = true;
  return f;
}
Fault Fault::NoLength() {
  Fault f;
  f.noLength = true;
  return f;
}

TestServer::TestServer(std::optional<Tls> tls)
    : tls_(std::move(tls)), stopping_(std::make_shared<std::atomic<bool>>(false)) {}

TestServer::~TestServer() { Stop(); }

bool TestServer::Start() {
  // Cleared so a server stopped before can start again and its stalls run in full.
  stopping_->store(false);
  if (tls_) {
    server_ = std::make_unique<httplib::SSLServer>(tls_->certFile.c_str(), tls_->keyFile.c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  if (!server_->is_valid()) return false;
  // One handler serves every path and method; what it answers is decided from the path in Handle.
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Delete(".*", handler);
  server_->set_keep_alive_max_count(100);
  server_->set_keep_alive_timeout(1);  // stopping waits for idle kept connections no longer
  // The library returns the port it bound on loopback, or a value of zero or less on failure.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  return ListenOnThread(*server_, &thread_);
}

void TestServer::Stop() {
  // Set before stop() so a provider stalled mid-body gives up within 10 ms and the listen thread
  // can be joined.
  stopping_->store(true);
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

std::string TestServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void TestServer::SetFile(const std::string& path, std::string bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Stored as shared const bytes: a transfer in progress keeps the old bytes even if the path is
  // set again.
  files_[path] = std::make_shared<const std::string>(std::move(bytes));
}

void TestServer::SetResponse(const std::string& path, int status, std::string body) {
  std::lock_guard<std::mutex> lock(mutex_);
  responses_[path] = {status, std::move(body)};
}

void TestServer::PushFault(const std::string& path, Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[path].push_back(std::move(fault));
}

std::vector<RecordedRequest> TestServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> TestServer::Requests(const std::string& path) const {
  std::vector<RecordedRequest> out;
  // Filters a copy taken under the lock, so mutex_ is not held while filtering.
  for (auto& r : Requests()) {
    if (r.path == path) out.push_back(std::move(r));
  }
  return out;
}

void TestServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

std::optional<Fault> TestServer::TakeFault(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = faults_.find(path);
  // Each request to the path uses up one fault, whatever its method and whether or not the fault
  // applies to that answer.
  if (it == faults_.end() || it->second.empty()) return std::nullopt;
  Fault f = it->second.front();
  it->second.pop_front();
  return f;
}

void TestServer::Handle(const httplib::Request& req, httplib::Response& res) {
  RecordedRequest rec{req.method, req.path, req.target, {}, req.body, req.remote_port};
  for (const auto& [k, v] : req.headers) rec.headers.emplace(k, v);
  std::shared_ptr<const std::string> file;
  std::optional<std::pair<int, std::string>> fixed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Every request is recorded before any fault or answer, so refused and failing requests show
    // up too.
    requests_.push_back(std::move(rec));
    if (auto it = files_.find(req.path); it != files_.end()) file = it->second;
    if (auto it = responses_.find(req.path); it != responses_.end()) fixed = it->second;
  }
  Fault fault = TakeFault(req.path).value_or(Fault{});
  // A status fault wins over a file or a fixed response for the path.
  if (fault.status != 0) {
    res.status = fault.status;
    res.set_content(fault.body, "text/plain");
    return;
  }
  // Files answer only GET and HEAD; other methods on the same path fall through to the fixed
  // response or 404.
  const bool isFileMethod = req.method == "GET" || req.method == "HEAD";
  if (file && isFileMethod) {
    ServeFile(file, fault, res);
    // With partialToPlain, a request with no Range gets the whole file labelled 206.
    if (fault.partialToPlain && req.ranges.empty()) res.status = 206;
    // IgnoreRange also sets noLength, so the whole file goes out chunked and the status is forced
    // back to 200 even when a range was asked.
    if (fault.ignoreRange) res.status = 200;
    return;
  }
  if (fixed) {
    res.status = fixed->first;
    res.set_content(fixed->second, "application/octet-stream");
    return;
  }
  res.status = 404;
  res.set_content("no such path", "text/plain");
}

void TestServer::ServeFile(std::shared_ptr<const std::string> original, const Fault& fault,
                           httplib::Response& res) {
  std::shared_ptr<const std::string> bytes = std::move(original);
  // XOR with a nonzero constant changes every byte but keeps the length, so the length matches and
  // no byte does.
  if (fault.wrongBytes) {
    auto changed = std::make_shared<std::string>(*bytes);
    for (auto& c : *changed) c = static_cast<char>(c ^ 0x5A);
    bytes = std::move(changed);
  }
  // The provider holds its own shared_ptr to the flag and to the byte count, so both live as long
  // as the library keeps the provider.
  auto stopping = stopping_;
  auto sent = std::make_shared<long>(0);
  auto provide = [bytes, fault, stopping, sent](size_t offset, size_t length, httplib::DataSink& sink) {
    // The library passes the offset and length still owed (from the range start when one was
    // asked); at most 256 KiB goes out per call, and sent counts bytes written, not the file
    // offset.
    size_t chunk = std::min<size_t>(length, 262144);
    if (fault.cutAfter >= 0 && *sent + static_cast<long>(chunk) > fault.cutAfter) {
      // Example: cutAfter 100000 on a 1 MiB file: the first call trims 262144 to 100000, writes it
      // and returns false below, so the connection drops after exactly 100000 bytes; Cut(0) writes
      // none.
      chunk = static_cast<size_t>(fault.cutAfter - *sent);
    }
    if (fault.stallAfter >= 0 && *sent < fault.stallAfter) {
      // Trims the chunk to end exactly at stallAfter, so the pause comes at that byte: with
      // stallAfter 1000 the first call writes 1000 bytes, then waits.
      chunk = std::min<size_t>(chunk, static_cast<size_t>(fault.stallAfter - *sent));
    }
    if (chunk > 0 && !sink.write(bytes->data() + offset, chunk)) return false;
    *sent += static_cast<long>(chunk);
    if (fault.cutAfter >= 0 && *sent >= fault.cutAfter) return false;  // drop the connection
    // The wait runs in 10 ms steps so Stop can end it; afterwards sent is raised by 2^30, so later
    // calls neither trim nor stall again.
    if (fault.stallAfter >= 0 && *sent == fault.stallAfter) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(fault.stallMs);
      while (std::chrono::steady_clock::now() < until && !stopping->load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      *sent += 1 << 30;  // stall only once
      if (stopping->load()) return false;
    }
    return true;
  };
  // Without a length the body goes chunked in 16 KiB pieces from the start, whatever offset is
  // asked; cut and stall are not used on this path, and an empty file ends at once.
  if (fault.noLength) {
    auto pos = std::make_shared<size_t>(0);
    res.set_chunked_content_provider(
        "application/octet-stream", [bytes, pos](size_t, httplib::DataSink& sink) {
          size_t n = std::min<size_t>(bytes->size() - *pos, 16384);
          if (n > 0) sink.write(bytes->data() + *pos, n);
          *pos += n;
          if (*pos >= bytes->size()) sink.done();
          return true;
        });
    return;
  }
  // With a known length the library answers Range requests itself and calls provide for just the
  // asked bytes.
  res.set_content_provider(bytes->size(), "application/octet-stream", provide);
}

}  // namespace testpeer
