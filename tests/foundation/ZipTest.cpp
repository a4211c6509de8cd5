// The zip reader over archives built in the test: hostile names stay inside the target folder,
// folders, attributes and times, damaged and encrypted entries, and the handle operations.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "foundation/ZipEntryName.h"
#include "foundation/ZipReader.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipBuilder.h"

namespace fs = std::filesystem;
using testsupport::BuildZip;
using testsupport::Entry;
using testsupport::TempDir;
using testsupport::ZipFixtureEntry;

namespace {

// Every regular file below root, as paths relative to root.
std::vector<std::string> FilesBelow(const fs::path& root) {
  std::vector<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(ZipEntryName, CleanUpTable) {
  struct Case {
    std::wstring stored, cleaned;
  };
  const Case cases[] = {
      {L"plain.txt", L"plain.txt"},
      {L"a/b/c.txt", L"a/b/c.txt"},
      {L"../x", L"x"},
      {L"a/../../x", L"x"},
      {L"/abs/x", L"abs/x"},
      {L"//x", L"x"},
      {L"C:x", L"x"},
      {L"C:\\win\\x", L"win/x"},
      {L"..\\x", L"x"},
      {L"a\\..\\..\\y", L"y"},
      {L"a/..\\b/../c", L"c"},
      {L"./ok/./z", L"ok/z"},
      {L"..", L""},
      {L"a/b/..", L""},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanZipEntryName(c.stored), c.cleaned) << c.stored.size();
  EXPECT_FALSE(ZipEntryTarget(L"/t", L"").has_value());
  EXPECT_FALSE(ZipEntryTarget(L"/t", L"a/b\x01").has_value());
  EXPECT_EQ(ZipEntryTarget(L"/t", L"a/b").value(), L"/t/a/b");
}

TEST(ZipReader, HostileNamesLandInsideTarget) {
  TempDir dir;
  const std::vector<ZipFixtureEntry> entries = {
      Entry("../up1.txt", "1"),
      Entry("a/../../up2.txt", "2"),
      Entry("/abs/up3.txt", "3"),
      Entry("C:up4.txt", "4"),
      Entry("..\\up5.txt", "5"),
      Entry("deep/er/six.txt", "6"),
  };
  ASSERT_TRUE(BuildZip((dir / "evil.zip").string(), entries));
  ASSERT_TRUE(UnzipPackage(dir.Wide("evil.zip").c_str(), dir.Wide("out/inner").c_str()));
  const std::vector<std::string> want = {"abs/up3.txt", "deep/er/six.txt", "up1.txt",
                                         "up2.txt",     "up4.txt",         "up5.txt"};
  EXPECT_EQ(FilesBelow(dir / "out/inner"), want);
  // Nothing was written beside or above the target folder.
  EXPECT_EQ(FilesBelow(dir / "out").size(), want.size());
  EXPECT_EQ(testsupport::ReadFile(dir / "out/inner/deep/er/six.txt"), "6");
}

TEST(ZipReader, EntriesWithNothingLeftOrBadNamesFailAlone) {
  TempDir dir;
  ASSERT_TRUE(BuildZip((dir / "z.zip").string(), {Entry("..", "x"),
                                                   Entry("bad\x01name", "y"),
                                                   Entry("good.txt", "z")}));
  EXPECT_FALSE(UnzipPackage(dir.Wide("z.zip").c_str(), dir.Wide("out").c_str()));
  EXPECT_EQ(FilesBelow(dir / "out"), std::vector<std::string>{"good.txt"});
}

TEST(ZipReader, FoldersAttributesAndTimes) {
  TempDir dir;
  const uint32_t unixReadOnly = (0100444u << 16);
  const uint32_t unixDir = (040755u << 16);
  ASSERT_TRUE(BuildZip((dir / "a.zip").string(),
                       {Entry("empty/", "", [&](auto& e) { e.external = unixDir; e.madeBy = 0x031E; }),
                        Entry("ro.txt", "r", [&](auto& e) { e.external = unixReadOnly; e.madeBy = 0x031E; }),
                        Entry("hidden.txt", "h", [](auto& e) { e.external = 0x02; e.madeBy = 0x0014; }),
                        Entry("stamped.txt", "s", [](auto& e) { e.localExtra = testsupport::ExtendedTimestamp(1700000000); })}));
  HZIP hz = OpenZip(dir.Wide("a.zip").c_str());
  ASSERT_NE(hz, nullptr);
  ZIPENTRY ze;
  ASSERT_EQ(GetZipItem(hz, -1, &ze), ZR_OK);
  EXPECT_EQ(ze.index, 4);
  ASSERT_EQ(GetZipItem(hz, 0, &ze), ZR_OK);
  EXPECT_TRUE(ze.attr & ZIP_ATTR_DIRECTORY);
  ASSERT_EQ(GetZipItem(hz, 1, &ze), ZR_OK);
  EXPECT_EQ(ze.attr, ZIP_ATTR_READONLY | ZIP_ATTR_ARCHIVE);
  ASSERT_EQ(GetZipItem(hz, 2, &ze), ZR_OK);
  EXPECT_TRUE(ze.attr & ZIP_ATTR_HIDDEN);
  ASSERT_EQ(GetZipItem(hz, 3, &ze), ZR_OK);
  EXPECT_EQ(ze.mtime, 1700000000ULL * 10000000ULL + 116444736000000000ULL);
  EXPECT_EQ(GetZipItem(hz, 4, &ze), ZR_ARGS);
  EXPECT_EQ(GetZipItem(hz, -2, &ze), ZR_ARGS);
  CloseZip(hz);

  ASSERT_TRUE(UnzipPackage(dir.Wide("a.zip").c_str(), dir.Wide("out").c_str()));
  EXPECT_TRUE(fs::is_directory(dir / "out/empty"));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "out/ro.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u) << "read-only entry lost its write bits";
  ASSERT_EQ(::stat((dir / "out/stamped.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1700000000);
  // Without an extended timestamp the DOS time counts, read as local time.
  ASSERT_EQ(::stat((dir / "out/hidden.txt").c_str(), &st), 0);
  std::tm local{};
  time_t mt = st.st_mtime;
  localtime_r(&mt, &local);
  EXPECT_EQ(local.tm_year + 1900, 2025);
  EXPECT_EQ(local.tm_hour, 12);
  // Extracting again over the read-only file works (the old file is replaced, not opened).
  EXPECT_TRUE(UnzipPackage(dir.Wide("a.zip").c_str(), dir.Wide("out").c_str()));
}

TEST(ZipReader, DamagedEntryFailsAloneAndLeavesNothing) {
  TempDir dir;
  const std::string payload(4096, 'Q');
  ASSERT_TRUE(BuildZip((dir / "d.zip").string(), {Entry("one.txt", "first"),
                                                   Entry("two.bin", payload, [](auto& e) { e.method = 0; }),
                                                   Entry("three.txt", "third")}));
  // Flip one stored byte of entry two: only its CRC-32 can tell.
  std::string bytes = testsupport::ReadFile(dir / "d.zip");
  size_t at = bytes.find(payload);
  ASSERT_NE(at, std::string::npos);
  bytes[at + 100] = 'R';
  testsupport::WriteFile(dir / "d.zip", bytes);

  EXPECT_FALSE(UnzipPackage(dir.Wide("d.zip").c_str(), dir.Wide("out").c_str()));
  EXPECT_EQ(FilesBelow(dir / "out"), (std::vector<std::string>{"one.txt", "three.txt"}));

  HZIP hz = OpenZip(dir.Wide("d.zip").c_str());
  ASSERT_NE(hz, nullptr);
  EXPECT_EQ(UnzipItem(hz, 1, dir.Wide("two.bin").c_str()), ZR_FLATE);
  EXPECT_FALSE(fs::exists(dir / "two.bin"));
  EXPECT_EQ(UnzipItem(hz, 0, dir.Wide("one.txt").c_str()), ZR_OK);  // walking back restarts
  CloseZip(hz);
}

TEST(ZipReader, EncryptedEntryAndNonZip) {
  TempDir dir;
  ASSERT_TRUE(BuildZip((dir / "p.zip").string(),
                       {Entry("secret.txt", "s", [](auto& e) { e.password = "pw"; }),
                        Entry("open.txt", "o")}));
  HZIP hz = OpenZip(dir.Wide("p.zip").c_str());
  ASSERT_NE(hz, nullptr);
  EXPECT_EQ(UnzipItem(hz, 0, dir.Wide("secret.txt").c_str()), ZR_PASSWORD);
  EXPECT_FALSE(fs::exists(dir / "secret.txt"));
  EXPECT_EQ(UnzipItem(hz, 1, dir.Wide("open.txt").c_str()), ZR_OK);
  CloseZip(hz);

  testsupport::WriteFile(dir / "text.zip", "this is not an archive");
  EXPECT_EQ(OpenZip(dir.Wide("text.zip").c_str()), nullptr);
  EXPECT_FALSE(UnzipPackage(dir.Wide("text.zip").c_str(), dir.Wide("out").c_str()));
  EXPECT_FALSE(UnzipPackage(dir.Wide("missing.zip").c_str(), dir.Wide("out").c_str()));
}
