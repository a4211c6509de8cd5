// Whole-file replacement that a crash can never tear: the bytes go to a temporary file in the
// same folder, which is flushed to disk (fsync) and renamed over the target; the folder is then
// synced so the rename itself survives a power cut. A reader sees the old file or the new one,
// never a mix. Used by the profile (INI) stand-in and by the engine for its JSON files.
// Any thread; two writers of the same path must be serialised by the caller (last rename wins).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes `bytes` as the new content of `path` (created with `mode` when new; an existing file
// gets `mode` too). The folder must exist. On failure: false, the old file untouched, no
// temporary file left behind, and one Error line (path and errno text) through Diag.
bool WriteFileAtomic(const std::wstring& path, std::string_view bytes, unsigned mode = 0600);

}  // namespace platform
