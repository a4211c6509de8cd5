// Test helper: zip entries through minizip, image sizes from their headers.
#include "SkinArchive.h"

#include <unzip.h>

#include <cstdint>
#include <fstream>
#include <iterator>

namespace skintest {

std::vector<ZipEntry> ReadZip(const std::string& path) {
  std::vector<ZipEntry> out;
  unzFile zip = unzOpen(path.c_str());
  if (!zip) return out;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    char name[512] = {};
    unz_file_info info{};
    if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    ZipEntry e{name, std::string(info.uncompressed_size, '\0')};
    if (unzOpenCurrentFile(zip) != UNZ_OK) break;
    int n = e.data.empty() ? 0 : unzReadCurrentFile(zip, e.data.data(), static_cast<unsigned>(e.data.size()));
    unzCloseCurrentFile(zip);
    if (n != static_cast<int>(e.data.size())) break;
    out.push_back(std::move(e));
  }
  unzClose(zip);
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {
uint32_t Be32(const std::string& d, size_t at) {
  return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) |
         (uint32_t(uint8_t(d[at + 2])) << 8) | uint32_t(uint8_t(d[at + 3]));
}
int32_t Le32(const std::string& d, size_t at) {
  return int32_t(uint32_t(uint8_t(d[at])) | (uint32_t(uint8_t(d[at + 1])) << 8) |
                 (uint32_t(uint8_t(d[at + 2])) << 16) | (uint32_t(uint8_t(d[at + 3])) << 24));
}
}  // namespace

std::pair<int, int> ImageSize(const std::string& d) {
  if (d.size() > 24 && d.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0)
    return {int(Be32(d, 16)), int(Be32(d, 20))};
  if (d.size() > 26 && d.compare(0, 2, "BM") == 0) {
    int32_t h = Le32(d, 22);
    return {Le32(d, 18), h < 0 ? -h : h};
  }
  return {0, 0};
}

}  // namespace skintest
