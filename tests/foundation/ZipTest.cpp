// The zip reader over archives built in the test: hostile names stay inside the target folder,
// private folders, attributes and times, damaged and encrypted entries, and the handle operations.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "foundation/Logger.h"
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
  // Sorted so comparisons do not depend on directory iteration order.
  std::sort(out.begin(), out.end());
  return out;
}

void PutLe(std::string& bytes, size_t at, uint64_t value, int width) {
  // Overwrites width bytes at at, low byte first, without growing the string: 60000 (0xEA60) with
  // width 2 writes 0x60 then 0xEA.
  for (int i = 0; i < width; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Offset of the n-th (0 = first) occurrence of a header signature ("PK\1\2" central, "PK\3\4"
// local, "PK\5\6" end record).
size_t Header(const std::string& bytes, const char* signature, int n) {
  size_t at = bytes.find(std::string(signature, 4));
  while (at != std::string::npos && n-- > 0) at = bytes.find(std::string(signature, 4), at + 1);
  return at;
}

// Counts the lines of the log (UTF-16LE with BOM) that contain `text`.
int LogLinesWith(const TempDir& dir, const std::wstring& text) {
  Logger::ResetForTesting();
  const std::string raw = testsupport::ReadFile(dir / "OfflineUpdTool.log");
  // The first two bytes are the byte-order mark; a file shorter than that counts as an empty log.
  const std::wstring log = raw.size() >= 2 ? platform::Utf16LeToWide(raw.substr(2)) : L"";
  int n = 0;
  // This counts occurrences, so a line holding the text twice counts twice.
  for (size_t at = log.find(text); at != std::wstring::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

// A temporary folder that also holds the log of the code under test.
class ZipLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The code under test writes OfflineUpdTool.log into this folder, where LogLinesWith reads it.
    dir_.PointExecutableHere("OfflineUpdTool");
    Logger::ResetForTesting();
  }
  void TearDown() override {
    Logger::ResetForTesting();
    platform::SetModuleFileNameForTesting(L"");
  }
  TempDir dir_;
};

class CountingCancel : public ICtrlCallBack {
 public:
  explicit CountingCancel(int allowed) : allowed_(allowed) {}
  // Post-decrement: with allowed 1, the first call sees 1 and returns false, the second sees 0 and
  // returns true.
  bool IsCancel() override { return allowed_-- <= 0; }

 private:
  int allowed_;
};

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
  // Both slash kinds separate parts; ".." drops the part before it, or itself at the top; "."
  // parts, leading slashes and a drive prefix such as "C:" are dropped; the result may be empty.
  for (const auto& c : cases) EXPECT_EQ(CleanZipEntryName(c.stored), c.cleaned) << c.stored.size();
  // An empty cleaned name, or one with a control character, gives no target; otherwise the name is
  // joined below the folder with '/'.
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
  // Each name lands where CleanZipEntryName puts it, so "/abs/up3.txt" keeps its abs folder.
  const std::vector<std::string> want = {"abs/up3.txt", "deep/er/six.txt", "up1.txt",
                                         "up2.txt",     "up4.txt",         "up5.txt"};
  EXPECT_EQ(FilesBelow(dir / "out/inner"), want);
  // Nothing was written beside or above the target folder.
  EXPECT_EQ(FilesBelow(dir / "out").size(), want.size());
  EXPECT_EQ(testsupport::ReadFile(dir / "out/inner/deep/er/six.txt"), "6");
}

// Every folder the unpacking makes (the target, folder entries, the folders of file entries) is
// private, whatever the process's umask lets through.
TEST(ZipReader, FoldersAreCreatedPrivate) {
  TempDir dir;
  ASSERT_TRUE(BuildZip((dir / "z.zip").string(),
                       {Entry("empty/", "", [](auto& e) { e.external = (040755u << 16); e.madeBy = 0x031E; }),
                        Entry("deep/er/six.txt", "6"), Entry("top.txt", "t")}));
  // Under umask 022 a 0755 folder would keep its group and other bits, so 0700 shows the mode is
  // set explicitly; the umask is restored before the ASSERT so a failure cannot leave it changed.
  const mode_t previous = ::umask(022);
  const bool unpacked = UnzipPackage(dir.Wide("z.zip").c_str(), dir.Wide("out/inner").c_str());
  ::umask(previous);
  ASSERT_TRUE(unpacked);
  for (const char* folder : {"out", "out/inner", "out/inner/empty", "out/inner/deep", "out/inner/deep/er"}) {
    EXPECT_EQ(testsupport::FileMode(dir / folder), 0700u) << folder;
  }
  EXPECT_EQ(testsupport::ReadFile(dir / "out/inner/deep/er/six.txt"), "6");
}

TEST(ZipReader, EntriesWithNothingLeftOrBadNamesFailAlone) {
  TempDir dir;
  // ".." cleans to an empty name and the second name holds a control character; each fails on its
  // own while good.txt is still written and the whole call reports false.
  ASSERT_TRUE(BuildZip((dir / "z.zip").string(), {Entry("..", "x"),
                                                   Entry("bad\x01name", "y"),
                                                   Entry("good.txt", "z")}));
  EXPECT_FALSE(UnzipPackage(dir.Wide("z.zip").c_str(), dir.Wide("out").c_str()));
  EXPECT_EQ(FilesBelow(dir / "out"), std::vector<std::string>{"good.txt"});
}

TEST(ZipReader, FoldersAttributesAndTimes) {
  TempDir dir;
  // 0100444 is a regular file readable by all and writable by none.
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
  // Index -1 asks for the whole archive; its index field holds the entry count, 4 here.
  ASSERT_EQ(GetZipItem(hz, -1, &ze), ZR_OK);
  EXPECT_EQ(ze.index, 4);
  ASSERT_EQ(GetZipItem(hz, 0, &ze), ZR_OK);
  EXPECT_TRUE(ze.attr & ZIP_ATTR_DIRECTORY);
  ASSERT_EQ(GetZipItem(hz, 1, &ze), ZR_OK);
  // A Unix mode without write bits maps to read-only plus archive.
  EXPECT_EQ(ze.attr, ZIP_ATTR_READONLY | ZIP_ATTR_ARCHIVE);
  ASSERT_EQ(GetZipItem(hz, 2, &ze), ZR_OK);
  EXPECT_TRUE(ze.attr & ZIP_ATTR_HIDDEN);
  ASSERT_EQ(GetZipItem(hz, 3, &ze), ZR_OK);
  // mtime counts 100-nanosecond ticks since 1601; 116444736000000000 is the tick count from 1601
  // to 1970, added to 1700000000 seconds times 10000000.
  EXPECT_EQ(ze.mtime, 1700000000ULL * 10000000ULL + 116444736000000000ULL);
  // Valid indexes run from 0 to count - 1, and -1 is the only negative one allowed.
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
  // The DOS time carries no zone, so it is read back through local time.
  localtime_r(&mt, &local);
  EXPECT_EQ(local.tm_year + 1900, 2025);
  EXPECT_EQ(local.tm_hour, 12);
  // Extracting again over the read-only file works (the old file is replaced, not opened).
  EXPECT_TRUE(UnzipPackage(dir.Wide("a.zip").c_str(), dir.Wide("out").c_str()));
}

TEST(ZipReader, DamagedEntryFailsAloneAndLeavesNothing) {
  TempDir dir;
  const std::string payload(4096, 'Q');
  // Method 0 stores the payload verbatim, so find() below locates it in the archive bytes.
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
  // One bad entry does not stop the others, and it leaves no file behind.
  EXPECT_EQ(FilesBelow(dir / "out"), (std::vector<std::string>{"one.txt", "three.txt"}));

  HZIP hz = OpenZip(dir.Wide("d.zip").c_str());
  ASSERT_NE(hz, nullptr);
  // The stored-data CRC mismatch is reported as ZR_FLATE, and the partial output is removed.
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
  // A password-protected entry is refused with ZR_PASSWORD, writes nothing, and leaves the handle
  // usable for the next entry.
  EXPECT_EQ(UnzipItem(hz, 0, dir.Wide("secret.txt").c_str()), ZR_PASSWORD);
  EXPECT_FALSE(fs::exists(dir / "secret.txt"));
  EXPECT_EQ(UnzipItem(hz, 1, dir.Wide("open.txt").c_str()), ZR_OK);
  CloseZip(hz);

  testsupport::WriteFile(dir / "text.zip", "this is not an archive");
  // A file without zip structure gives no handle; UnzipPackage fails for it and for a missing file
  // alike.
  EXPECT_EQ(OpenZip(dir.Wide("text.zip").c_str()), nullptr);
  EXPECT_FALSE(UnzipPackage(dir.Wide("text.zip").c_str(), dir.Wide("out").c_str()));
  EXPECT_FALSE(UnzipPackage(dir.Wide("missing.zip").c_str(), dir.Wide("out").c_str()));
}

TEST(ZipReader, ManyEntriesAndBigOnesReadInAnyOrder) {
  TempDir dir;
  std::vector<ZipFixtureEntry> entries;
  uint32_t x = 12345;
  auto bytes = [&](size_t n, bool text) {
    std::string out(n, '\0');
    for (char& c : out) {
      // A fixed seed makes every run build the same archive.
      x = x * 1103515245u + 12345u;
      // Text draws from seven letters so deflate has something to compress; binary takes the low 8
      // bits of x >> 16.
      c = text ? static_cast<char>('a' + (x >> 16) % 7) : static_cast<char>(x >> 16);
    }
    return out;
  };
  for (int i = 0; i < 150; ++i) {
    // Sizes fall in 0..39999 and depend on how far x has advanced; names spread over five folders,
    // and every third entry is stored (method 0) while the rest are deflated (8).
    entries.push_back(Entry("d" + std::to_string(i % 5) + "/f" + std::to_string(i), bytes((x >> 8) % 40000, i % 2),
                            [&](auto& e) { e.method = i % 3 == 0 ? 0 : 8; }));
  }
  entries.push_back(Entry("big-stored.bin", bytes(300000, false), [](auto& e) { e.method = 0; }));
  entries.push_back(Entry("big-deflated.txt", bytes(700000, true)));
  ASSERT_TRUE(BuildZip((dir / "m.zip").string(), entries));
  ASSERT_TRUE(UnzipPackage(dir.Wide("m.zip").c_str(), dir.Wide("out").c_str()));
  // Archive order equals vector order, and each name is a path relative to out.
  for (const auto& e : entries) ASSERT_EQ(testsupport::ReadFile(dir / "out" / e.name), e.data) << e.name;
  // No partial file named with ".part" is left after unpacking.
  EXPECT_FALSE(fs::exists(dir / "out/big-stored.bin.part"));

  HZIP hz = OpenZip(dir.Wide("m.zip").c_str());
  ASSERT_NE(hz, nullptr);
  ZIPENTRY ze;
  // Indexes jump back and forth and repeat 7; 150 and 151 are the two big entries, so entries[i]
  // is the matching fixture.
  for (int32_t i : {151, 7, 150, 0, 149, 7}) {
    ASSERT_EQ(GetZipItem(hz, i, &ze), ZR_OK);
    const auto& e = entries[static_cast<size_t>(i)];
    EXPECT_EQ(platform::WideToUtf8(ze.name), e.name);
    EXPECT_EQ(ze.uncompressedSize, static_cast<int64_t>(e.data.size()));
    ASSERT_EQ(UnzipItem(hz, i, dir.Wide("one").c_str()), ZR_OK);
    EXPECT_EQ(testsupport::ReadFile(dir / "one"), e.data) << e.name;
  }
  // An extraction without the record read first, and a record read twice, give the same.
  ASSERT_EQ(UnzipItem(hz, 12, dir.Wide("one").c_str()), ZR_OK);
  EXPECT_EQ(testsupport::ReadFile(dir / "one"), entries[12].data);
  ASSERT_EQ(GetZipItem(hz, 13, &ze), ZR_OK);
  ASSERT_EQ(GetZipItem(hz, 13, &ze), ZR_OK);
  ASSERT_EQ(UnzipItem(hz, 13, dir.Wide("one").c_str()), ZR_OK);
  EXPECT_EQ(testsupport::ReadFile(dir / "one"), entries[13].data);
  CloseZip(hz);
}

// Archives that must not keep the unpacking busy or fill the disk: each stops early, with few
// log lines and nothing written beyond what came before the stop.
TEST_F(ZipLogTest, HostileArchivesStopEarly) {
  // Stored entries keep the archive small and its header offsets simple to patch.
  const std::vector<ZipFixtureEntry> three = {Entry("a.txt", "aaaa", [](auto& e) { e.method = 0; }),
                                              Entry("b.txt", "bbbb", [](auto& e) { e.method = 0; }),
                                              Entry("c.txt", "cccc", [](auto& e) { e.method = 0; })};
  ASSERT_TRUE(BuildZip((dir_ / "base.zip").string(), three));
  const std::string base = testsupport::ReadFile(dir_ / "base.zip");
  // Offset of the end-of-central-directory record, whose fields are patched below.
  const size_t end = Header(base, "PK\5\6", 0);
  ASSERT_NE(end, std::string::npos);
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> extracted;
    std::wstring logged;
  };
  std::vector<Case> cases;
  // The end record claims far more entries than the file can hold.
  std::string many = base;
  // In the end record, offset 8 holds this disk's entry count and offset 10 the total entry count.
  PutLe(many, end + 8, 60000, 2);
  PutLe(many, end + 10, 60000, 2);
  cases.push_back({"many", many, {}, L"open zip file["});
  // It claims 40 entries, which a long comment makes room for; the central directory ends after 3.
  std::string shortDir = base;
  PutLe(shortDir, end + 8, 40, 2);
  PutLe(shortDir, end + 10, 40, 2);
  // Offset 20 is the comment length; 2000 spaces are appended so the record matches the file's new
  // size.
  PutLe(shortDir, end + 20, 2000, 2);
  shortDir += std::string(2000, ' ');
  cases.push_back({"short", shortDir, {"a.txt", "b.txt", "c.txt"}, L"entry 3 cannot be found"});
  // Entries that declare more data than one archive may unpack.
  std::string huge = base;
  for (int k = 0; k < 3; ++k) {
    // Offset 22 of a local header and offset 24 of a central header hold the uncompressed size;
    // three entries of 0xF0000000 bytes declare about 11 GiB in all.
    PutLe(huge, Header(huge, "PK\3\4", k) + 22, 0xF0000000u, 4);
    PutLe(huge, Header(huge, "PK\1\2", k) + 24, 0xF0000000u, 4);
  }
  cases.push_back({"huge", huge, {}, L"left to unpack; unpacking stops"});
  for (const Case& c : cases) {
    const std::string name = std::string(c.name) + ".zip";
    testsupport::WriteFile(dir_ / name, c.bytes);
    const fs::path out = dir_ / (std::string(c.name) + "-out");
    EXPECT_FALSE(UnzipPackage(dir_.Wide(name).c_str(), platform::Utf8ToWide(out.string()).c_str())) << c.name;
    std::vector<std::string> files = FilesBelow(out);
    if (std::string(c.name) == "huge" && !files.empty()) files.erase(files.begin());  // a.txt may fit
    EXPECT_EQ(files, c.extracted) << c.name;
    // The log accumulates across cases, but each case's own message must appear exactly once.
    EXPECT_EQ(LogLinesWith(dir_, c.logged), 1) << c.name;
  }
  // Across all three archives, the per-file line appears at most once.
  EXPECT_LE(LogLinesWith(dir_, L"unzip file:"), 1);
}

TEST_F(ZipLogTest, CancelStopsBetweenEntries) {
  ASSERT_TRUE(BuildZip((dir_ / "c.zip").string(), {Entry("1.txt", "1"), Entry("2.txt", "2"), Entry("3.txt", "3")}));
  CountingCancel afterOne(1);
  // Only the first entry is written before the cancel takes effect.
  EXPECT_FALSE(UnzipPackage(dir_.Wide("c.zip").c_str(), dir_.Wide("out").c_str(), &afterOne));
  EXPECT_EQ(FilesBelow(dir_ / "out"), std::vector<std::string>{"1.txt"});
  CountingCancel never(100);
  // Unpacking again into the same folder with a cancel that stays false completes and gives all
  // three files.
  EXPECT_TRUE(UnzipPackage(dir_.Wide("c.zip").c_str(), dir_.Wide("out").c_str(), &never));
  EXPECT_EQ(FilesBelow(dir_ / "out").size(), 3u);
}

TEST_F(ZipLogTest, FailedEntryIsLoggedUnderItsOwnPlace) {
  ASSERT_TRUE(BuildZip((dir_ / "l.zip").string(), {Entry("one.txt", "first"), Entry("two.txt", "second"),
                                                    Entry("three.txt", "third")}));
  std::string bytes = testsupport::ReadFile(dir_ / "l.zip");
  // Header finds the second local header; changing byte 3 of its signature "PK\3\4" leaves the
  // central directory intact.
  bytes[Header(bytes, "PK\3\4", 1) + 3] = 'X';  // entry two's local header no longer matches
  testsupport::WriteFile(dir_ / "l.zip", bytes);
  EXPECT_FALSE(UnzipPackage(dir_.Wide("l.zip").c_str(), dir_.Wide("out").c_str()));
  EXPECT_EQ(FilesBelow(dir_ / "out"), (std::vector<std::string>{"one.txt", "three.txt"}));
  EXPECT_EQ(LogLinesWith(dir_, L"unzip file:"), 1);
  // The failure names the entry by its index and carries error code 1792.
  EXPECT_EQ(LogLinesWith(dir_, L"out/<entry 1> error,error code[1792]"), 1);
  EXPECT_EQ(LogLinesWith(dir_, L"one.txt"), 0) << "the failure names the entry before it";
}
