// Entry attribute and time decoding for the zip reader.
#include "foundation/ZipEntryInfo.h"

#include <algorithm>
#include <ctime>

#include "foundation/ZipReader.h"

uint64_t UnixToFileTime(int64_t seconds) {
  return static_cast<uint64_t>(seconds * 10000000LL + 116444736000000000LL);
}

uint64_t DosDateTimeToFileTime(uint32_t dosDateTime) {
  const uint32_t date = dosDateTime >> 16;
  const uint32_t time = dosDateTime & 0xFFFF;
  std::tm tm{};
  tm.tm_mday = static_cast<int>(date & 0x1F);
  tm.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
  tm.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
  tm.tm_sec = static_cast<int>(time & 0x1F) * 2;
  tm.tm_min = static_cast<int>((time >> 5) & 0x3F);
  tm.tm_hour = static_cast<int>((time >> 11) & 0x1F);
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  return t == static_cast<std::time_t>(-1) ? 0 : UnixToFileTime(t);
}

uint32_t ZipAttributes(uint32_t external, uint32_t versionMadeBy) {
  const uint32_t host = (versionMadeBy >> 8) & 0xFF;
  uint32_t attr = 0;
  if (host == 0 || host == 7 || host == 11 || host == 14) {  // FAT, Mac, NTFS, VFAT
    if (external & 0x01) attr |= ZIP_ATTR_READONLY;
    if (external & 0x02) attr |= ZIP_ATTR_HIDDEN;
    if (external & 0x04) attr |= ZIP_ATTR_SYSTEM;
    if (external & 0x10) attr |= ZIP_ATTR_DIRECTORY;
    if (external & 0x20) attr |= ZIP_ATTR_ARCHIVE;
    return attr;
  }
  // Unix and the rest: the mode sits in the high 16 bits.
  attr |= ZIP_ATTR_ARCHIVE;
  if (external & 0x40000000u) attr |= ZIP_ATTR_DIRECTORY;
  if (!(external & 0x00800000u)) attr |= ZIP_ATTR_READONLY;
  return attr;
}

namespace {

uint32_t Le16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8);
}

int32_t Le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

}  // namespace

void ApplyExtendedTimestamp(const std::string& extra, uint64_t* mtime, uint64_t* atime,
                            uint64_t* ctime) {
  size_t pos = 0;
  while (pos + 4 < extra.size()) {
    const uint32_t size = Le16(extra, pos + 2);
    if (extra[pos] == 'U' && extra[pos + 1] == 'T') {
      const size_t dataEnd = std::min(extra.size(), pos + 4 + size);
      const uint8_t flags = static_cast<uint8_t>(extra[pos + 4]);
      size_t at = pos + 5;
      uint64_t* targets[3] = {mtime, atime, ctime};
      for (int bit = 0; bit < 3; ++bit) {
        if (!(flags & (1u << bit))) continue;
        if (at + 4 > dataEnd) break;
        *targets[bit] = UnixToFileTime(Le32(extra, at));
        at += 4;
      }
      return;
    }
    pos += 4 + size;
  }
}
