// Replaces a file through a temporary file in the same folder: the caller fills the temporary
// file, which is flushed to disk and renamed over the target; the old file stays untouched on
// any failure and no temporary file is left behind. Used for files too large to build in memory.
// Any thread; writers of the same path must be serialised by the caller.
#pragma once

#include <functional>
#include <string>

// `fill` gets the open descriptor of the temporary file (platform::WriteAll writes a buffer to it)
// and returns false on failure.
bool ReplaceFileStreaming(const std::wstring& path, const std::function<bool(int fd)>& fill);

// Copies the first `count` bytes of the file at `source` into `fd`; false on error.
bool CopyPrefixTo(int fd, const std::wstring& source, uint64_t count);
