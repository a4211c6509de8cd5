// The asset's experience-data files: names, creation, the format check, sizes and appending
// entries. A data file is the compact JSON {"experience_improved_data":[entry,...]} with each
// entry {"partition":p,"offset":o,"msgPack":"message"}. Every rewrite goes to a temporary file
// in the same folder that is renamed over the old one, so a crash never leaves a torn file.
// Task thread only (one task of one engine touches a folder at a time).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ExperienceFileScan.h"

inline constexpr uint64_t kExperienceFileFullBytes = 52428800;  // a data file counts as full
inline constexpr std::string_view kEmptyExperienceDocument = "{\"experience_improved_data\":[]}";
inline constexpr const wchar_t* kExperienceFolderName = L"experience_improved_data";

struct ExperienceEntry {
  int32_t partition = 0;
  int32_t offset = 0;
  std::string message;
};

// "experience_improved_data-<n>.json".
std::wstring ExperienceFileName(uint64_t number);
// The number of a data file name, or -1 for any other name.
int64_t ExperienceFileNumber(std::wstring_view fileName);

// Sorts paths so data files come in numeric order (file 2 before file 10); other names follow,
// by name.
void SortExperienceFiles(std::vector<std::wstring>& paths);

// The files of an experience folder as every reader must see them: stale temporaries of
// interrupted rewrites are removed first, temporaries are never listed (they are copies, never
// data of their own), and the rest comes sorted as SortExperienceFiles does.
std::vector<std::wstring> ListExperienceFiles(const std::wstring& folder);

// Creates the next data file in `folder` (ending in '/') holding the empty document and appends
// its path to `files`. Its number is files.size(), or the next free number when that name is
// taken (an existing file is never written into). Nothing changes when it cannot be created.
void CreateExperienceDataFile(std::vector<std::wstring>& files, const std::wstring& folder);

// Whether the file is a valid data file (whole text JSON up to its last byte, root object with
// exactly one member "experience_improved_data", an array); read as a stream, so memory does not
// grow with the file.
bool IsValidExperienceFile(const std::wstring& path);

// The format check: every listed file that was read in full and is not valid is logged and
// deleted. A file that cannot be opened or read is kept, logged with the system's error, and
// makes the result false (its entries are still to be delivered; nothing may pass over them).
bool CheckExperienceFiles(const std::vector<std::wstring>& paths);
// The one log line for a data file that cannot be opened or read: its path and the system's error.
void LogUnreadableExperienceFile(const std::wstring& path, int error);

// Size of one file (0 when it cannot be read) and the sum over a list.
int64_t ExperienceFileSize(const std::wstring& path);
int64_t ExperienceFilesSize(const std::vector<std::wstring>& paths);

// Appends entries to the array of a valid data file, in the given order, replacing the file
// atomically. False (file unchanged) when the file is not valid or cannot be rewritten.
bool AppendExperienceEntries(const std::wstring& path, const std::vector<ExperienceEntry>& entries);

// The same for a file whose shape the caller knows from an earlier scan or append (so a large
// file is not read again); the shape is updated after a successful append.
bool AppendExperienceEntries(const std::wstring& path, const std::vector<ExperienceEntry>& entries,
                             ExperienceFileShape& shape);
// The same for entries already in their compact text, written one after the other with a comma
// between two (AppendExperienceEntryJson of each); `count` is how many there are.
bool AppendExperienceJoined(const std::wstring& path, std::string_view joined, size_t count,
                            ExperienceFileShape& shape);

// The compact text of one entry, returned or appended to `out`.
std::string ExperienceEntryJson(const ExperienceEntry& entry);
void AppendExperienceEntryJson(const ExperienceEntry& entry, std::string& out);
