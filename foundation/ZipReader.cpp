// The zip archive handle and its entry operations over minizip. One thread per handle.
#include "foundation/ZipReader.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/Logger.h"
#include "foundation/ZipEntryInfo.h"
#include "foundation/ZipEntryName.h"
#include "platform/Text.h"

struct ZipHandle {
  int mode = 0;  // 1: opened for reading
  unzFile archive = nullptr;
  int32_t count = 0;
  int32_t position = -1;  // the entry minizip stands on, -1 before the first
  bool entryOpen = false;
  ZIPENTRY last;          // the record read last
  int32_t lastIndex = -1;
  std::wstring base;      // the current folder at open time, ending in "/"
  std::vector<char> buffer;
};

namespace {

constexpr size_t kCopyBufferSize = 65536;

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

// Reads the local extra field (opening the entry raw checks its local header).
uint32_t ReadLocalExtra(ZipHandle* h, std::string* extra) {
  if (unzOpenCurrentFile2(h->archive, nullptr, nullptr, 1) != UNZ_OK) return ZR_CORRUPT;
  h->entryOpen = true;
  int size = unzGetLocalExtrafield(h->archive, nullptr, 0);
  if (size < 0) return ZR_READ;
  extra->assign(static_cast<size_t>(size), '\0');
  if (size > 0 && unzGetLocalExtrafield(h->archive, extra->data(), static_cast<unsigned>(size)) != size) {
    return ZR_READ;
  }
  CloseEntry(h);
  return ZR_OK;
}

// Positions on the entry and fills its record (central information, name, attributes, times).
uint32_t ReadEntry(ZipHandle* h, int32_t index, ZIPENTRY* ze, unz_file_info64* info) {
  if (!GoTo(h, index)) return ZR_CORRUPT;
  if (unzGetCurrentFileInfo64(h->archive, info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return ZR_CORRUPT;
  }
  std::string name(info->size_filename, '\0');
  if (unzGetCurrentFileInfo64(h->archive, info, name.data(), static_cast<uLong>(name.size()),
                              nullptr, 0, nullptr, 0) != UNZ_OK) {
    return ZR_CORRUPT;
  }
  std::string extra;
  if (uint32_t rc = ReadLocalExtra(h, &extra); rc != ZR_OK) return rc;
  ze->index = index;
  ze->name = CleanZipEntryName(platform::Utf8ToWide(name));
  ze->attr = ZipAttributes(static_cast<uint32_t>(info->external_fa), static_cast<uint32_t>(info->version));
  ze->compressedSize = static_cast<int64_t>(info->compressed_size);
  ze->uncompressedSize = static_cast<int64_t>(info->uncompressed_size);
  ze->mtime = ze->atime = ze->ctime = DosDateTimeToFileTime(static_cast<uint32_t>(info->dosDate));
  ApplyExtendedTimestamp(extra, &ze->mtime, &ze->atime, &ze->ctime);
  h->last = *ze;
  h->lastIndex = index;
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
  ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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
  unzFile archive = unzOpen64(Narrow(path).c_str());
  if (archive == nullptr) return nullptr;
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(archive, &global) != UNZ_OK || global.number_entry > INT32_MAX) {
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

uint32_t GetZipItem(HZIP hz, int32_t index, ZIPENTRY* ze) {
  if (hz == nullptr || ze == nullptr || hz->mode != 1) return ZR_ZMODE;
  if (index < -1 || index >= hz->count) return ZR_ARGS;
  CloseEntry(hz);
  if (index != -1 && index == hz->lastIndex) {
    *ze = hz->last;
    return ZR_OK;
  }
  if (index == -1) {
    *ze = ZIPENTRY{};
    ze->index = hz->count;
    return ZR_OK;
  }
  unz_file_info64 info{};
  return ReadEntry(hz, index, ze, &info);
}

uint32_t UnzipItem(HZIP hz, int32_t index, const wchar_t* target) {
  if (hz == nullptr || hz->mode != 1) return ZR_ZMODE;
  CloseEntry(hz);
  if (index < 0 || index >= hz->count || target == nullptr || *target == L'\0') return ZR_ARGS;
  ZIPENTRY ze;
  unz_file_info64 info{};
  hz->lastIndex = -1;  // read the central and local information afresh
  if (uint32_t rc = ReadEntry(hz, index, &ze, &info); rc != ZR_OK) return rc;
  const std::wstring path(target);
  const bool absolute = IsAbsolute(path);
  if (ze.attr & ZIP_ATTR_DIRECTORY) {
    EnsureZipFolder(absolute ? nullptr : hz->base.c_str(), path.c_str());
    return ZR_OK;
  }
  const size_t cut = path.find_last_of(L"/\\");
  const std::wstring folder = cut == std::wstring::npos ? L"" : path.substr(0, cut + 1);
  const std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
  EnsureZipFolder(absolute ? nullptr : hz->base.c_str(), folder.c_str());
  const std::wstring fullPath = (absolute ? L"" : hz->base) + folder + name;
  if (info.flag & 1) return ZR_PASSWORD;
  if (unzOpenCurrentFile(hz->archive) != UNZ_OK) return ZR_FLATE;
  hz->entryOpen = true;
  uint32_t rc = WriteEntryFile(hz, ze, fullPath);
  CloseEntry(hz);
  return rc;
}

void CloseZip(HZIP hz) {
  if (hz == nullptr) return;
  CloseEntry(hz);
  if (hz->archive != nullptr) unzClose(hz->archive);
  delete hz;
}

void EnsureZipFolder(const wchar_t* base, const wchar_t* folder) {
  std::error_code ec;
  if (base != nullptr && *base != L'\0') {
    std::filesystem::create_directories(Narrow(base), ec);
  }
  if (folder == nullptr || *folder == L'\0') return;
  std::wstring relative(folder);
  for (auto& c : relative) {
    if (c == L'\\') c = L'/';
  }
  const std::wstring full = (base != nullptr ? std::wstring(base) : std::wstring()) + relative;
  std::filesystem::create_directories(Narrow(full), ec);  // a failure shows when the file is created
}
