// Child processes for the program tests; see ProgramRunner.h.
#include "ProgramRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Text.h"

extern char** environ;

namespace uitest {

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const std::filesystem::path& exe, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, const std::filesystem::path& output) {
  std::vector<std::string> argStore{exe.string()};
  argStore.insert(argStore.end(), args.begin(), args.end());
  // The given variables replace those of the same name (getenv finds the first one).
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& given : env) replaced = replaced || given.rfind(name, 0) == 0;
    if (!replaced) envStore.push_back(entry);
  }
  envStore.insert(envStore.end(), env.begin(), env.end());
  std::vector<char*> argv, envp;
  for (auto& a : argStore) argv.push_back(a.data());
  for (auto& e : envStore) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  const int rc = posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) pid_ = -1;
  return rc == 0;
}

std::optional<int> ChildProcess::Wait(int ms) {
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool ChildProcess::Running() { return pid_ > 0 && !Wait(0).has_value(); }

void ChildProcess::Kill() {
  if (!Running()) return;
  kill(pid_, SIGKILL);
  Wait(10000);
}

std::filesystem::path CopyProgram(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path copy = folder / "OrvOfflineUpd";
  std::filesystem::copy_file(ORV_PROGRAM_PATH, copy, std::filesystem::copy_options::overwrite_existing);
  return copy;
}

bool WaitForLine(const std::filesystem::path& path, const std::string& line, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    std::ifstream in(path);
    std::string l;
    while (std::getline(in, l)) {
      if (l == line) return true;
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string ReadProgramLog(const std::filesystem::path& exe) {
  std::ifstream in(exe.string() + ".log", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return platform::WideToUtf8(platform::Utf16LeToWide(bytes.str()));
}

}  // namespace uitest
