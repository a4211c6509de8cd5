// The skin archive read from memory through minizip with memory-backed file functions.
#include "toolkit/ResourceZip.h"

#include <minizip/unzip.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Text.h"
#include "toolkit/Log.h"

namespace toolkit {
namespace {

// These limits apply to uncompressed sizes as the zip directory reports them: 64 MiB per entry and
// 256 MiB for the whole archive.
constexpr uLong kMaxEntrySize = 64u * 1024u * 1024u;
constexpr unsigned long long kMaxTotalSize = 256ull * 1024u * 1024u;

// Each minizip open gets its own read cursor over the shared archive bytes; MemClose deletes it.
struct MemoryFile {
  const std::string* bytes = nullptr;
  uLong pos = 0;
};

voidpf ZCALLBACK MemOpen(voidpf opaque, const char*, int) {
  return new MemoryFile{static_cast<const std::string*>(opaque), 0};
}
// The read is clamped to the bytes left, so it returns a short count near the end and 0 at the
// end. For example, with 100 bytes, pos 90 and a request for 20, it copies 10.
uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
  auto* f = static_cast<MemoryFile*>(stream);
  uLong left = static_cast<uLong>(f->bytes->size()) - f->pos;
  uLong n = size < left ? size : left;
  std::memcpy(buf, f->bytes->data() + f->pos, n);
  f->pos += n;
  return n;
}
// The archive is read-only: every write reports zero bytes written.
uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }
long ZCALLBACK MemTell(voidpf, voidpf stream) { return static_cast<long>(static_cast<MemoryFile*>(stream)->pos); }
// The new position is the base plus an unsigned offset, so seeks only go forward from the base. A
// target past the end returns -1 and leaves pos unchanged; SEEK_END with offset 0 puts pos at the
// size.
long ZCALLBACK MemSeek(voidpf, voidpf stream, uLong offset, int origin) {
  auto* f = static_cast<MemoryFile*>(stream);
  uLong size = static_cast<uLong>(f->bytes->size());
  uLong base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? f->pos : size;
  if (base + offset > size) return -1;
  f->pos = base + offset;
  return 0;
}
int ZCALLBACK MemClose(voidpf, voidpf stream) {
  delete static_cast<MemoryFile*>(stream);
  return 0;
}
int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

// The raw bytes are held only while Open indexes them; every entry is decompressed into the map up
// front, so Read never calls minizip.
struct Archive {
  std::mutex mutex;
  std::string bytes;
  std::map<std::wstring, std::string> entries;  // name -> content
  bool open = false;
};

Archive& TheArchive() {
  static Archive* a = new Archive();  // never destroyed: windows may read during teardown
  return *a;
}

// Success needs the open to succeed, the close to succeed and the full byte count to be read. A
// zero-size entry skips the read and counts 0.
bool ReadCurrent(unzFile zip, uLong size, std::string& out) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  out.resize(size);
  int n = size ? unzReadCurrentFile(zip, out.data(), static_cast<unsigned>(size)) : 0;
  bool ok = unzCloseCurrentFile(zip) == UNZ_OK && n == static_cast<int>(size);
  return ok;
}

// An entry that fails the checks or cannot be read is logged and skipped without failing the
// archive; only an error while walking the directory returns false.
bool IndexEntries(unzFile zip, std::map<std::wstring, std::string>& entries) {
  unsigned long long total = 0;
  int rc = unzGoToFirstFile(zip);
  // The guard caps the walk at 100000 entries. Hitting the cap leaves rc at UNZ_OK, which still
  // counts as success.
  for (int guard = 0; rc == UNZ_OK && guard < 100000; ++guard, rc = unzGoToNextFile(zip)) {
    unz_file_info info{};
    char name[512] = {};
    // One byte of the buffer is held back so the name stays zero-terminated; longer names are cut
    // short.
    if (unzGetCurrentFileInfo(zip, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    std::wstring wname = platform::Utf8ToWide(name);
    if (!wname.empty() && wname.back() == L'/') continue;  // folder entry
    // A skipped entry adds nothing to the total, so a smaller entry after a too-large one can
    // still fit under the limit.
    if (!IsSafeEntryName(wname) || info.uncompressed_size > kMaxEntrySize ||
        total + info.uncompressed_size > kMaxTotalSize) {
      Log(ToolkitLogLevel::Warning, L"skin archive: entry skipped (unsafe name or too large): " + wname);
      continue;
    }
    total += info.uncompressed_size;
    std::string content;
    // The size was already added to the total above, so an unreadable entry still uses up part of
    // the budget.
    if (!ReadCurrent(zip, info.uncompressed_size, content)) {
      Log(ToolkitLogLevel::Error, L"skin archive: cannot read entry " + wname);
      continue;
    }
    entries[wname] = std::move(content);
  }
  return rc == UNZ_END_OF_LIST_OF_FILE || rc == UNZ_OK;
}

}  // namespace

// A trailing "/" or a doubled "/" yields an empty segment and is rejected. For example,
// "skins/main.xml" gives the segments "skins" and "main.xml" and passes, while "a/../b" fails on
// "..".
bool IsSafeEntryName(const std::wstring& name) {
  if (name.empty() || name.front() == L'/') return false;
  for (wchar_t c : name) {
    if (c < 0x20 || c == L'\\' || c == 0x7F) return false;
  }
  size_t start = 0;
  // The condition uses <= so the last segment, even an empty one after a final "/", is checked as
  // well.
  while (start <= name.size()) {
    size_t end = name.find(L'/', start);
    if (end == std::wstring::npos) end = name.size();
    std::wstring_view part(name.data() + start, end - start);
    if (part.empty() || part == L"." || part == L"..") return false;
    start = end + 1;
  }
  return true;
}

// The old entries are dropped first, so a failed Open leaves the archive closed and empty.
bool ResourceZip::Open(const void* data, size_t size) {
  Archive& a = TheArchive();
  std::lock_guard<std::mutex> lock(a.mutex);
  a.entries.clear();
  a.open = false;
  if (!data || size == 0) {
    Log(ToolkitLogLevel::Error, L"skin archive: empty");
    return false;
  }
  // The bytes are copied into the archive because minizip reads them through MemRead while
  // indexing; the opaque pointer in funcs is this copy.
  a.bytes.assign(static_cast<const char*>(data), size);
  zlib_filefunc_def funcs{MemOpen, MemRead, MemWrite, MemTell, MemSeek, MemClose, MemError, &a.bytes};
  // The name is passed only to MemOpen, which ignores it.
  unzFile zip = unzOpen2("skin.zip", &funcs);
  if (!zip) {
    Log(ToolkitLogLevel::Error, L"skin archive: not a zip archive");
    return false;
  }
  bool ok = IndexEntries(zip, a.entries);
  unzClose(zip);
  // The raw copy is freed once every entry is in the map.
  a.bytes.clear();
  a.bytes.shrink_to_fit();
  if (!ok) Log(ToolkitLogLevel::Error, L"skin archive: damaged directory");
  a.open = ok;
  return ok;
}

bool ResourceZip::IsOpen() {
  Archive& a = TheArchive();
  std::lock_guard<std::mutex> lock(a.mutex);
  return a.open;
}

std::optional<std::string> ResourceZip::Read(const std::wstring& name) {
  Archive& a = TheArchive();
  std::lock_guard<std::mutex> lock(a.mutex);
  auto it = a.entries.find(name);
  if (it == a.entries.end()) {
    // When no exact match exists, a linear case-insensitive scan returns the first match in the
    // map's sorted order.
    for (auto e = a.entries.begin(); e != a.entries.end(); ++e) {
      if (platform::EqualsNoCase(e->first, name)) return e->second;
    }
    Log(ToolkitLogLevel::Error, L"skin archive: no entry " + name);
    return std::nullopt;
  }
  return it->second;
}

// The raw bytes are already released by Open, so clearing the entries drops everything the archive
// holds.
void ResourceZip::Close() {
  Archive& a = TheArchive();
  std::lock_guard<std::mutex> lock(a.mutex);
  a.entries.clear();
  a.open = false;
}

}  // namespace toolkit
