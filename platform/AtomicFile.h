// Whole-file replacement that a crash can never tear, the one helper for every file the tool
// rewrites (settings, experience-data files): the bytes go to a temporary file in the same
// folder, which is flushed to disk (fsync) and renamed over the target; the folder is then
// synced so the rename itself survives a power cut. A reader sees the old file or the new one,
// never a mix.
//
// Temporaries are named "." + target name + ".tmp-" + writer's pid + "-" + 6 random characters,
// so they are hidden, recognisable (IsAtomicTemporaryName) and tied to the process that writes
// them: one whose process no longer runs was left by a crash and is stale. Readers of a folder
// never take a temporary for data, and remove stale ones before they list it.
// Any thread; two writers of the same path must be serialised by the caller (last rename wins).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Writes `bytes` as the new content of `path` (created with `mode` when new; an existing file
// gets `mode` too). The folder must exist. On failure: false, the old file untouched, no
// temporary file left behind, and one Error line (path and errno text) through Diag.
bool WriteFileAtomic(const std::wstring& path, std::string_view bytes, unsigned mode = 0600);

// The same for content too large to build in memory: `fill` gets the open descriptor of the
// temporary file (WriteAll writes a buffer to it) and returns false on failure (it logs its
// own cause; this function then logs the path once more and removes the temporary file).
bool WriteFileAtomicWith(const std::wstring& path, const std::function<bool(int fd)>& fill,
                         unsigned mode = 0600);

// Whether a file name (no folder) is a temporary of an atomic rewrite: ours, or the forms that
// earlier builds used ("<name>.tmp-XXXXXX", ".<name>.tmp-XXXXXX").
bool IsAtomicTemporaryName(std::wstring_view fileName);

// Removes the temporaries directly in `folder` whose writing process no longer runs (and those
// that name no process); with `targetName` only the temporaries of that file. Links and other
// kinds of entry are never touched. Returns how many were removed (each logged at Trace).
size_t RemoveStaleTemporaries(const std::wstring& folder, std::wstring_view targetName = {});

}  // namespace platform
