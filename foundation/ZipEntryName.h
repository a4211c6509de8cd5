// Clean-up of a zip entry's stored name into a relative path that cannot leave the folder it is
// extracted into. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>

// Drops drive prefixes ("C:"), leading separators and everything up to the last ".." step; "\" and
// "/" both separate; "." and empty steps vanish. The result uses "/" and is empty when nothing
// is left.
std::wstring CleanZipEntryName(const std::wstring& stored);

// The cleaned name joined under root, or nothing when the name is empty, a step of it is not an
// acceptable file name (control characters and the like) or an existing step is a symbolic link.
std::optional<std::wstring> ZipEntryTarget(const std::wstring& root, const std::wstring& cleaned);
