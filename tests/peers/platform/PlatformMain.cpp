// The standalone emulated upgrade platform, for end-to-end runs:
//   platform_emulator --cert server.pem --key server.key --app-id ID --sign-key KEY [--descriptions DIR]
// Each file <channel>.json in DIR is the packet description answered for that channel. Prints
// "port <n>" on its own line once it serves, and runs until SIGTERM or SIGINT.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/peers/platform/PlatformEmulator.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

void LoadDescriptions(const std::string& folder, peers::PlatformEmulator& platform) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    platform.SetDescription(entry.path().stem().string(), text.str());
  }
}
}  // namespace

int main(int argc, char** argv) {
  std::string cert, key, appId, signKey, descriptions;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--cert") == 0) cert = argv[i + 1];
    else if (std::strcmp(argv[i], "--key") == 0) key = argv[i + 1];
    else if (std::strcmp(argv[i], "--app-id") == 0) appId = argv[i + 1];
    else if (std::strcmp(argv[i], "--sign-key") == 0) signKey = argv[i + 1];
    else if (std::strcmp(argv[i], "--descriptions") == 0) descriptions = argv[i + 1];
  }
  if (cert.empty() || key.empty() || appId.empty() || signKey.empty()) {
    std::fprintf(stderr, "usage: %s --cert FILE --key FILE --app-id ID --sign-key KEY [--descriptions DIR]\n", argv[0]);
    return 2;
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  peers::PlatformEmulator platform(cert, key, appId, signKey);
  if (!descriptions.empty()) LoadDescriptions(descriptions, platform);
  if (!platform.Start()) {
    std::fprintf(stderr, "cannot serve on 127.0.0.1\n");
    return 1;
  }
  std::printf("port %d\n", platform.Port());
  std::fflush(stdout);
  while (!g_stop) pause();
  platform.Stop();
  return 0;
}
