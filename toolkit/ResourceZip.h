// The skin archive: a zip held in memory from which layouts, images and language files are read
// by entry name. Set once at start-up; reads from the user-interface thread (guarded, so any thread).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace toolkit {

class ResourceZip {
 public:
  // Indexes the archive (the bytes are copied). False, with a log line, for an unreadable archive.
  static bool Open(const void* data, size_t size);
  static bool IsOpen();
  // The bytes of one entry; nullopt (logged) when missing, unsafe or unreadable.
  static std::optional<std::string> Read(const std::wstring& name);
  static void Close();
};

// True when an archive entry name is safe: not empty, no "..", "\", control characters, leading "/".
bool IsSafeEntryName(const std::wstring& name);

}  // namespace toolkit
