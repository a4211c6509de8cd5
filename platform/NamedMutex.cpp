// Named mutex over flock; see NamedMutex.h.
#include "platform/NamedMutex.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace platform {
namespace {

bool IsFolder(const char* path) {
  struct stat st {};
  return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool ValidName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c == '/' || c < 0x20) return false;
  }
  return true;
}

}  // namespace

NamedMutex::~NamedMutex() { Close(); }

std::string NamedMutex::DefaultFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsFolder(runtime)) return runtime;
  const char* tmp = std::getenv("TMPDIR");
  if (IsFolder(tmp)) return tmp;
  return "/tmp";
}

NamedMutex::CreateResult NamedMutex::Create(const std::string& name, const std::string& folder) {
  Close();
  error_.clear();
  if (!ValidName(name)) {
    error_ = "invalid lock name";
    return CreateResult::Failed;
  }
  std::string dir = folder.empty() ? DefaultFolder() : folder;
  path_ = dir + "/" + name + ".lock";
  // O_NOFOLLOW: a planted symbolic link in a shared temporary folder is not followed.
  fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    error_ = strerror(errno);
    return CreateResult::Failed;
  }
  struct stat st {};
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = "not a regular file";
    Close();
    return CreateResult::Failed;
  }
  if (!TryLock()) return IsOpen() ? CreateResult::AlreadyExists : CreateResult::Failed;
  TakeOwnerMark();
  return CreateResult::Created;
}

bool NamedMutex::TryLock() {
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    owned_ = true;
    return true;
  }
  if (errno != EWOULDBLOCK) {
    error_ = strerror(errno);
    Close();
  }
  return false;
}

bool NamedMutex::TakeOwnerMark() {
  char mark[32] = {};
  ssize_t n = pread(fd_, mark, sizeof(mark) - 1, 0);
  bool clean = n <= 0;
  std::string own = std::to_string(getpid());
  if (ftruncate(fd_, 0) != 0 || pwrite(fd_, own.data(), own.size(), 0) < 0) {
    // The mark only serves abandonment detection; the lock itself is held.
  }
  return clean;
}

NamedMutex::WaitResult NamedMutex::Wait(uint32_t timeoutMs) {
  if (!IsOpen()) return WaitResult::Failed;
  if (owned_) return WaitResult::Acquired;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (TryLock()) return TakeOwnerMark() ? WaitResult::Acquired : WaitResult::Abandoned;
    if (!IsOpen()) return WaitResult::Failed;
    if (std::chrono::steady_clock::now() >= deadline) return WaitResult::Timeout;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void NamedMutex::Release() {
  if (!IsOpen() || !owned_) return;
  if (ftruncate(fd_, 0) != 0) {
    // Without a cleared mark the next owner sees an abandoned mutex, the safe reading.
  }
  flock(fd_, LOCK_UN);
  owned_ = false;
}

void NamedMutex::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  owned_ = false;
}

}  // namespace platform
