// Builds zip archives inside a test (through minizip's writer), so fixtures such as hostile entry
// names, Unix permissions, timestamps, encrypted or damaged entries are made where they are used.
#pragma once

#include <minizip/zip.h>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ZipFixtureEntry {
  std::string name;
  std::string data;
  int method = 8;             // 8 deflate, 0 stored
  uint32_t external = 0;      // external attributes
  uint32_t madeBy = 0;        // "version made by" (high byte: host system, 3 = Unix)
  uint32_t dosDate = 0x5A6B6000;  // 2025-03-11 12:00:00 local time
  std::string localExtra;     // local extra field
  const char* password = nullptr;
};

// An entry with its name and data; the other fields are set on the result.
inline ZipFixtureEntry Entry(std::string name, std::string data) {
  ZipFixtureEntry e;
  e.name = std::move(name);
  e.data = std::move(data);
  return e;
}
template <typename F>
ZipFixtureEntry Entry(std::string name, std::string data, F&& tweak) {
  ZipFixtureEntry e = Entry(std::move(name), std::move(data));
  tweak(e);
  return e;
}

// Writes the archive; false when minizip refuses.
inline bool BuildZip(const std::string& path, const std::vector<ZipFixtureEntry>& entries) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zf == nullptr) return false;
  bool ok = true;
  for (const auto& e : entries) {
    zip_fileinfo info{};
    info.dosDate = e.dosDate;
    info.external_fa = e.external;
    int rc = zipOpenNewFileInZip4_64(
        zf, e.name.c_str(), &info, e.localExtra.empty() ? nullptr : e.localExtra.data(),
        static_cast<uInt>(e.localExtra.size()), nullptr, 0, nullptr, e.method, e.method ? 6 : 0, 0,
        -15, 8, 0, e.password, 0, e.madeBy, 0, 0);
    ok = ok && rc == ZIP_OK;
    if (rc != ZIP_OK) break;
    ok = ok && zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
  }
  return zipClose(zf, nullptr) == ZIP_OK && ok;
}

// An extended-timestamp extra block carrying a modification time.
inline std::string ExtendedTimestamp(uint32_t unixTime) {
  std::string b = "UT";
  b += static_cast<char>(5);
  b += static_cast<char>(0);
  b += static_cast<char>(1);  // flags: modification time
  for (int i = 0; i < 4; ++i) b += static_cast<char>((unixTime >> (8 * i)) & 0xFF);
  return b;
}

}  // namespace testsupport
