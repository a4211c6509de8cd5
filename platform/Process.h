// The running process: the executable's path, process and thread ids.
// Tests may point the executable's path at a temporary folder before anything else runs.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Full path of the running executable (from /proc/self/exe), or the override.
std::wstring GetModuleFileName();
// Makes GetModuleFileName return `path` (empty restores the real one). Tests only.
void SetModuleFileNameForTesting(const std::wstring& path);

uint32_t CurrentProcessId();
uint32_t CurrentThreadId();

}  // namespace platform
