// The toolkit's log hook: the program routes it to its own log; without a sink errors go to stderr.
// Any thread.
#pragma once

#include <functional>
#include <string>

namespace toolkit {

enum class ToolkitLogLevel { Error = 0, Warning = 1, Trace = 2, Debug = 3 };

void SetLogSink(std::function<void(int level, const std::wstring& text)> sink);
void Log(ToolkitLogLevel level, const std::wstring& text);

}  // namespace toolkit
