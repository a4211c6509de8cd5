// The platform's diagnostics sink: an atomic function pointer, stderr when none is installed.
#include "platform/Diag.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/Text.h"

namespace platform {
namespace {
std::atomic<DiagSink> g_sink{nullptr};
}  // namespace

DiagSink SetDiagSink(DiagSink sink) { return g_sink.exchange(sink); }

void Diag(int level, const std::wstring& message) {
  if (DiagSink sink = g_sink.load()) {
    sink(level, message);
    return;
  }
  const std::string line = WideToUtf8(message) + "\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}

std::wstring ErrnoText(int err) {
  char buf[256];
  const char* text = strerror_r(err, buf, sizeof(buf));  // GNU variant returns the text
  return Utf8ToWide(text ? text : "unknown error") + L" (" + std::to_wstring(err) + L")";
}

}  // namespace platform
