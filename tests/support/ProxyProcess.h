// Real proxies for tests: tinyproxy (HTTP, optionally with BasicAuth) and microsocks (SOCKS5,
// optionally with user and password), each on 127.0.0.1 at a free port, configured in a folder
// the test owns, and stopped by process id when the object dies.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testsupport {

class ProxyProcess {
 public:
  ~ProxyProcess();
  ProxyProcess() = default;
  ProxyProcess(const ProxyProcess&) = delete;
  ProxyProcess& operator=(const ProxyProcess&) = delete;

  // tinyproxy with BasicAuth when user is not empty; the config file goes into folder.
  bool StartHttp(const std::filesystem::path& folder, const std::string& user = "",
                 const std::string& password = "");
  // microsocks with user/password when user is not empty.
  bool StartSocks5(const std::string& user = "", const std::string& password = "");
  void Stop();
  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }

 private:
  bool WaitReady();
  bool WaitTinyproxyReady(const std::string& log);
  pid_t pid_ = -1;
  int port_ = -1;
};

}  // namespace testsupport
