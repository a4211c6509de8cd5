// The path-component validator and the join-under-root check.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/PathCheck.h"
#include "tests/support/TempDir.h"

TEST(PathCheck, ComponentTable) {
  const std::pair<std::wstring, bool> cases[] = {
      {L"norwen_win_client", true}, {L"a.b-c d", true},        {L"中文", true},    {L"..x", true},
      {L"", false},                 {L".", false},             {L"..", false},     {L"a/b", false},
      {L"a\\b", false},             {std::wstring(L"a\0b", 3), false},            {L"a\nb", false},
      {L"a\x7F", false},            {L"a\x85", false},         {L"\t", false},
  };
  for (const auto& [c, ok] : cases) EXPECT_EQ(IsSafePathComponent(c), ok) << c.size();
}

TEST(PathCheck, JoinUnderRoot) {
  testsupport::TempDir dir;
  const std::wstring root = dir.WidePath();
  EXPECT_EQ(JoinUnderRoot(root, L"a_b/file.json"), root + L"/a_b/file.json");
  EXPECT_EQ(JoinUnderRoot(root + L"/", L"x"), root + L"/x");
  for (const wchar_t* bad : {L"../x", L"a/../../x", L"/etc/passwd", L"a//b", L"a/", L"", L"./a", L"a\\..\\b"})
    EXPECT_FALSE(JoinUnderRoot(root, bad).has_value()) << bad;
  std::filesystem::create_directory(dir / "out");
  std::filesystem::create_directory_symlink("/tmp", dir / "link");
  EXPECT_FALSE(JoinUnderRoot(root, L"link/x").has_value());
  EXPECT_FALSE(JoinUnderRoot(root, L"link").has_value());
  EXPECT_TRUE(JoinUnderRoot(root, L"out/x").has_value());
}

TEST(PathCheck, IsPathUnderRootTable) {
  struct Case {
    const wchar_t* root;
    const wchar_t* path;
    bool under;
  } cases[] = {
      {L"/a/b", L"/a/b/c", true},  {L"/a/b", L"/a/b", true},       {L"/a/b/", L"/a//b/./c", true},
      {L"/a/b", L"/a/bc", false},  {L"/a/b", L"/a/b/../c", false}, {L"/a/b", L"/a", false},
      {L"/a/b", L"a/b/c", false},  {L"rel", L"rel/x/../y", true},  {L"rel", L"rel/../../x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPathUnderRoot(c.root, c.path), c.under) << c.root << " " << c.path;
}
