// pread-based file functions for minizip (see ZipFileIo.h).
#include "foundation/ZipFileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kWindowSize = 65536;

// One buffered stretch of the file.
struct Window {
  uint64_t start = 0;
  size_t length = 0;
  uint64_t lastUse = 0;
  char bytes[kWindowSize];
};

struct ZipReadStream {
  int fd = -1;
  uint64_t size = 0;
  uint64_t position = 0;
  uint64_t uses = 0;
  int error = 0;
  Window windows[2];
};

// Reads up to `length` bytes at `offset`; false on a read error (errno kept), `got` short at the end.
bool ReadAt(int fd, char* to, size_t length, uint64_t offset, size_t* got) {
  *got = 0;
  while (*got < length) {
    const ssize_t n = ::pread(fd, to + *got, length - *got, static_cast<off_t>(offset + *got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return true;
}

// The window holding the stream's position, refilling the one used longest ago when none does;
// null at the end of the file or on a read error.
Window* WindowAt(ZipReadStream* s) {
  for (Window& w : s->windows) {
    if (s->position >= w.start && s->position < w.start + w.length) {
      w.lastUse = ++s->uses;
      return &w;
    }
  }
  if (s->position >= s->size) return nullptr;
  Window& w = s->windows[0].lastUse <= s->windows[1].lastUse ? s->windows[0] : s->windows[1];
  size_t got = 0;
  if (!ReadAt(s->fd, w.bytes, kWindowSize, s->position, &got)) {
    s->error = errno;
    w.length = 0;
    return nullptr;
  }
  w.start = s->position;
  w.length = got;
  w.lastUse = ++s->uses;
  return got > 0 ? &w : nullptr;
}

voidpf ZCALLBACK OpenFile(voidpf, const void* filename, int mode) {
  if (filename == nullptr || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  const int fd = ::open(static_cast<const char*>(filename), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  auto* s = new ZipReadStream;
  s->fd = fd;
  s->size = static_cast<uint64_t>(st.st_size);
  return s;
}

uLong ZCALLBACK ReadFile(voidpf, voidpf stream, void* buf, uLong size) {
  auto* s = static_cast<ZipReadStream*>(stream);
  char* out = static_cast<char*>(buf);
  uLong done = 0;
  while (done < size) {
    const size_t want = static_cast<size_t>(size - done);
    if (want >= kWindowSize) {  // a large read goes straight to the caller
      size_t got = 0;
      if (!ReadAt(s->fd, out + done, want, s->position, &got)) s->error = errno;
      done += static_cast<uLong>(got);
      s->position += got;
      break;
    }
    Window* w = WindowAt(s);
    if (w == nullptr) break;
    const size_t offset = static_cast<size_t>(s->position - w->start);
    const size_t n = std::min(w->length - offset, want);
    std::memcpy(out + done, w->bytes + offset, n);
    done += static_cast<uLong>(n);
    s->position += n;
  }
  return done;
}

uLong ZCALLBACK WriteFile(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellFile(voidpf, voidpf stream) { return static_cast<ZipReadStream*>(stream)->position; }

long ZCALLBACK SeekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<ZipReadStream*>(stream);
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = s->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = s->size; break;
    default: return -1;
  }
  if (offset > UINT64_MAX - base) return -1;
  s->position = base + offset;
  return 0;
}

int ZCALLBACK CloseFile(voidpf, voidpf stream) {
  auto* s = static_cast<ZipReadStream*>(stream);
  const int rc = ::close(s->fd);
  delete s;
  return rc;
}

int ZCALLBACK ErrorOf(voidpf, voidpf stream) { return static_cast<ZipReadStream*>(stream)->error; }

}  // namespace

void FillZipReadFunctions(zlib_filefunc64_def* def) {
  def->zopen64_file = OpenFile;
  def->zread_file = ReadFile;
  def->zwrite_file = WriteFile;
  def->ztell64_file = TellFile;
  def->zseek64_file = SeekFile;
  def->zclose_file = CloseFile;
  def->zerror_file = ErrorOf;
  def->opaque = nullptr;
}
