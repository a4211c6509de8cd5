// An emulated cloud relay for experience data: an HTTPS server on 127.0.0.1 that accepts
// POST /RelayV1/RelayMessagePack, answers 200 and records each posted body, in the order received.
// Tests can make the next posts fail with a status and answer text. Any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/peers/testserver/TestServer.h"

namespace peers {

class RelayEmulator {
 public:
  static constexpr const char* kPath = "/RelayV1/RelayMessagePack";

  RelayEmulator(const std::string& certFile, const std::string& keyFile);
  bool Start();
  void Stop();
  // "127.0.0.1" and the port chosen by the OS, for [ControlSetting] UploadCloudAddr/Port.
  std::string Host() const { return "127.0.0.1"; }
  int Port() const { return server_->Port(); }

  // The next post (one per call, in order) gets this status and body instead of 200.
  void FailNextPost(int status, const std::string& body);
  // Bodies of every post received (failed ones included), in arrival order.
  std::vector<std::string> Bodies() const;

 private:
  std::unique_ptr<testpeer::TestServer> server_;
};

}  // namespace peers
