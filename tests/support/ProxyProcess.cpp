// Starting tinyproxy and microsocks on loopback for tests, stopped by process id.
#include "tests/support/ProxyProcess.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/Subprocess.h"

namespace testsupport {

ProxyProcess::~ProxyProcess() { Stop(); }

void ProxyProcess::Stop() {
  StopProgram(pid_);
  pid_ = -1;
}

bool ProxyProcess::WaitReady() {
  if (pid_ > 0 && WaitForPort(port_)) return true;
  Stop();
  return false;
}

// tinyproxy says in its log when it accepts connections, and that it could not listen (the port
// was taken by another test since it was found free; then it ends). Waits for either, bounded:
// an answer on the port alone may come from that other listener.
bool ProxyProcess::WaitTinyproxyReady(const std::string& log) {
  for (int waited = 0; pid_ > 0 && waited < 10000; waited += 20) {
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("Could not create listening sockets") != std::string::npos) break;
    if (text.find("Accepting connections") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Stop();
  return false;
}

bool ProxyProcess::StartHttp(const std::filesystem::path& folder, const std::string& user,
                             const std::string& password) {
  // A port that is free now may be taken by another test before the proxy binds it: retry.
  for (int attempt = 0; attempt < 3; ++attempt) {
    port_ = FreeLoopbackPort();
    const std::string conf = (folder / ("tinyproxy-" + std::to_string(port_) + ".conf")).string();
    {
      std::ofstream out(conf);
      out << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 60\nMaxClients 50\n"
          << "LogLevel Info\nAllow 127.0.0.1\n";  // Info: the log says when it listens
      if (::geteuid() == 0) out << "User nobody\nGroup nogroup\n";
      if (!user.empty()) out << "BasicAuth " << user << " " << password << "\n";
    }
    const std::string log = (folder / ("tinyproxy-" + std::to_string(port_) + ".log")).string();
    pid_ = StartProgram({"tinyproxy", "-d", "-c", conf}, log);
    if (WaitTinyproxyReady(log)) return true;
  }
  return false;
}

bool ProxyProcess::StartSocks5(const std::string& user, const std::string& password) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    port_ = FreeLoopbackPort();
    std::vector<std::string> argv = {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_)};
    if (!user.empty()) argv.insert(argv.end(), {"-u", user, "-P", password});
    pid_ = StartProgram(argv);
    if (WaitReady()) return true;
  }
  return false;
}

}  // namespace testsupport
