// WriteFileAtomic(With): content, mode, no temporary file left behind, failures reported; the
// names of temporaries and the removal of stale ones.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/Diag.h"
#include "platform/Text.h"
#include "platform/WriteAll.h"
#include "tests/support/TempDir.h"

using namespace testsupport;

namespace {
std::wstring g_lastDiag;
int g_lastLevel = -1;
void Capture(int level, const std::wstring& m) {
  g_lastLevel = level;
  g_lastDiag = m;
}
size_t CountEntries(const std::filesystem::path& dir) {
  size_t n = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++n;
  return n;
}
}  // namespace

TEST(AtomicFile, ReplacesWholeFileWithMode0600) {
  TempDir dir;
  WriteFile(dir / "a.json", "old");
  ::chmod((dir / "a.json").c_str(), 0644);
  ASSERT_TRUE(platform::WriteFileAtomic(dir.Wide("a.json"), "new content"));
  EXPECT_EQ(ReadFile(dir / "a.json"), "new content");
  EXPECT_EQ(FileMode(dir / "a.json"), 0600u);
  ASSERT_TRUE(platform::WriteFileAtomic(dir.Wide("b.json"), std::string("\0x", 2)));
  EXPECT_EQ(ReadFile(dir / "b.json"), std::string("\0x", 2));
  EXPECT_EQ(CountEntries(dir.Path()), 2u);  // no temporary file left
}

TEST(AtomicFile, FailureIsReportedAndLeavesNothing) {
  TempDir dir;
  platform::DiagSink old = platform::SetDiagSink(&Capture);
  EXPECT_FALSE(platform::WriteFileAtomic(dir.Wide("missing/a.json"), "x"));
  EXPECT_EQ(g_lastLevel, 0);
  EXPECT_NE(g_lastDiag.find(L"missing/a.json"), std::wstring::npos);
  // A folder in the way: the rename fails and the temporary file is removed.
  std::filesystem::create_directory(dir / "d");
  WriteFile(dir / "d/keep", "k");
  g_lastLevel = -1;
  EXPECT_FALSE(platform::WriteFileAtomic(dir.Wide("d"), "x"));
  EXPECT_EQ(g_lastLevel, 0);
  EXPECT_EQ(CountEntries(dir.Path()), 1u);
  EXPECT_EQ(ReadFile(dir / "d/keep"), "k");
  platform::SetDiagSink(old);
}

namespace {

// A process id that no longer runs: a child that has ended and been reaped.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

}  // namespace

TEST(AtomicFile, StreamedContentAndTemporaryNamedAfterTheWriter) {
  TempDir dir;
  std::vector<std::string> seen;
  ASSERT_TRUE(platform::WriteFileAtomicWith(dir.Wide("a.json"), [&](int fd) {
    for (auto& e : std::filesystem::directory_iterator(dir.Path())) seen.push_back(e.path().filename().string());
    return platform::WriteAll(fd, "part one, ") && platform::WriteAll(fd, "part two");
  }));
  EXPECT_EQ(ReadFile(dir / "a.json"), "part one, part two");
  ASSERT_EQ(seen.size(), 1u);
  const std::string prefix = ".a.json.tmp-" + std::to_string(getpid()) + "-";
  EXPECT_EQ(seen[0].compare(0, prefix.size(), prefix), 0) << seen[0];
  EXPECT_TRUE(platform::IsAtomicTemporaryName(platform::Utf8ToWide(seen[0])));
  EXPECT_EQ(CountEntries(dir.Path()), 1u);
}

// A fill that breaks off half way (a failed write; a crash before the rename is the same to a
// reader) leaves the old file as it was and no temporary file behind.
TEST(AtomicFile, BrokenFillKeepsTheOldFile) {
  TempDir dir;
  WriteFile(dir / "d.json", "old");
  platform::DiagSink old = platform::SetDiagSink(&Capture);
  EXPECT_FALSE(platform::WriteFileAtomicWith(dir.Wide("d.json"), [](int fd) {
    platform::WriteAll(fd, "half");
    return false;
  }));
  platform::SetDiagSink(old);
  EXPECT_EQ(ReadFile(dir / "d.json"), "old");
  EXPECT_EQ(CountEntries(dir.Path()), 1u);
}

TEST(AtomicFile, TemporaryNames) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L".Config.ini.tmp-123-aB3xYz", true},
      {L".Config.ini.tmp-aB3xYz", true},                      // earlier builds
      {L"experience_improved_data-0.json.tmp-aB3xYz", true},  // earlier builds
      {L"experience_improved_data-0.json", false},
      {L"Config.ini", false},
      {L".tmp-123-aB3xYz", false},
      {L"a.tmp-123-aB3xY", false},
      {L"a.tmp-12x-aB3xYz", false},
      {L"a.tmp-", false},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(platform::IsAtomicTemporaryName(name), expected) << platform::WideToUtf8(name);
}

TEST(AtomicFile, RemovesOnlyStaleTemporaries) {
  TempDir dir;
  const std::string ended = std::to_string(EndedProcess());
  const std::string own = std::to_string(getpid());
  const std::string live = std::to_string(getppid());
  const std::pair<std::string, bool> files[] = {
      {".Config.ini.tmp-" + ended + "-aaaaaa", false},
      {".Config.ini.tmp-bbbbbb", false},
      {"x.json.tmp-cccccc", false},
      {".Config.ini.tmp-" + own + "-dddddd", true},   // a write of this process in progress
      {".Config.ini.tmp-" + live + "-eeeeee", true},  // of a process that still runs
      {"Config.ini", true},
      {"notes.tmp", true},
  };
  for (const auto& [name, kept] : files) WriteFile(dir / name, "settings");
  std::filesystem::create_directory(dir / "sub");
  WriteFile(dir / "sub" / (".Config.ini.tmp-" + ended + "-ffffff"), "x");       // not in the folder itself
  std::filesystem::create_symlink(dir / "Config.ini", dir / (".Config.ini.tmp-" + ended + "-gggggg"));  // a link
  WriteFile(dir / (".Other.ini.tmp-" + ended + "-hhhhhh"), "x");

  EXPECT_EQ(platform::RemoveStaleTemporaries(dir.WidePath(), L"Config.ini"), 2u);
  EXPECT_TRUE(std::filesystem::exists(dir / "x.json.tmp-cccccc"));  // another file's
  EXPECT_TRUE(std::filesystem::exists(dir / (".Other.ini.tmp-" + ended + "-hhhhhh")));
  EXPECT_EQ(platform::RemoveStaleTemporaries(dir.WidePath() + L"/"), 2u);
  for (const auto& [name, kept] : files) EXPECT_EQ(std::filesystem::exists(dir / name), kept) << name;
  EXPECT_TRUE(std::filesystem::exists(dir / "sub" / (".Config.ini.tmp-" + ended + "-ffffff")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / (".Config.ini.tmp-" + ended + "-gggggg")));
  EXPECT_EQ(platform::RemoveStaleTemporaries(dir.WidePath() + L"/missing"), 0u);
}
