// Runs the real program (or a peer program) as a child process for tests: a private copy of the
// executable in a temporary folder (so its log, settings and data stay there), extra environment
// variables, a bounded wait and a kill by process id.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace uitest {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills the child when it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `exe` with `args` and the environment plus `env` ("NAME=value"); stdout and stderr go
  // to `output` when given. False when it could not be started.
  bool Start(const std::filesystem::path& exe, const std::vector<std::string>& args,
             const std::vector<std::string>& env, const std::filesystem::path& output = {});
  // The exit code, or nullopt when it still runs after `ms` (or ended by a signal: -signal).
  std::optional<int> Wait(int ms);
  bool Running();
  void Kill();
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Copies the program built by this tree into `folder` (created) and returns the copy's path.
std::filesystem::path CopyProgram(const std::filesystem::path& folder);

// Waits (bounded, polling) until `path` holds a line equal to `line`.
bool WaitForLine(const std::filesystem::path& path, const std::string& line, int ms);

// The UTF-16LE log beside a program copy, as UTF-8.
std::string ReadProgramLog(const std::filesystem::path& exe);

}  // namespace uitest
