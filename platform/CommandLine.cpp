// Command line from /proc/self/cmdline or as handed over; see CommandLine.h.
#include "platform/CommandLine.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/Text.h"

namespace platform {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_argv;  // empty: read /proc/self/cmdline
bool g_set = false;

std::vector<std::string> ReadProcCmdline() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    out.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::vector<std::string> Argv() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_set) return g_argv;
  }
  return ReadProcCmdline();
}

}  // namespace

std::vector<std::wstring> CommandLineArguments() {
  std::vector<std::string> argv = Argv();
  std::vector<std::wstring> out;
  for (size_t i = 1; i < argv.size(); ++i) out.push_back(Utf8ToWide(argv[i]));
  return out;
}

std::wstring CommandLineProgram() {
  std::vector<std::string> argv = Argv();
  return argv.empty() ? std::wstring() : Utf8ToWide(argv[0]);
}

void SetCommandLine(const std::vector<std::string>& argv) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_argv = argv;
  g_set = !argv.empty();
}

}  // namespace platform
