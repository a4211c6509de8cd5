// A streaming look at a data file: whether it is valid, and whether it has the exact layout this
// tool writes (root object whose only member is the array, nothing after the closing "]}"), so
// entries can be spliced in before the end without reading the file into memory.
#pragma once

#include <cstdint>
#include <string>

struct ExperienceFileShape {
  bool valid = false;       // whole text JSON, root object, "experience_improved_data" an array
  bool spliceable = false;  // valid, single root member, file ends exactly in "]}"
  uint64_t entries = 0;     // elements of the array (when valid)
  uint64_t size = 0;        // bytes
};

ExperienceFileShape ScanExperienceFile(const std::wstring& path);
