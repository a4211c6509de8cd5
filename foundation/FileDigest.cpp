// File digests: MD5 and the block-wise file hash, read sequentially with large reads.
#include "foundation/FileDigest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/Logger.h"
#include "foundation/Sha1.h"
#include "platform/Text.h"

namespace {

constexpr size_t kMd5ReadSize = 256 * 1024;  // cancel is asked once per read

// An open file descriptor closed on scope exit.
class ReadFile {
 public:
  // A null or empty path leaves the descriptor at -1, so IsOpen is false and both digests give the
  // empty text.
  explicit ReadFile(const wchar_t* path) {
    if (path == nullptr || *path == L'\0') return;
    fd_ = ::open(platform::WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {  // a folder is no file
      ::close(fd_);
      fd_ = -1;
    }
    // Only advice to the kernel that the whole file (length 0 means to its end) is read front to
    // back; its result is not needed.
    if (fd_ >= 0) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  ~ReadFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  // Reads up to size bytes, retrying short reads until the end of the file. -1 on a read error.
  ssize_t ReadFull(uint8_t* buffer, size_t size) {
    size_t got = 0;
    while (got < size) {
      ssize_t n = ::read(fd_, buffer + got, size - got);
      // A read interrupted by a signal is retried; any other error ends with -1 and errno still
      // set for the caller's log line.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      // End of file: fewer bytes than asked means the file is used up, and 0 means nothing was
      // left.
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
  }

 private:
  int fd_ = -1;
};

bool Cancelled(ICtrlCallBack* cancel) { return cancel != nullptr && cancel->IsCancel(); }

bool EqualsNoCaseAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts to unsigned char keep std::tolower defined for bytes above 0x7F; only ASCII
    // letters are folded, so hex digests in either case match.
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

}  // namespace

std::string ComputeFileMd5(const wchar_t* path, ICtrlCallBack* cancel) {
  ReadFile file(path);
  if (!file.IsOpen()) return {};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // A context that cannot be made or set up for MD5 gives the empty text, the same as an
  // unreadable file.
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return {};
  std::vector<uint8_t> buffer(kMd5ReadSize);
  for (;;) {
    ssize_t n = file.ReadFull(buffer.data(), buffer.size());
    if (n < 0) {
      Logger::Write(LogLevel::Error, L"read file [%s] failed: %s", path, std::strerror(errno));
      return {};
    }
    if (n == 0) break;
    // Cancel is asked after each read and before its bytes are hashed, so noticing a cancel costs
    // at most one 256 KiB read.
    if (Cancelled(cancel)) return {};
    EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n));
  }
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &size);
  // An MD5 digest is 16 bytes, so the text is 32 hex characters.
  return ToHex(digest, size);
}

bool VerifyFileMd5(const wchar_t* path, const char* expected, ICtrlCallBack* cancel) {
  if (path == nullptr || expected == nullptr) return false;
  std::string actual = ComputeFileMd5(path, cancel);
  // Open failure, read error and cancel all give the empty text, so a cancelled check is also
  // logged here as a failed digest.
  if (actual.empty()) {
    Logger::Write(LogLevel::Error, L"获取文件[%s] md5失败", path);
    return false;
  }
  if (EqualsNoCaseAscii(actual, expected)) return true;
  Logger::Write(LogLevel::Error, L"check file [%s] md5 failed, file md5[%s] verify md5[%s]", path,
                actual, expected);
  return false;
}

uint32_t FileHashBlockSize(uint64_t fileSize) {
  // Up to 2 MiB the block is 16 KiB; from 4 GiB on it is 512 KiB.
  if (fileSize <= 2097152ULL) return 16384;
  if (fileSize >= 4294967296ULL) return 524288;
  // The historical rule, kept bit for bit: the size as a 32-bit float (rounded to nearest),
  // divided by 4096, square root in double, back to float, truncated; the highest set bit of
  // bits 12..0 picks the block size in KiB.
  const float size = static_cast<float>(fileSize);
  const float quarter = size * (1.0f / 4096.0f);
  const float root = static_cast<float>(std::sqrt(static_cast<double>(quarter)));
  // For 16 MiB: 16777216 / 4096 = 4096, root 64, highest bit 6, block 1024 << 6 = 64 KiB. For 5
  // MiB: 1280, root 35.78 cut to 35 (binary 100011), bit 5, block 32 KiB.
  const uint32_t b = static_cast<uint32_t>(root) & 0xFFFFu;
  for (int bit = 12; bit >= 0; --bit) {
    if (b & (1u << bit)) return 1024u << bit;
  }
  return 16384;
}

std::string ComputeFileHash(const wchar_t* path, ICtrlCallBack* cancel) {
  ReadFile file(path);
  if (!file.IsOpen()) return {};
  struct stat st {};
  if (::fstat(file.Fd(), &st) != 0) return {};
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const uint32_t block = FileHashBlockSize(size);
  // Ceiling division: 5 MiB in 32 KiB blocks gives 160 blocks and 3200 bytes of slots; an empty
  // file has no blocks and its hash is the SHA-1 of empty input.
  const uint64_t count = (size + block - 1) / block;
  // Each block's 20-byte SHA-1 goes into its own slot in file order; the result is one SHA-1 over
  // all slots together.
  std::vector<uint8_t> slots(count * 20, 0);
  std::vector<uint8_t> buffer(block);
  for (uint64_t i = 0; i < count; ++i) {
    ssize_t n = file.ReadFull(buffer.data(), buffer.size());
    if (n < 0) {
      Logger::Write(LogLevel::Error, L"read file [%s] failed: %s", path, std::strerror(errno));
      return {};
    }
    if (n == 0) break;  // the file became shorter than its size said: unfilled slots stay zero
    Sha1Digest(buffer.data(), static_cast<uint32_t>(n), &slots[i * 20]);
    // Cancel is asked after each block is hashed, so a cancel costs at most one block.
    if (Cancelled(cancel)) return {};
  }
  uint8_t digest[20];
  Sha1Context whole;
  whole.Update(slots.data(), slots.size());
  whole.Final(digest);
  return ToHex(digest, sizeof digest);
}

bool VerifyDownloadedFile(const DownloadRecord& record, ICtrlCallBack* cancel) {
  const wchar_t* path = record.localPath.c_str();
  // A recorded MD5 takes precedence; the file hash is used only when the MD5 is empty.
  if (!record.md5.empty()) return VerifyFileMd5(path, record.md5.c_str(), cancel);
  if (record.fileHash.empty()) {
    Logger::Write(LogLevel::Error, L"文件[%s]未找到校验信息，将不进行校验", path);
    // With no expected digest, the file passes and the Error line is the only trace.
    return true;
  }
  std::string actual = ComputeFileHash(path, cancel);
  if (actual.empty()) {
    Logger::Write(LogLevel::Error, L"获取文件[%s] hash 失败", path);
    return false;
  }
  if (EqualsNoCaseAscii(actual, record.fileHash)) return true;
  Logger::Write(LogLevel::Error, L"check file [%s] hash failed, file hash[%s] verify hash[%s]", path,
                actual, record.fileHash);
  return false;
}
