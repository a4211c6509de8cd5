// Standalone package download host for end-to-end runs: serves every regular file below a folder
// at its relative path (byte ranges and HEAD included) on 127.0.0.1, over HTTPS when given a
// certificate and key. Prints "port <n>" once listening; stops on SIGTERM or SIGINT.
//   test_download_host --root DIR [--port N] [--cert PEM --key PEM]
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/peers/testserver/TestServer.h"

namespace {

volatile sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, cert, key;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--root") == 0) root = argv[i + 1];
    if (std::strcmp(argv[i], "--cert") == 0) cert = argv[i + 1];
    if (std::strcmp(argv[i], "--key") == 0) key = argv[i + 1];
  }
  if (root.empty() || cert.empty() != key.empty()) {
    std::fprintf(stderr, "usage: %s --root DIR [--cert PEM --key PEM]\n", argv[0]);
    return 2;
  }
  std::optional<testpeer::TestServer::Tls> tls;
  if (!cert.empty()) tls = testpeer::TestServer::Tls{cert, key};
  testpeer::TestServer server(tls);
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file() && !it->is_symlink()) {
      std::string urlPath(1, '/');
      urlPath += std::filesystem::relative(it->path(), root).generic_string();
      server.SetFile(urlPath, Slurp(it->path()));
    }
  }
  if (!server.Start()) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
    return 1;
  }
  std::printf("port %d\n", server.Port());
  std::fflush(stdout);
  ::signal(SIGTERM, OnSignal);
  ::signal(SIGINT, OnSignal);
  while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  server.Stop();
  return 0;
}
