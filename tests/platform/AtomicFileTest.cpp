// WriteFileAtomic: content, mode, no temporary file left behind, failures reported.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/Diag.h"
#include "tests/platform/TempDir.h"

namespace {
std::wstring g_lastDiag;
int g_lastLevel = -1;
void Capture(int level, const std::wstring& m) {
  g_lastLevel = level;
  g_lastDiag = m;
}
size_t CountEntries(const std::string& dir) {
  size_t n = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++n;
  return n;
}
}  // namespace

TEST(AtomicFile, ReplacesWholeFileWithMode0600) {
  TempDir dir;
  WriteBytes(dir.file("a.json"), "old");
  ::chmod(dir.file("a.json").c_str(), 0644);
  ASSERT_TRUE(platform::WriteFileAtomic(dir.wfile("a.json"), "new content"));
  EXPECT_EQ(ReadBytes(dir.file("a.json")), "new content");
  EXPECT_EQ(FileMode(dir.file("a.json")), 0600u);
  ASSERT_TRUE(platform::WriteFileAtomic(dir.wfile("b.json"), std::string("\0x", 2)));
  EXPECT_EQ(ReadBytes(dir.file("b.json")), std::string("\0x", 2));
  EXPECT_EQ(CountEntries(dir.path()), 2u);  // no temporary file left
}

TEST(AtomicFile, FailureIsReportedAndLeavesNothing) {
  TempDir dir;
  platform::DiagSink old = platform::SetDiagSink(&Capture);
  EXPECT_FALSE(platform::WriteFileAtomic(dir.wfile("missing/a.json"), "x"));
  EXPECT_EQ(g_lastLevel, 0);
  EXPECT_NE(g_lastDiag.find(L"missing/a.json"), std::wstring::npos);
  // A folder in the way: the rename fails and the temporary file is removed.
  std::filesystem::create_directory(dir.file("d"));
  WriteBytes(dir.file("d/keep"), "k");
  g_lastLevel = -1;
  EXPECT_FALSE(platform::WriteFileAtomic(dir.wfile("d"), "x"));
  EXPECT_EQ(g_lastLevel, 0);
  EXPECT_EQ(CountEntries(dir.path()), 1u);
  EXPECT_EQ(ReadBytes(dir.file("d/keep")), "k");
  platform::SetDiagSink(old);
}
