// The zip archive handle and its entry operations over minizip. One thread per handle.
#include "foundation/ZipReader.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/Logger.h"
#include "foundation/PathUtil.h"
#include "foundation/ZipEntryInfo.h"
#include "foundation/ZipEntryName.h"
#include "foundation/ZipFileIo.h"
#include "platform/Text.h"

struct ZipHandle {
  int mode = 0;  // 1: opened for reading
  unzFile archive = nullptr;
  int32_t count = 0;
  int32_t position = -1;  // the entry minizip stands on, -1 before the first
  bool walkBroken = false;  // the central directory could not be walked to an entry
  bool entryOpen = false;
  bool entryRaw = false;  // the open entry gives its stored bytes, not its data
  ZIPENTRY last;          // the record read last
  int32_t lastIndex = -1;
  uLong lastFlag = 0;     // its general-purpose flags
  std::wstring base;      // the current folder at open time, ending in "/"
  std::vector<char> buffer;
  std::vector<char> name;  // holds the longest name an entry can have
};

namespace {

constexpr size_t kCopyBufferSize = 65536;
constexpr uint64_t kCentralHeaderBytes = 46;  // the fixed part of one central directory header

void CloseEntry(ZipHandle* h) {
  if (h->entryOpen) unzCloseCurrentFile(h->archive);
  h->entryOpen = false;
}

bool GoTo(ZipHandle* h, int32_t index) {
  if (h->position < 0 || index < h->position) {
    if (unzGoToFirstFile(h->archive) != UNZ_OK) return false;
    h->position = 0;
  }
  while (h->position < index) {
    if (unzGoToNextFile(h->archive) != UNZ_OK) return false;
    ++h->position;
  }
  return true;
}

// Opens the current entry, which checks its local header: for its data when it can be (so an
// extraction that follows reads the headers no second time), else raw (encrypted entries and
// methods we cannot inflate, which fail when extracted), and reads its local extra field.
uint32_t OpenAndReadLocalExtra(ZipHandle* h, uLong flag, std::string* extra) {
  const bool encrypted = (flag & 1) != 0;
  if (!encrypted && unzOpenCurrentFile(h->archive) == UNZ_OK) {
    h->entryRaw = false;
  } else if (unzOpenCurrentFile2(h->archive, nullptr, nullptr, 1) == UNZ_OK) {
    h->entryRaw = true;
  } else {
    return ZR_CORRUPT;
  }
  h->entryOpen = true;
  const int size = unzGetLocalExtrafield(h->archive, nullptr, 0);
  if (size < 0) return ZR_READ;
  extra->assign(static_cast<size_t>(size), '\0');
  if (size > 0 && unzGetLocalExtrafield(h->archive, extra->data(), static_cast<unsigned>(size)) != size) {
    return ZR_READ;
  }
  return ZR_OK;
}

// Positions on the entry and fills its record (central information, name, attributes, times).
// The entry is left open (see OpenAndReadLocalExtra); the caller closes it or reads it.
uint32_t ReadEntry(ZipHandle* h, int32_t index, ZIPENTRY* ze) {
  CloseEntry(h);
  h->lastIndex = -1;
  if (!GoTo(h, index)) {
    h->position = -1;
    h->walkBroken = true;
    return ZR_CORRUPT;
  }
  if (h->name.empty()) h->name.resize(65536);  // a stored name's length is a 16-bit field
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(h->archive, &info, h->name.data(), static_cast<uLong>(h->name.size()), nullptr, 0,
                              nullptr, 0) != UNZ_OK) {
    return ZR_CORRUPT;
  }
  const std::string name(h->name.data(), std::min<size_t>(info.size_filename, h->name.size()));
  std::string extra;
  if (uint32_t rc = OpenAndReadLocalExtra(h, info.flag, &extra); rc != ZR_OK) {
    CloseEntry(h);
    return rc;
  }
  ze->index = index;
  ze->name = CleanZipEntryName(platform::Utf8ToWide(name));
  ze->attr = ZipAttributes(static_cast<uint32_t>(info.external_fa), static_cast<uint32_t>(info.version));
  ze->compressedSize = static_cast<int64_t>(std::min<uint64_t>(info.compressed_size, INT64_MAX));
  ze->uncompressedSize = static_cast<int64_t>(std::min<uint64_t>(info.uncompressed_size, INT64_MAX));
  ze->mtime = ze->atime = ze->ctime = DosDateTimeToFileTime(static_cast<uint32_t>(info.dosDate));
  ApplyExtendedTimestamp(extra, &ze->mtime, &ze->atime, &ze->ctime);
  h->last = *ze;
  h->lastIndex = index;
  h->lastFlag = info.flag;
  return ZR_OK;
}

bool IsAbsolute(const std::wstring& path) {
  return !path.empty() && (path[0] == L'/' || path[0] == L'\\' || (path.size() > 1 && path[1] == L':'));
}

std::string Narrow(const std::wstring& path) { return platform::WideToUtf8(path); }

timespec ToTimespec(uint64_t fileTime) {
  const int64_t hundredNs = static_cast<int64_t>(fileTime) - 116444736000000000LL;
  timespec ts{};
  ts.tv_sec = hundredNs / 10000000LL;
  ts.tv_nsec = (hundredNs % 10000000LL) * 100;
  if (ts.tv_nsec < 0) {
    ts.tv_nsec += 1000000000L;
    ts.tv_sec -= 1;
  }
  return ts;
}

// Copies the open entry into fd. ZR_OK, ZR_FLATE (read, inflate or CRC failure) or ZR_WRITE.
uint32_t CopyEntry(ZipHandle* h, int fd) {
  if (h->buffer.empty()) h->buffer.resize(kCopyBufferSize);
  for (;;) {
    int n = unzReadCurrentFile(h->archive, h->buffer.data(), static_cast<unsigned>(h->buffer.size()));
    if (n < 0) return ZR_FLATE;
    if (n == 0) break;
    size_t done = 0;
    while (done < static_cast<size_t>(n)) {
      ssize_t w = ::write(fd, h->buffer.data() + done, static_cast<size_t>(n) - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return ZR_WRITE;
      done += static_cast<size_t>(w);
    }
  }
  h->entryOpen = false;
  // The CRC-32 is checked when the entry is closed after its last byte.
  return unzCloseCurrentFile(h->archive) == UNZ_OK ? ZR_OK : ZR_FLATE;
}

// Writes the open entry to a temporary file beside fullPath and renames it over fullPath, so a
// failed entry leaves nothing partly written.
uint32_t WriteEntryFile(ZipHandle* h, const ZIPENTRY& ze, const std::wstring& fullPath) {
  const std::string target = Narrow(fullPath);
  const std::string temp = target + ".part";
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(temp.c_str(), kFlags, 0666);
  if (fd < 0 && errno == EEXIST) {  // left by an earlier run: start afresh, never through a link
    ::unlink(temp.c_str());
    fd = ::open(temp.c_str(), kFlags, 0666);
  }
  if (fd < 0) {
    Logger::Write(LogLevel::Error, L"create file [%s] failed: %s", fullPath, std::strerror(errno));
    return ZR_NOFILE;
  }
  uint32_t rc = CopyEntry(h, fd);
  if (rc == ZR_OK) {
    const timespec times[2] = {ToTimespec(ze.atime), ToTimespec(ze.mtime)};
    ::futimens(fd, times);
    if (ze.attr & ZIP_ATTR_READONLY) {
      struct stat st {};
      if (::fstat(fd, &st) == 0) ::fchmod(fd, st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    }
  }
  if (::close(fd) != 0 && rc == ZR_OK) rc = ZR_WRITE;
  if (rc == ZR_OK && ::rename(temp.c_str(), target.c_str()) != 0) {
    Logger::Write(LogLevel::Error, L"create file [%s] failed: %s", fullPath, std::strerror(errno));
    rc = ZR_NOFILE;
  }
  if (rc != ZR_OK) ::unlink(temp.c_str());
  return rc;
}

}  // namespace

HZIP OpenZip(const wchar_t* path) {
  if (path == nullptr || *path == L'\0') return nullptr;
  const std::string file = Narrow(path);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return nullptr;
  zlib_filefunc64_def functions{};
  FillZipReadFunctions(&functions);
  unzFile archive = unzOpen2_64(file.c_str(), &functions);
  if (archive == nullptr) return nullptr;
  unz_global_info64 global{};
  // Every entry has a central header of at least 46 bytes: an archive that claims more entries
  // than its file can hold is damaged, and walking it would only fail entry after entry.
  if (unzGetGlobalInfo64(archive, &global) != UNZ_OK || global.number_entry > INT32_MAX ||
      global.number_entry > static_cast<uint64_t>(st.st_size) / kCentralHeaderBytes) {
    unzClose(archive);
    return nullptr;
  }
  auto* h = new ZipHandle;
  h->mode = 1;
  h->archive = archive;
  h->count = static_cast<int32_t>(global.number_entry);
  std::error_code ec;
  h->base = platform::Utf8ToWide(std::filesystem::current_path(ec).string());
  if (h->base.empty() || h->base.back() != L'/') h->base.push_back(L'/');
  return h;
}

bool ZipWalkBroken(HZIP hz) { return hz != nullptr && hz->walkBroken; }

uint32_t GetZipItem(HZIP hz, int32_t index, ZIPENTRY* ze) {
  if (hz == nullptr || ze == nullptr || hz->mode != 1) return ZR_ZMODE;
  if (index < -1 || index >= hz->count) return ZR_ARGS;
  if (index != -1 && index == hz->lastIndex) {
    // The kept record; its entry stays open when it was left open for an extraction to follow.
    *ze = hz->last;
    return ZR_OK;
  }
  CloseEntry(hz);
  if (index == -1) {
    *ze = ZIPENTRY{};
    ze->index = hz->count;
    return ZR_OK;
  }
  return ReadEntry(hz, index, ze);
}

uint32_t UnzipItem(HZIP hz, int32_t index, const wchar_t* target) {
  if (hz == nullptr || hz->mode != 1) return ZR_ZMODE;
  if (index < 0 || index >= hz->count || target == nullptr || *target == L'\0') {
    CloseEntry(hz);
    return ZR_ARGS;
  }
  // The entry GetZipItem just read is still open for its data: use it as it stands.
  ZIPENTRY ze;
  if (index == hz->lastIndex && hz->entryOpen) {
    ze = hz->last;
  } else if (uint32_t rc = ReadEntry(hz, index, &ze); rc != ZR_OK) {
    return rc;
  }
  const std::wstring path(target);
  const bool absolute = IsAbsolute(path);
  if (ze.attr & ZIP_ATTR_DIRECTORY) {
    CloseEntry(hz);
    EnsureZipFolder(absolute ? nullptr : hz->base.c_str(), path.c_str());
    return ZR_OK;
  }
  const size_t cut = path.find_last_of(L"/\\");
  const std::wstring folder = cut == std::wstring::npos ? L"" : path.substr(0, cut + 1);
  const std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
  EnsureZipFolder(absolute ? nullptr : hz->base.c_str(), folder.c_str());
  const std::wstring fullPath = (absolute ? L"" : hz->base) + folder + name;
  uint32_t rc = ZR_OK;
  if (hz->lastFlag & 1) {
    rc = ZR_PASSWORD;
  } else if (!hz->entryOpen || hz->entryRaw) {
    rc = ZR_FLATE;  // a method that cannot be inflated
  } else {
    rc = WriteEntryFile(hz, ze, fullPath);
  }
  CloseEntry(hz);
  hz->lastIndex = -1;  // the entry was read: a later request reads it afresh
  return rc;
}

void CloseZip(HZIP hz) {
  if (hz == nullptr) return;
  CloseEntry(hz);
  if (hz->archive != nullptr) unzClose(hz->archive);
  delete hz;
}

void EnsureZipFolder(const wchar_t* base, const wchar_t* folder) {
  if (base != nullptr && *base != L'\0') EnsureDirectory(base, false);
  if (folder == nullptr || *folder == L'\0') return;
  std::wstring relative(folder);
  for (auto& c : relative) {
    if (c == L'\\') c = L'/';
  }
  const std::wstring full = (base != nullptr ? std::wstring(base) : std::wstring()) + relative;
  EnsureDirectory(full, false);  // a failure shows when the file is created
}
