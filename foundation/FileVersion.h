// File version of the executable. There are no version resources on this platform: the version is
// the build's (CMake project version, compiled in by foundation/version.cmake) and belongs to
// the running executable only; any other path has no version. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The build's version words: major << 16 | minor, and patch << 16 | tweak.
void GetBuildVersion(uint32_t& mostSignificant, uint32_t& leastSignificant);
// True with the two version words when `path` is the running executable (same path, or the
// same file by device and inode); false for an empty path or any other file.
bool GetFileVersion(std::wstring_view path, uint32_t& mostSignificant, uint32_t& leastSignificant);
// "%d.%d.%d.%d" of GetFileVersion, most significant first (for example 1.0.0.1); false and
// `out` unchanged when GetFileVersion fails.
bool GetFileVersionString(std::wstring_view path, std::wstring& out);
