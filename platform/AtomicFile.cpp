// WriteFileAtomic: mkstemp in the target's folder, write, fchmod, fsync, rename, fsync(folder).
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/Diag.h"
#include "platform/Text.h"
#include "platform/WriteAll.h"

namespace platform {
namespace {

void Fail(const std::wstring& path, const wchar_t* step, int err) {
  Diag(kDiagError, L"File write failed (" + std::wstring(step) + L"), file: " + path + L", " + ErrnoText(err));
}

void SyncFolder(const std::string& folder) {
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

}  // namespace

bool WriteFileAtomic(const std::wstring& path, std::string_view bytes, unsigned mode) {
  if (path.empty()) {
    Fail(path, L"empty path", EINVAL);
    return false;
  }
  const std::string native = WideToUtf8(path);
  const size_t slash = native.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
  const std::string base = slash == std::string::npos ? native : native.substr(slash + 1);
  std::string tmpl = (folder == "/" ? "" : folder) + "/." + base + ".tmp-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    Fail(path, L"create temporary file", errno);
    return false;
  }
  const char* step = nullptr;
  int err = 0;
  if (!WriteAll(fd, bytes)) step = "write";
  else if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) step = "chmod";
  else if (::fsync(fd) != 0) step = "fsync";
  if (step) err = errno;
  if (::close(fd) != 0 && !step) {
    step = "close";
    err = errno;
  }
  if (!step && ::rename(name.data(), native.c_str()) != 0) {
    step = "rename";
    err = errno;
  }
  if (step) {
    ::unlink(name.data());
    Fail(path, Utf8ToWide(step).c_str(), err);
    return false;
  }
  SyncFolder(folder);
  return true;
}

}  // namespace platform
