// The toolkit's log hook.
#include "toolkit/Log.h"

#include <cstdio>
#include <mutex>

#include "platform/Text.h"

namespace toolkit {
namespace {
std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}
std::function<void(int, const std::wstring&)>& Sink() {
  static auto* sink = new std::function<void(int, const std::wstring&)>();
  return *sink;
}
}  // namespace

void SetLogSink(std::function<void(int level, const std::wstring& text)> sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  Sink() = std::move(sink);
}

void Log(ToolkitLogLevel level, const std::wstring& text) {
  std::function<void(int, const std::wstring&)> sink;
  {
    std::lock_guard<std::mutex> lock(SinkMutex());
    sink = Sink();
  }
  if (sink) {
    sink(static_cast<int>(level), text);
  } else if (level == ToolkitLogLevel::Error) {
    std::fprintf(stderr, "toolkit: %s\n", platform::WideToUtf8(text).c_str());
  }
}

}  // namespace toolkit
