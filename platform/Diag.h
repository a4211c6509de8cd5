// Diagnostics from the platform layer. The platform cannot call the log (it sits above), so the
// foundation installs a sink at start-up (foundation/Logger.cpp does it in a static initializer);
// without a sink the message goes to stderr. Levels are LogLevel's: 0 Error, 1 Warning, 2 Trace,
// 3 Debug. Any thread; the sink is called without any platform lock held by this module.
#pragma once

#include <string>

namespace platform {

enum DiagLevel : int { kDiagError = 0, kDiagWarning = 1, kDiagTrace = 2, kDiagDebug = 3 };

using DiagSink = void (*)(int level, const std::wstring& message);

// Installs the sink (nullptr restores stderr). Returns the previous one.
DiagSink SetDiagSink(DiagSink sink);
// Reports one message through the sink.
void Diag(int level, const std::wstring& message);
// errno as text ("No such file or directory (2)"), for log lines.
std::wstring ErrnoText(int err);

}  // namespace platform
