// Paths below the executable, folder creation, listing, sizes and the build's file version.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/FileVersion.h"
#include "foundation/PathUtil.h"
#include "platform/Process.h"
#include "tests/platform/TempDir.h"

namespace fs = std::filesystem;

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
  EXPECT_TRUE(EnsureDirectory(dir.wfile("a/b/c/file.txt"), true));
  EXPECT_TRUE(fs::is_directory(dir.file("a/b/c")));
  EXPECT_FALSE(fs::exists(dir.file("a/b/c/file.txt")));
  EXPECT_TRUE(EnsureDirectory(dir.wfile("x/y/"), false));
  EXPECT_TRUE(fs::is_directory(dir.file("x/y")));
  EXPECT_FALSE(EnsureDirectory(L"", false));
  WriteBytes(dir.file("plain"), "f");
  EXPECT_FALSE(EnsureDirectory(dir.wfile("plain/sub"), false));  // a file in the way: no throw, false
}

TEST(PathUtil, ListFilesRecursiveIsSortedDepthFirstAndSkipsLinks) {
  TempDir dir;
  fs::create_directories(dir.file("root/m_sub/deeper"));
  WriteBytes(dir.file("root/a.txt"), "1");
  WriteBytes(dir.file("root/z.txt"), "1");
  WriteBytes(dir.file("root/m_sub/two.txt"), "1");
  WriteBytes(dir.file("root/m_sub/one.txt"), "1");
  WriteBytes(dir.file("root/m_sub/deeper/d.txt"), "1");
  fs::create_directories(dir.file("outside"));
  WriteBytes(dir.file("outside/secret.txt"), "1");
  fs::create_directory_symlink(dir.file("outside"), dir.file("root/link_dir"));
  fs::create_symlink(dir.file("outside/secret.txt"), dir.file("root/link_file"));
  std::vector<std::wstring> got{L"kept"};
  ListFilesRecursive(dir.wfile("root"), got);
  const std::wstring r = dir.wfile("root");
  EXPECT_EQ(got, (std::vector<std::wstring>{L"kept", r + L"/a.txt", r + L"/m_sub/deeper/d.txt",
                                            r + L"/m_sub/one.txt", r + L"/m_sub/two.txt", r + L"/z.txt"}));
  std::vector<std::wstring> withSlash;
  ListFilesRecursive(dir.wfile("root/m_sub/"), withSlash);
  EXPECT_EQ(withSlash.front(), r + L"/m_sub/deeper/d.txt");
  std::vector<std::wstring> none;
  ListFilesRecursive(dir.wfile("missing"), none);
  ListFilesRecursive(L"", none);
  ListFilesRecursive(dir.wfile("root/link_dir"), none);  // the folder itself is a link
  EXPECT_TRUE(none.empty());
}

TEST(PathUtil, LocalFileSize) {
  TempDir dir;
  WriteBytes(dir.file("f"), std::string(1234, 'x'));
  EXPECT_EQ(GetLocalFileSize(dir.wfile("f")), 1234u);
  EXPECT_EQ(GetLocalFileSize(dir.wfile("missing")), 0u);
  EXPECT_EQ(GetLocalFileSize(dir.wpath()), 0u);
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
  WriteBytes(dir.file("other.exe"), "x");
  v = L"unchanged";
  EXPECT_FALSE(GetFileVersionString(dir.wfile("other.exe"), v));
  EXPECT_FALSE(GetFileVersionString(dir.wfile("missing"), v));
  EXPECT_FALSE(GetFileVersionString(L"", v));
  EXPECT_EQ(v, L"unchanged");
  // The executable moved into a test folder answers for its new path.
  platform::SetModuleFileNameForTesting(dir.wfile("other.exe"));
  EXPECT_TRUE(GetFileVersionString(dir.wfile("other.exe"), v));
  platform::SetModuleFileNameForTesting(L"");
}
