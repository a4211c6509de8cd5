// The standalone emulated center, for end-to-end runs and benchmarks:
//   center_emulator --cert server.pem --key server.key [--port N] [--data state.json]
//                   [--requests out.txt]
// Prints "port <n>" on its own line once it serves, and runs until SIGTERM or SIGINT; then, when
// asked, writes every request it received as "METHOD path<TAB>body", one a line, in order.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/peers/center/CenterDataFile.h"
#include "tests/peers/center/CenterEmulator.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  std::string cert, key, data, requests;
  int port = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--cert") == 0) cert = argv[i + 1];
    else if (std::strcmp(argv[i], "--key") == 0) key = argv[i + 1];
    else if (std::strcmp(argv[i], "--data") == 0) data = argv[i + 1];
    else if (std::strcmp(argv[i], "--port") == 0) port = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--requests") == 0) requests = argv[i + 1];
  }
  if (cert.empty() || key.empty()) {
    std::fprintf(stderr, "usage: %s --cert FILE --key FILE [--port N] [--data FILE]\n", argv[0]);
    return 2;
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  peers::CenterEmulator center(cert, key);
  std::string error;
  if (!data.empty() && !peers::LoadCenterDataFile(data, center.State(), error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!center.Start(port)) {
    std::fprintf(stderr, "cannot serve on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("port %d\n", center.Port());
  std::fflush(stdout);
  while (!g_stop) pause();
  center.Stop();
  if (!requests.empty()) {
    std::FILE* out = std::fopen(requests.c_str(), "w");
    if (out == nullptr) return 1;
    for (const auto& r : center.State().Requests())
      std::fprintf(out, "%s %s\t%s\n", r.method.c_str(), r.path.c_str(), r.body.c_str());
    std::fclose(out);
  }
  return 0;
}
