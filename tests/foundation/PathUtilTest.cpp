// Paths below the executable, folder creation, listing, sizes and the build's file version.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/FileVersion.h"
#include "foundation/PathUtil.h"
#include "platform/Process.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(PathUtil, PathsBelowTheExecutable) {
  platform::SetModuleFileNameForTesting(L"/opt/orv/OrvOfflineUpd");
  EXPECT_EQ(GetModulePath(), L"/opt/orv/OrvOfflineUpd");
  EXPECT_EQ(GetModuleRelativePath(L"data/inst/Config.ini"), L"/opt/orv/data/inst/Config.ini");
  EXPECT_EQ(GetModuleRelativePath(L"/etc/x.pem"), L"/etc/x.pem");
  EXPECT_EQ(GetUpdateFilePath(L"a_b/x.json"), L"/opt/orv/data/inst/update/a_b/x.json");
  platform::SetModuleFileNameForTesting(L"");
  EXPECT_FALSE(GetModulePath().empty());
}

TEST(PathUtil, EnsureDirectoryCreatesMissingParents) {
  TempDir dir;
  EXPECT_TRUE(EnsureDirectory(dir.Wide("a/b/c/file.txt"), true));
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
  EXPECT_FALSE(fs::exists(dir / "a/b/c/file.txt"));
  EXPECT_TRUE(EnsureDirectory(dir.Wide("x/y/"), false));
  EXPECT_TRUE(fs::is_directory(dir / "x/y"));
  EXPECT_FALSE(EnsureDirectory(L"", false));
  WriteFile(dir / "plain", "f");
  EXPECT_FALSE(EnsureDirectory(dir.Wide("plain/sub"), false));  // a file in the way: no throw, false
}

TEST(PathUtil, ListFilesRecursiveIsSortedDepthFirstAndSkipsLinks) {
  TempDir dir;
  fs::create_directories(dir / "root/m_sub/deeper");
  WriteFile(dir / "root/a.txt", "1");
  WriteFile(dir / "root/z.txt", "1");
  WriteFile(dir / "root/m_sub/two.txt", "1");
  WriteFile(dir / "root/m_sub/one.txt", "1");
  WriteFile(dir / "root/m_sub/deeper/d.txt", "1");
  fs::create_directories(dir / "outside");
  WriteFile(dir / "outside/secret.txt", "1");
  fs::create_directory_symlink(dir / "outside", dir / "root/link_dir");
  fs::create_symlink(dir / "outside/secret.txt", dir / "root/link_file");
  std::vector<std::wstring> got{L"kept"};
  ListFilesRecursive(dir.Wide("root"), got);
  const std::wstring r = dir.Wide("root");
  EXPECT_EQ(got, (std::vector<std::wstring>{L"kept", r + L"/a.txt", r + L"/m_sub/deeper/d.txt",
                                            r + L"/m_sub/one.txt", r + L"/m_sub/two.txt", r + L"/z.txt"}));
  std::vector<std::wstring> withSlash;
  ListFilesRecursive(dir.Wide("root/m_sub/"), withSlash);
  EXPECT_EQ(withSlash.front(), r + L"/m_sub/deeper/d.txt");
  std::vector<std::wstring> none;
  ListFilesRecursive(dir.Wide("missing"), none);
  ListFilesRecursive(L"", none);
  ListFilesRecursive(dir.Wide("root/link_dir"), none);  // the folder itself is a link
  EXPECT_TRUE(none.empty());
}

TEST(PathUtil, FolderExists) {
  TempDir dir;
  WriteFile(dir / "sub/f", "x");
  fs::create_directory_symlink(dir / "sub", dir / "link");
  EXPECT_TRUE(FolderExists(dir.Wide("sub")));
  EXPECT_TRUE(FolderExists(dir.Wide("link")));  // a link to a folder counts
  EXPECT_FALSE(FolderExists(dir.Wide("sub/f")));
  EXPECT_FALSE(FolderExists(dir.Wide("missing")));
  EXPECT_FALSE(FolderExists(L""));
}

TEST(PathUtil, LocalFileSize) {
  TempDir dir;
  WriteFile(dir / "f", std::string(1234, 'x'));
  EXPECT_EQ(GetLocalFileSize(dir.Wide("f")), 1234u);
  EXPECT_EQ(GetLocalFileSize(dir.Wide("missing")), 0u);
  EXPECT_EQ(GetLocalFileSize(dir.WidePath()), 0u);
  EXPECT_EQ(GetLocalFileSize(L""), 0u);
}

TEST(FileVersion, OnlyTheRunningExecutableHasTheBuildVersion) {
  std::wstring v = L"unchanged";
  ASSERT_TRUE(GetFileVersionString(GetModulePath(), v));
  EXPECT_EQ(v, L"" ORV_TEST_VERSION);
  uint32_t ms = 0, ls = 0;
  ASSERT_TRUE(GetFileVersion(GetModulePath(), ms, ls));
  EXPECT_EQ(ms, 0x00010000u);
  EXPECT_EQ(ls, 0x00000001u);

  TempDir dir;
  WriteFile(dir / "other.exe", "x");
  v = L"unchanged";
  EXPECT_FALSE(GetFileVersionString(dir.Wide("other.exe"), v));
  EXPECT_FALSE(GetFileVersionString(dir.Wide("missing"), v));
  EXPECT_FALSE(GetFileVersionString(L"", v));
  EXPECT_EQ(v, L"unchanged");
  // The executable moved into a test folder answers for its new path.
  platform::SetModuleFileNameForTesting(dir.Wide("other.exe"));
  EXPECT_TRUE(GetFileVersionString(dir.Wide("other.exe"), v));
  platform::SetModuleFileNameForTesting(L"");
}
