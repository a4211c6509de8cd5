// WriteFileAtomic: content, mode, no temporary file left behind, failures reported.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/Diag.h"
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
