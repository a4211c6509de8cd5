// Standalone relay for end-to-end runs: accepts experience-data posts over HTTPS on 127.0.0.1 and
// answers 200. Prints "port <n>" once listening; stops on SIGTERM or SIGINT and then, when asked,
// writes every posted body to a file, one per line, in arrival order.
//   test_relay --cert PEM --key PEM [--out FILE]
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "tests/peers/relay/RelayEmulator.h"

namespace {

volatile sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
  std::string cert, key, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--cert") == 0) cert = argv[i + 1];
    if (std::strcmp(argv[i], "--key") == 0) key = argv[i + 1];
    if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
  }
  if (cert.empty() || key.empty()) {
    std::fprintf(stderr, "usage: %s --cert PEM --key PEM [--out FILE]\n", argv[0]);
    return 2;
  }
  peers::RelayEmulator relay(cert, key);
  if (!relay.Start()) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
    return 1;
  }
  std::printf("port %d\n", relay.Port());
  std::fflush(stdout);
  ::signal(SIGTERM, OnSignal);
  ::signal(SIGINT, OnSignal);
  while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  relay.Stop();
  if (!out.empty()) {
    std::ofstream file(out, std::ios::binary);
    for (const std::string& body : relay.Bodies()) file << body << '\n';
  }
  return 0;
}
