// A streaming look at a data file: whether it is valid, and whether it has the exact layout this
// tool writes (root object whose only member is the array, nothing after the closing "]}"), so
// entries can be spliced in before the end without reading the file into memory. A file that
// cannot be opened or read is told apart from a malformed one: only bytes read in full are judged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct ExperienceFileShape {
  int readError = 0;        // errno of a failed open or read (then nothing else is known), else 0
  bool valid = false;       // whole text JSON, root object, "experience_improved_data" an array
  bool spliceable = false;  // valid, single root member, file ends exactly in "]}"
  uint64_t entries = 0;     // elements of the array (when valid)
  uint64_t size = 0;        // bytes
};

ExperienceFileShape ScanExperienceFile(const std::wstring& path);

// How a scan opens a file (fopen "rb" by default). Tests put their own in place to make an open
// fail as it does for a file of another user; nullptr restores the default.
using ExperienceFileOpener = std::FILE* (*)(const char* path);
void SetExperienceFileOpenerForTesting(ExperienceFileOpener opener);
