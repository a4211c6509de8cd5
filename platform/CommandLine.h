// The process's command line. By default read from /proc/self/cmdline; start-up may hand over
// argv instead, and tests replace it. Any thread (the text is copied under a lock).
#pragma once

#include <string>
#include <vector>

namespace platform {

// The arguments after the program path, as wide texts.
std::vector<std::wstring> CommandLineArguments();
// The program path as the process was started (argv[0]).
std::wstring CommandLineProgram();
// Replaces the command line: `argv` with argv[0] the program. An empty list restores the default.
void SetCommandLine(const std::vector<std::string>& argv);

}  // namespace platform
