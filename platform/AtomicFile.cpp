// WriteFileAtomic(With): mkostemp in the target's folder, fill, fchmod, fsync, rename,
// fsync(folder); the naming of temporaries and the removal of stale ones.
#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwctype>
#include <vector>

#include "platform/Diag.h"
#include "platform/Text.h"
#include "platform/WriteAll.h"

namespace platform {
namespace {

constexpr std::wstring_view kTempMark = L".tmp-";

void Fail(const std::wstring& path, const wchar_t* step, int err) {
  Diag(kDiagError, L"File write failed (" + std::wstring(step) + L"), file: " + path + L", " + ErrnoText(err));
}

void SyncFolder(const std::string& folder) {
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

bool AllAlnum(std::wstring_view s) {
  for (wchar_t c : s) {
    if (c > 0x7F || !std::iswalnum(static_cast<wint_t>(c))) return false;
  }
  return !s.empty();
}

struct TempName {
  std::wstring_view target;  // the file the temporary was meant to replace
  long pid = 0;              // 0: the name carries no process
};

// Reads "[.]<target>.tmp-[<pid>-]XXXXXX"; false for any other name.
bool ParseTempName(std::wstring_view name, TempName& out) {
  const size_t mark = name.rfind(kTempMark);
  if (mark == std::wstring_view::npos) return false;
  std::wstring_view target = name.substr(0, mark);
  if (!target.empty() && target[0] == L'.') target.remove_prefix(1);
  std::wstring_view rest = name.substr(mark + kTempMark.size());
  long pid = 0;
  const size_t dash = rest.find(L'-');
  if (dash != std::wstring_view::npos) {
    const std::wstring_view digits = rest.substr(0, dash);
    if (digits.empty() || digits.size() > 9) return false;
    for (wchar_t c : digits) {
      if (c < L'0' || c > L'9') return false;
      pid = pid * 10 + (c - L'0');
    }
    rest = rest.substr(dash + 1);
  }
  if (target.empty() || rest.size() != 6 || !AllAlnum(rest)) return false;
  out = {target, pid};
  return true;
}

bool ProcessRuns(long pid) {
  if (pid <= 0) return false;
  if (pid == static_cast<long>(::getpid())) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// "<folder>/.<base>.tmp-<pid>-XXXXXX" for `native`, and the folder.
std::string TempTemplate(const std::string& native, std::string& folder) {
  const size_t slash = native.rfind('/');
  folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
  const std::string base = slash == std::string::npos ? native : native.substr(slash + 1);
  return (folder == "/" ? "" : folder) + "/." + base + ".tmp-" + std::to_string(::getpid()) + "-XXXXXX";
}

}  // namespace

bool WriteFileAtomicWith(const std::wstring& path, const std::function<bool(int fd)>& fill, unsigned mode) {
  if (path.empty()) {
    Fail(path, L"empty path", EINVAL);
    return false;
  }
  const std::string native = WideToUtf8(path);
  std::string folder;
  const std::string tmpl = TempTemplate(native, folder);
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    Fail(path, L"create temporary file", errno);
    return false;
  }
  const char* step = nullptr;
  int err = 0;
  if (!fill(fd)) step = "write";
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

bool WriteFileAtomic(const std::wstring& path, std::string_view bytes, unsigned mode) {
  return WriteFileAtomicWith(path, [bytes](int fd) { return WriteAll(fd, bytes); }, mode);
}

bool IsAtomicTemporaryName(std::wstring_view fileName) {
  TempName parsed;
  return ParseTempName(fileName, parsed);
}

size_t RemoveStaleTemporaries(const std::wstring& folder, std::wstring_view targetName) {
  const std::string native = WideToUtf8(folder);
  DIR* dir = ::opendir(native.c_str());
  if (dir == nullptr) return 0;
  const int dfd = ::dirfd(dir);
  size_t removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::wstring name = Utf8ToWide(entry->d_name);
    TempName parsed;
    if (!ParseTempName(name, parsed) || WideToUtf8(name) != entry->d_name) continue;
    if (!targetName.empty() && parsed.target != targetName) continue;
    struct stat st {};
    if (::fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (ProcessRuns(parsed.pid)) continue;
    if (::unlinkat(dfd, entry->d_name, 0) == 0) {
      ++removed;
      const bool slash = !folder.empty() && folder.back() == L'/';
      Diag(kDiagTrace, L"stale temporary file removed: " + folder + (slash ? L"" : L"/") + name);
    }
  }
  ::closedir(dir);
  return removed;
}

}  // namespace platform
