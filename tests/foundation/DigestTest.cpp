// File digests: the block-size rule, MD5 and file hash of real files, cancel, and the check of
// a downloaded file by its record.
#include <gtest/gtest.h>

#include "foundation/FileDigest.h"
#include "foundation/Sha1.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCallbacks.h"

using testsupport::CancelFlag;
using testsupport::PatternBytes;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

constexpr uint64_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;

std::string Sha1Hex(const std::string& data) {
  uint8_t out[20];
  Sha1Digest(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()), out);
  return ToHex(out, 20);
}

std::string Sha1Raw(const std::string& data) {
  uint8_t out[20];
  Sha1Digest(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()), out);
  return std::string(reinterpret_cast<char*>(out), 20);
}

// The file hash written out independently: SHA-1 over the concatenated per-block SHA-1s.
std::string ExpectedFileHash(const std::string& content, size_t block) {
  std::string slots;
  for (size_t pos = 0; pos < content.size(); pos += block) slots += Sha1Raw(content.substr(pos, block));
  return Sha1Hex(slots);
}

}  // namespace

TEST(FileHashBlockSize, BoundariesTable) {
  struct Case {
    uint64_t size;
    uint32_t block;
  };
  const Case cases[] = {
      {0, 16 * KiB},
      {2 * MiB, 16 * KiB},
      {2 * MiB + 1, 16 * KiB},
      {4 * MiB - 1, 16 * KiB},
      {4 * MiB, 32 * KiB},
      {16 * MiB - 1, 32 * KiB},
      {16 * MiB, 64 * KiB},
      {64 * MiB - 3, 64 * KiB},
      {64 * MiB - 2, 128 * KiB},
      {256 * MiB - 9, 128 * KiB},
      {256 * MiB - 8, 256 * KiB},
      {1 * GiB - 33, 256 * KiB},
      {1 * GiB - 32, 512 * KiB},
      {1 * GiB, 512 * KiB},
      {4 * GiB - 129, 512 * KiB},
      {4 * GiB - 128, 1024 * KiB},
      {4 * GiB - 1, 1024 * KiB},
      {4 * GiB, 512 * KiB},
      {100 * GiB, 512 * KiB},
  };
  for (const auto& c : cases) EXPECT_EQ(FileHashBlockSize(c.size), c.block) << "size " << c.size;
}

TEST(FileDigest, Md5OfFilesAcrossReadSizes) {
  TempDir dir;
  WriteFile(dir / "abc", "abc");
  WriteFile(dir / "empty", "");
  EXPECT_EQ(ComputeFileMd5(dir.Wide("abc").c_str(), nullptr), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(ComputeFileMd5(dir.Wide("empty").c_str(), nullptr), "d41d8cd98f00b204e9800998ecf8427e");
  // 1,000,000 'a' crosses every internal read size.
  WriteFile(dir / "million", std::string(1000000, 'a'));
  EXPECT_EQ(ComputeFileMd5(dir.Wide("million").c_str(), nullptr), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(FileDigest, FileHashMatchesIndependentComposition) {
  TempDir dir;
  struct Case {
    size_t size;
    size_t block;
  };
  const Case cases[] = {{0, 16 * KiB}, {10000, 16 * KiB}, {16 * KiB, 16 * KiB},
                        {3 * MiB + 7, 16 * KiB}, {4 * MiB + 1, 32 * KiB}};
  for (const auto& c : cases) {
    std::string content = PatternBytes(c.size, static_cast<uint32_t>(c.size));
    WriteFile(dir / "f", content);
    EXPECT_EQ(ComputeFileHash(dir.Wide("f").c_str(), nullptr), ExpectedFileHash(content, c.block))
        << "size " << c.size;
  }
  // The two simplest cases spelled out: one block is SHA-1 of SHA-1; no block is SHA-1 of "".
  std::string small = PatternBytes(10000);
  WriteFile(dir / "small", small);
  EXPECT_EQ(ComputeFileHash(dir.Wide("small").c_str(), nullptr), Sha1Hex(Sha1Raw(small)));
  WriteFile(dir / "empty", "");
  EXPECT_EQ(ComputeFileHash(dir.Wide("empty").c_str(), nullptr),
            "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(FileDigest, UnreadableOrCancelledGivesEmptyText) {
  TempDir dir;
  WriteFile(dir / "f", PatternBytes(3 * MiB));
  const std::wstring missing = dir.Wide("missing");
  EXPECT_EQ(ComputeFileMd5(missing.c_str(), nullptr), "");
  EXPECT_EQ(ComputeFileHash(missing.c_str(), nullptr), "");
  EXPECT_EQ(ComputeFileMd5(nullptr, nullptr), "");
  EXPECT_EQ(ComputeFileHash(L"", nullptr), "");
  EXPECT_EQ(ComputeFileHash(dir.Wide("").c_str(), nullptr), "");  // a folder is not a file

  CancelFlag cancelAtOnce(0);
  EXPECT_EQ(ComputeFileMd5(dir.Wide("f").c_str(), &cancelAtOnce), "");
  CancelFlag cancelLater(5);
  EXPECT_EQ(ComputeFileHash(dir.Wide("f").c_str(), &cancelLater), "");
  EXPECT_GE(cancelLater.Asked(), 6);
  CancelFlag never;
  EXPECT_EQ(ComputeFileMd5(dir.Wide("f").c_str(), &never).size(), 32u);
}

TEST(FileDigest, VerifyDownloadedFileByRecord) {
  TempDir dir;
  const std::string content = PatternBytes(50000);
  WriteFile(dir / "pkg.bin", content);
  const std::string md5 = ComputeFileMd5(dir.Wide("pkg.bin").c_str(), nullptr);
  const std::string hash = ExpectedFileHash(content, 16 * KiB);
  const std::string wrongMd5(32, 'a');
  const std::string wrongHash(40, 'b');
  auto upper = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  struct Case {
    std::string md5, hash;
    bool good;
    const char* what;
  };
  const Case cases[] = {
      {md5, "", true, "md5 matches"},
      {upper(md5), "", true, "uppercase expected md5 matches"},
      {wrongMd5, "", false, "md5 mismatch caught"},
      {"", hash, true, "file hash matches"},
      {"", upper(hash), true, "uppercase file hash matches"},
      {"", wrongHash, false, "file hash mismatch caught"},
      {md5, wrongHash, true, "md5 wins over a wrong file hash"},
      {wrongMd5, hash, false, "a wrong md5 is not rescued by a good file hash"},
      {"", "", true, "no digest passes"},
  };
  for (const auto& c : cases) {
    DownloadRecord record;
    record.localPath = dir.Wide("pkg.bin");
    record.md5 = c.md5;
    record.fileHash = c.hash;
    EXPECT_EQ(VerifyDownloadedFile(record, nullptr), c.good) << c.what;
  }
  DownloadRecord missing;
  missing.localPath = dir.Wide("missing.bin");
  missing.md5 = md5;
  EXPECT_FALSE(VerifyDownloadedFile(missing, nullptr));
  missing.md5.clear();
  missing.fileHash = hash;
  EXPECT_FALSE(VerifyDownloadedFile(missing, nullptr));

  DownloadRecord cancelled;
  cancelled.localPath = dir.Wide("pkg.bin");
  cancelled.md5 = md5;
  CancelFlag cancel(0);
  EXPECT_FALSE(VerifyDownloadedFile(cancelled, &cancel)) << "a cancelled check never passes";
}
