// An emulated management center: an HTTPS server on 127.0.0.1 (port chosen by the system) that
// answers the tool's requests from a CenterState, records every request, and answers with the
// faults it is told to. Start and Stop on the test thread; requests are served on the server's
// own threads.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "tests/peers/center/CenterState.h"

namespace httplib {
class SSLServer;
}

namespace peers {

class CenterEmulator {
 public:
  // certFile and keyFile: PEM server certificate (for 127.0.0.1) and its key.
  CenterEmulator(std::string certFile, std::string keyFile);
  ~CenterEmulator();
  CenterEmulator(const CenterEmulator&) = delete;
  CenterEmulator& operator=(const CenterEmulator&) = delete;

  // Binds 127.0.0.1 on `port` (0: any free port) and serves on a thread; false on failure.
  bool Start(int port = 0);
  void Stop();
  int Port() const { return port_; }
  // "127.0.0.1:<port>", as the settings' Addr ":" Port.
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

  CenterState& State() { return state_; }

 private:
  void Routes();

  CenterState state_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace peers
