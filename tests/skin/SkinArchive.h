// Test helper: the entries of a zip archive, read with minizip, in archive order.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace skintest {

struct ZipEntry {
  std::string name;
  std::string data;
};

// All entries of the zip at `path`; empty when it cannot be read.
std::vector<ZipEntry> ReadZip(const std::string& path);
// The bytes of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Width and height of a PNG or BMP held in `data`; {0, 0} when it is neither.
std::pair<int, int> ImageSize(const std::string& data);

}  // namespace skintest
