// Reading zip archives (over minizip): an archive handle, the entry record with its decoded name,
// attributes and times, extraction of one entry, and the package-level unpacking. A handle is
// used by one thread at a time; the functions keep no other state.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Callbacks.h"

// Result codes of the entry operations.
constexpr uint32_t ZR_OK = 0;
constexpr uint32_t ZR_NOFILE = 0x200;      // the target cannot be created (or its name is refused)
constexpr uint32_t ZR_WRITE = 0x400;       // writing the target failed
constexpr uint32_t ZR_CORRUPT = 0x700;     // local header does not match the central one
constexpr uint32_t ZR_READ = 0x800;        // local extra field unreadable
constexpr uint32_t ZR_PASSWORD = 0x1000;   // encrypted entry
constexpr uint32_t ZR_ARGS = 0x10000;      // index out of range
constexpr uint32_t ZR_ZMODE = 0x80000;     // handle not opened for reading
constexpr uint32_t ZR_FLATE = 0x5000000;   // data unreadable, not inflatable or failing its CRC-32

// File attribute bits of an entry (the archive's DOS attribute meanings).
constexpr uint32_t ZIP_ATTR_READONLY = 0x1;
constexpr uint32_t ZIP_ATTR_HIDDEN = 0x2;
constexpr uint32_t ZIP_ATTR_SYSTEM = 0x4;
constexpr uint32_t ZIP_ATTR_DIRECTORY = 0x10;
constexpr uint32_t ZIP_ATTR_ARCHIVE = 0x20;

// One entry as the caller sees it. Times are in 100-ns units since 1601-01-01 UTC.
struct ZIPENTRY {
  int32_t index = 0;        // position (0 = first); for the request -1, the number of entries
  std::wstring name;        // path inside the archive after the clean-up (no "..", no root)
  uint32_t attr = 0;        // ZIP_ATTR_* bits
  uint64_t atime = 0;
  uint64_t ctime = 0;
  uint64_t mtime = 0;
  int64_t compressedSize = 0;
  int64_t uncompressedSize = 0;
};

struct ZipHandle;
using HZIP = ZipHandle*;

// Opens the archive; null when the file cannot be opened or is not a zip.
HZIP OpenZip(const wchar_t* path);
// Index -1: the number of entries in ze->index, other fields cleared. The entry read is left
// open, so an UnzipItem of the same index that follows reads none of its headers again.
uint32_t GetZipItem(HZIP hz, int32_t index, ZIPENTRY* ze);
// Writes entry index to target (a folder entry creates the folder). A relative target is resolved
// against the current folder at OpenZip time. Nothing partly written is left behind on failure.
uint32_t UnzipItem(HZIP hz, int32_t index, const wchar_t* target);
// True once walking the central directory to an entry failed: no later entry can be reached.
bool ZipWalkBroken(HZIP hz);
// Closes the archive and frees the handle (null is ignored).
void CloseZip(HZIP hz);
// Creates base when given and missing, then every missing level of folder below it.
void EnsureZipFolder(const wchar_t* base, const wchar_t* folder);

// What one archive may unpack: at most this many entries, and data (by the sizes its entries
// declare, which is all minizip ever inflates) of at most kMaxUnpackedBytes and never more than
// the space left on the target's file system less kUnpackReserveBytes.
constexpr int32_t kMaxZipEntries = 100000;
constexpr uint64_t kMaxUnpackedBytes = 4ULL << 30;
constexpr uint64_t kUnpackReserveBytes = 64ULL << 20;

// Unpacks every entry into targetDir (created when missing); each entry lands inside targetDir
// whatever its stored name. True when the archive opened and every entry was extracted. A
// failing entry is logged and the next one follows; unpacking stops (false) on cancel, at an
// entry that cannot be reached, and before an entry that would pass the limits above; an
// archive of more than kMaxZipEntries entries is refused as a whole.
bool UnzipPackage(const wchar_t* zipPath, const wchar_t* targetDir, ICtrlCallBack* cancel = nullptr);
