// An emulated upgrade platform: an HTTPS server on 127.0.0.1 (port chosen by the system) with
// the export endpoint POST /PacketV2/ExportPacketData. It checks the signed "tessel_hmac" header
// against its own copy of the credentials (401 when it does not verify), answers the packet
// description stored for the request's "channel_id" (404 when none), records every request, and
// answers with the faults it is told to instead. Start and Stop on the test thread; requests are
// served on the server's threads; the other methods may be called from any thread.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace peers {

struct PlatformRequest {
  std::string path;
  std::string authorization;  // the value of the tessel_hmac header, as received
  std::string body;
  bool signatureValid = false;
};

struct PlatformFault {
  int status = 200;
  std::string body;
  bool cut = false;  // announce the whole body, send half of it and close
};

class PlatformEmulator {
 public:
  PlatformEmulator(std::string certFile, std::string keyFile, std::string appId, std::string signKey);
  ~PlatformEmulator();
  PlatformEmulator(const PlatformEmulator&) = delete;
  PlatformEmulator& operator=(const PlatformEmulator&) = delete;

  bool Start();
  void Stop();
  int Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

  // The reply body for a data type (any text: tests store malformed ones on purpose).
  void SetDescription(const std::string& channel, std::string body);
  // Faults are used up in order, one per export request (whatever its channel).
  void PushFault(PlatformFault fault);
  std::vector<PlatformRequest> Requests() const;

  // Checks an authorization value against the credentials: its layout, its empty species id and
  // tessel_auth, and its signature.
  static bool VerifyAuthorization(const std::string& value, const std::string& appId, const std::string& signKey);

 private:
  void Routes();

  std::string appId_;
  std::string signKey_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> descriptions_;
  std::deque<PlatformFault> faults_;
  std::vector<PlatformRequest> requests_;
};

}  // namespace peers
