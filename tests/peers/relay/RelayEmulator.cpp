// The emulated relay, on top of the loopback test server: the path answers 200 "ok", faults
// queued on the path answer their status.
#include "tests/peers/relay/RelayEmulator.h"

namespace peers {

RelayEmulator::RelayEmulator(const std::string& certFile, const std::string& keyFile)
    : server_(std::make_unique<testpeer::TestServer>(testpeer::TestServer::Tls{certFile, keyFile})) {
  server_->SetResponse(kPath, 200, "ok");
}

bool RelayEmulator::Start() { return server_->Start(); }

void RelayEmulator::Stop() { server_->Stop(); }

void RelayEmulator::FailNextPost(int status, const std::string& body) {
  server_->PushFault(kPath, testpeer::Fault::Status(status, body));
}

std::vector<std::string> RelayEmulator::Bodies() const {
  std::vector<std::string> bodies;
  for (const testpeer::RecordedRequest& post : server_->Requests(kPath)) {
    if (post.method == "POST") bodies.push_back(post.body);
  }
  return bodies;
}

}  // namespace peers
