// The build's version, answered for the running executable only.
#include "foundation/FileVersion.h"

#include <sys/stat.h>

#include "foundation/Format.h"
#include "foundation/PathUtil.h"
#include "platform/Text.h"

#ifndef ORV_VERSION_MAJOR
#error "ORV_VERSION_* come from foundation/version.cmake"
#endif

namespace {

// Two paths name one file when both stat to the same device and inode, so a symbolic link or
// another spelling of the executable's path also matches; a path that cannot be stat'ed never
// matches.
bool SameFile(std::wstring_view a, const std::wstring& b) {
  struct stat sa{}, sb{};
  if (::stat(platform::WideToUtf8(a).c_str(), &sa) != 0) return false;
  if (::stat(platform::WideToUtf8(b).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void GetBuildVersion(uint32_t& mostSignificant, uint32_t& leastSignificant) {
  mostSignificant = (static_cast<uint32_t>(ORV_VERSION_MAJOR) << 16) | static_cast<uint32_t>(ORV_VERSION_MINOR);
  leastSignificant = (static_cast<uint32_t>(ORV_VERSION_PATCH) << 16) | static_cast<uint32_t>(ORV_VERSION_TWEAK);
}

bool GetFileVersion(std::wstring_view path, uint32_t& mostSignificant, uint32_t& leastSignificant) {
  if (path.empty()) return false;
  const std::wstring self = GetModulePath();
  // Plain text equality is tried first and spares the two stat calls; with no known executable
  // path nothing matches.
  if (self.empty() || (path != self && !SameFile(path, self))) return false;
  GetBuildVersion(mostSignificant, leastSignificant);
  return true;
}

bool GetFileVersionString(std::wstring_view path, std::wstring& out) {
  uint32_t ms = 0, ls = 0;
  if (!GetFileVersion(path, ms, ls)) return false;
  // The halves are unpacked in packing order; out is assigned only on success.
  out = FormatW(L"%d.%d.%d.%d", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
  return true;
}
