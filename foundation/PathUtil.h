// Path and file helpers : the executable's path, paths below its folder, folder
// creation, recursive listing and file sizes. Paths use "/". None of them throws or logs; a
// missing file or folder gives an empty or zero result. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Full path of the running executable (platform::GetModuleFileName; tests may override it).
std::wstring GetModulePath();
// The executable's folder joined with `relative` ("/" added between; an absolute `relative` is
// returned as it is). No normalisation: check outside names with PathCheck.h first.
std::wstring GetModuleRelativePath(std::wstring_view relative);
// GetModuleRelativePath("data/inst/update/" + name): the folder of the exchanged data.
std::wstring GetUpdateFilePath(std::wstring_view name);
// Creates the folder (the parent of `path` when pathIsFile) with all missing parents, mode
// 0700. An empty path does nothing. True when the folder exists afterwards.
bool EnsureDirectory(std::wstring_view path, bool pathIsFile);
// Appends the regular files below `folder`, depth first: each folder's entries sorted by name,
// a sub-folder's files at the sub-folder's place. Symbolic links (to files or folders) and other
// kinds of entry are skipped, never followed; so is a `folder` that is itself a link, and a name
// that is not valid UTF-8. Nesting deeper than 64 levels is not walked.
void ListFilesRecursive(std::wstring_view folder, std::vector<std::wstring>& out);
// True when `path` names a folder (a link to a folder counts).
bool FolderExists(std::wstring_view path);
// Size of a regular file that can be opened for reading; 0 otherwise.
uint64_t GetLocalFileSize(std::wstring_view path);
