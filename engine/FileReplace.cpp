// Temporary file, fsync, rename, folder fsync.
#include "engine/FileReplace.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/Logger.h"
#include "platform/Text.h"

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool CopyPrefixTo(int fd, const std::wstring& source, uint64_t count) {
  int in = ::open(platform::WideToUtf8(source).c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  off_t offset = 0;
  bool ok = true;
  while (ok && static_cast<uint64_t>(offset) < count) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(count - static_cast<uint64_t>(offset), 1u << 30));
    ssize_t n = ::sendfile(fd, in, &offset, chunk);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
  }
  ::close(in);
  return ok;
}

bool ReplaceFileStreaming(const std::wstring& path, const std::function<bool(int fd)>& fill) {
  const std::string target = platform::WideToUtf8(path);
  std::string temp = target + ".tmp-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    Logger::WriteA(LogLevel::Error, "cannot create a temporary file for [%s]: %s", target, std::strerror(errno));
    return false;
  }
  ::fchmod(fd, 0600);
  bool ok = fill(fd) && ::fsync(fd) == 0;
  const int err = errno;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), target.c_str()) == 0) {
    SyncFolder(FolderOf(target));
    return true;
  }
  Logger::WriteA(LogLevel::Error, "cannot rewrite [%s]: %s", target, std::strerror(ok ? errno : err));
  ::unlink(temp.c_str());
  return false;
}
