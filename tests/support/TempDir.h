// A unique temporary folder for one test, removed with everything in it when the object dies,
// and small whole-file helpers for tests. Safe when ctest runs tests in parallel: each folder
// comes from mkdtemp.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Process.h"
#include "platform/Text.h"

namespace testsupport {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) {
      // Read-only files left by a test are removable once their folder is writable.
      for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink()) {
          std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                       std::filesystem::perm_options::add, ec);
        }
      }
      std::filesystem::remove_all(path_, ec);
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder itself, and a name below it.
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // The same as wide texts, as the code under test takes paths.
  std::wstring WidePath() const { return platform::Utf8ToWide(path_.string()); }
  std::wstring Wide(const std::string& name) const {
    return platform::Utf8ToWide((path_ / name).string());
  }

  // Makes the process believe its executable is `name` in this folder, so data/, the settings
  // file and the log land here. Undo with platform::SetModuleFileNameForTesting(L"").
  void PointExecutableHere(const std::string& name) const {
    platform::SetModuleFileNameForTesting(Wide(name));
  }

 private:
  std::filesystem::path path_;
};

// Writes the whole file, creating its folders first.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when anything stands at the path, a dangling link included.
inline bool Exists(const std::filesystem::path& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// The permission bits of the file the path leads to; 0 when there is none.
inline unsigned FileMode(const std::filesystem::path& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Deterministic pseudo-random bytes (so a wrong offset after a resume shows up as a mismatch).
inline std::string PatternBytes(size_t size, uint32_t seed = 1) {
  std::string out(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<char>(x & 0xFF);
  }
  return out;
}

}  // namespace testsupport
