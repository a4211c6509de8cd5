// Executable path and ids from Linux: /proc/self/exe, getpid, gettid.
#include "platform/Process.h"

#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>

#include "platform/Text.h"

namespace platform {
namespace {
std::mutex g_overrideMutex;
std::wstring g_override;
}  // namespace

std::wstring GetModuleFileName() {
  {
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    if (!g_override.empty()) return g_override;
  }
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return std::wstring();
  return Utf8ToWide(std::string_view(buf, static_cast<size_t>(n)));
}

void SetModuleFileNameForTesting(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(g_overrideMutex);
  g_override = path;
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }
uint32_t CurrentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

}  // namespace platform
