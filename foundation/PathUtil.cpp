// GetModulePath, GetModuleRelativePath, GetUpdateFilePath, EnsureDirectory, ListFilesRecursive,
// FolderExists, GetLocalFileSize over POSIX calls (openat/fdopendir so a walk never follows a link).
#include "foundation/PathUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Process.h"
#include "platform/Text.h"

namespace {

constexpr int kMaxDepth = 64;

std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
  std::wstring out(folder);
  if (!out.empty() && out.back() != L'/') out.push_back(L'/');
  out += name;
  return out;
}

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Takes ownership of `fd`.
void ListFd(int fd, const std::wstring& folder, std::vector<std::wstring>& out, int depth) {
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  struct Entry {
    std::string name;
    bool isDir;
  };
  std::vector<Entry> entries;
  while (struct dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st{};
      if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_LNK;
    }
    if (type != DT_REG && type != DT_DIR) continue;
    if (platform::WideToUtf8(platform::Utf8ToWide(name)) != name) continue;  // not UTF-8: unreachable by name
    entries.push_back({name, type == DT_DIR});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  for (const Entry& e : entries) {
    const std::wstring path = JoinPath(folder, platform::Utf8ToWide(e.name));
    if (!e.isDir) {
      out.push_back(path);
      continue;
    }
    if (depth >= kMaxDepth) continue;
    const int sub = ::openat(::dirfd(dir), e.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) ListFd(sub, path, out, depth + 1);
  }
  ::closedir(dir);
}

}  // namespace

std::wstring GetModulePath() { return platform::GetModuleFileName(); }

std::wstring GetModuleRelativePath(std::wstring_view relative) {
  if (!relative.empty() && relative[0] == L'/') return std::wstring(relative);
  std::wstring folder = GetModulePath();
  const size_t slash = folder.rfind(L'/');
  folder.resize(slash == std::wstring::npos ? 0 : slash);
  if (folder.empty() && slash == 0) folder = L"/";
  if (relative.empty()) return folder;
  return JoinPath(folder, relative);
}

std::wstring GetUpdateFilePath(std::wstring_view name) {
  return GetModuleRelativePath(L"data/inst/update/" + std::wstring(name));
}

bool EnsureDirectory(std::wstring_view path, bool pathIsFile) {
  if (path.empty()) return false;
  std::string target = platform::WideToUtf8(path);
  if (pathIsFile) {
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos) return true;  // a bare file name: the current folder
    target.resize(slash == 0 ? 1 : slash);
  }
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  if (IsDirectory(target)) return true;
  for (size_t pos = 1; pos <= target.size(); ++pos) {
    if (pos != target.size() && target[pos] != '/') continue;
    const std::string prefix = target.substr(0, pos);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return IsDirectory(target);
}

void ListFilesRecursive(std::wstring_view folder, std::vector<std::wstring>& out) {
  if (folder.empty()) return;
  const int fd = ::open(platform::WideToUtf8(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  ListFd(fd, std::wstring(folder), out, 0);
}

bool FolderExists(std::wstring_view path) { return IsDirectory(platform::WideToUtf8(path)); }

uint64_t GetLocalFileSize(std::wstring_view path) {
  if (path.empty()) return 0;
  const int fd = ::open(platform::WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st{};
  const uint64_t size = (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ? static_cast<uint64_t>(st.st_size) : 0;
  ::close(fd);
  return size;
}
