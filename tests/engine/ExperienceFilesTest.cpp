// Experience-data files and mark lists: names, numeric order, creation, the format check, the
// exact bytes of appended entries, atomic rewrites, and the mark list texts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "engine/ExperienceFiles.h"
#include "engine/ExperienceMarks.h"
#include "platform/Text.h"
#include "tests/engine/RefusedOpen.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

std::wstring Folder(const TempDir& d) { return d.WidePath() + L"/"; }

TEST(ExperienceFiles, NamesAndNumericOrder) {
  EXPECT_EQ(ExperienceFileName(0), L"experience_improved_data-0.json");
  EXPECT_EQ(ExperienceFileNumber(L"experience_improved_data-12.json"), 12);
  for (const wchar_t* bad : {L"experience_improved_data-.json", L"experience_improved_data-01.json",
                             L"experience_improved_data-1a.json", L"other-1.json", L"experience_improved_data-1.json.tmp-ab"}) {
    EXPECT_EQ(ExperienceFileNumber(bad), -1) << platform::WideToUtf8(bad);
  }
  std::vector<std::wstring> paths;
  for (int n : {10, 2, 0, 9, 1}) paths.push_back(L"/d/" + ExperienceFileName(static_cast<uint64_t>(n)));
  paths.push_back(L"/d/zzz.json");
  SortExperienceFiles(paths);
  std::vector<std::wstring> expected;
  for (int n : {0, 1, 2, 9, 10}) expected.push_back(L"/d/" + ExperienceFileName(static_cast<uint64_t>(n)));
  expected.push_back(L"/d/zzz.json");
  EXPECT_EQ(paths, expected);  // file 10 is the last, not file 9
}

TEST(ExperienceFiles, CreateNumbersFilesAndNeverWritesIntoAnExistingOne) {
  TempDir dir;
  std::vector<std::wstring> files;
  CreateExperienceDataFile(files, Folder(dir));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ReadFile(dir / "experience_improved_data-0.json"), "{\"experience_improved_data\":[]}");
  // Files 0 and 2 left (1 deleted): the list holds two, so number 2 is taken; 3 is made.
  const std::string kept = "{\"experience_improved_data\":[{\"partition\":1,\"offset\":2,\"msgPack\":\"m\"}]}";
  WriteFile(dir / "experience_improved_data-2.json", kept);
  files.push_back(Folder(dir) + ExperienceFileName(2));
  CreateExperienceDataFile(files, Folder(dir));
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files.back(), Folder(dir) + ExperienceFileName(3));
  EXPECT_EQ(ReadFile(dir / "experience_improved_data-2.json"), kept);
  // A folder that does not exist: nothing is added.
  CreateExperienceDataFile(files, Folder(dir) + L"missing/");
  EXPECT_EQ(files.size(), 3u);
}

TEST(ExperienceFiles, FormatCheckDeletesDamagedFilesOnly) {
  TempDir dir;
  const std::pair<const char*, std::string_view> cases[] = {
      {"good.json", "{\"experience_improved_data\":[]}"},
      {"spaced.json", " { \"x\" : 1 , \"experience_improved_data\" : [ 1 ] }\n"},
      {"array-root.json", "[{\"experience_improved_data\":[]}]"},
      {"object-member.json", "{\"experience_improved_data\":{}}"},
      {"two-docs.json", "{\"experience_improved_data\":[]}{\"experience_improved_data\":[]}"},
      {"truncated.json", "{\"experience_improved_data\":[{\"partition\":1"},
      {"empty.json", ""},
      // RapidJSON's stream reads a NUL as its end: text behind it must not pass unseen.
      {"nul-after.json", std::string_view("{\"experience_improved_data\":[]}\0{\"x\":1}", 39)},
      {"nul-end.json", std::string_view("{\"experience_improved_data\":[]}\0", 32)},
      {"nul-inside.json", std::string_view("{\"experience_improved_data\":[\0]}", 32)},
      // The array named twice: which one is the data would depend on the reader.
      {"key-twice.json", "{\"experience_improved_data\":[],\"experience_improved_data\":[]}"},
      {"key-twice-object.json", "{\"experience_improved_data\":{},\"experience_improved_data\":[]}"},
  };
  std::vector<std::wstring> paths;
  for (auto [name, text] : cases) {
    WriteFile(dir / name, std::string(text));
    paths.push_back(Folder(dir) + platform::Utf8ToWide(name));
  }
  CheckExperienceFiles(paths);
  for (auto [name, text] : cases) {
    const bool kept = std::string(name) == "good.json" || std::string(name) == "spaced.json";
    EXPECT_EQ(fs::exists(dir / name), kept) << name;
  }
}

// A file that cannot be opened or read is not known to be malformed: it is kept (its entries are
// still to be delivered) and the check fails; damaged files around it are still deleted. A folder
// standing where a data file is fails its read (EISDIR); the open of another is refused (EACCES).
TEST(ExperienceFiles, FormatCheckKeepsFilesItCannotRead) {
  TempDir dir;
  const std::string good = "{\"experience_improved_data\":[{\"partition\":0,\"offset\":1,\"msgPack\":\"k\"}]}";
  WriteFile(dir / "experience_improved_data-0.json", good);
  fs::create_directories(dir / "experience_improved_data-1.json");
  WriteFile(dir / "experience_improved_data-2.json", good);
  WriteFile(dir / "experience_improved_data-3.json", "{\"experience_improved_data\":{}}");
  std::vector<std::wstring> paths;
  for (int n = 0; n <= 3; ++n) paths.push_back(Folder(dir) + ExperienceFileName(static_cast<uint64_t>(n)));

  EXPECT_EQ(ScanExperienceFile(paths[1]).readError, EISDIR);
  EXPECT_FALSE(CheckExperienceFiles(paths));
  EXPECT_TRUE(fs::is_directory(dir / "experience_improved_data-1.json"));
  EXPECT_FALSE(fs::exists(dir / "experience_improved_data-3.json"));
  {
    const RefusedOpen refused("experience_improved_data-2.json");
    EXPECT_EQ(ScanExperienceFile(paths[2]).readError, EACCES);
    EXPECT_FALSE(CheckExperienceFiles({paths[0], paths[2]}));
  }
  EXPECT_EQ(ReadFile(dir / "experience_improved_data-2.json"), good);
  EXPECT_TRUE(CheckExperienceFiles({paths[0], paths[2]}));
  EXPECT_EQ(ScanExperienceFile(paths[0]).readError, 0);
  // A file gone since the listing is neither kept nor a failure.
  EXPECT_TRUE(CheckExperienceFiles({paths[0], Folder(dir) + L"experience_improved_data-9.json"}));
}

// Temporaries of rewrites are copies, never data: a stale one (its writer ended) is removed before
// the folder is listed, one being written is left alone, and neither is ever listed.
TEST(ExperienceFiles, ListingSkipsTemporariesAndRemovesStaleOnes) {
  TempDir dir;
  const std::string doc = "{\"experience_improved_data\":[{\"partition\":0,\"offset\":1,\"msgPack\":\"k1\"}]}";
  for (int n : {10, 0, 1}) WriteFile(dir / ("experience_improved_data-" + std::to_string(n) + ".json"), doc);
  const std::string writing = ".experience_improved_data-1.json.tmp-" + std::to_string(getpid()) + "-Ab12Cd";
  const std::string stale[] = {"experience_improved_data-1.json.tmp-Ab12Cd", ".experience_improved_data-0.json.tmp-Ab12Cd"};
  WriteFile(dir / writing, doc);
  for (const auto& name : stale) WriteFile(dir / name, doc);
  std::vector<std::wstring> expected;
  for (int n : {0, 1, 10}) expected.push_back(Folder(dir) + ExperienceFileName(static_cast<uint64_t>(n)));
  EXPECT_EQ(ListExperienceFiles(Folder(dir)), expected);
  for (const auto& name : stale) EXPECT_FALSE(fs::exists(dir / name)) << name;
  EXPECT_TRUE(fs::exists(dir / writing));
}

TEST(ExperienceFiles, AppendWritesExactCompactEntries) {
  TempDir dir;
  std::vector<std::wstring> files;
  CreateExperienceDataFile(files, Folder(dir));
  ASSERT_TRUE(AppendExperienceEntries(files[0], {{0, 5, "{\"a\":\"\\u00e9\"}"}, {1, 7, "line\nquote\"tab\t"}}));
  ASSERT_TRUE(AppendExperienceEntries(files[0], {{2, -1, "中文"}}));
  EXPECT_EQ(ReadFile(dir / "experience_improved_data-0.json"),
            "{\"experience_improved_data\":["
            "{\"partition\":0,\"offset\":5,\"msgPack\":\"{\\\"a\\\":\\\"\\\\u00e9\\\"}\"},"
            "{\"partition\":1,\"offset\":7,\"msgPack\":\"line\\nquote\\\"tab\\t\"},"
            "{\"partition\":2,\"offset\":-1,\"msgPack\":\"中文\"}]}");
  struct stat st {};
  ASSERT_EQ(stat((dir / "experience_improved_data-0.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);  // no temp left
}

TEST(ExperienceFiles, AppendToOtherValidLayoutsAndRefuseDamaged) {
  TempDir dir;
  const fs::path spaced = dir / "a.json";
  WriteFile(spaced, "{ \"experience_improved_data\" : [ {\"partition\":0,\"offset\":1,\"msgPack\":\"x\"} ] }\n");
  ASSERT_TRUE(AppendExperienceEntries(platform::Utf8ToWide(spaced.string()), {{0, 2, "y"}}));
  EXPECT_EQ(ReadFile(spaced), "{\"experience_improved_data\":[{\"partition\":0,\"offset\":1,\"msgPack\":\"x\"},"
                             "{\"partition\":0,\"offset\":2,\"msgPack\":\"y\"}]}");
  const fs::path damaged = dir / "b.json";
  WriteFile(damaged, "{\"experience_improved_data\":[");
  EXPECT_FALSE(AppendExperienceEntries(platform::Utf8ToWide(damaged.string()), {{0, 2, "y"}}));
  EXPECT_EQ(ReadFile(damaged), "{\"experience_improved_data\":[");
}

TEST(ExperienceFiles, SizesOfFilesAndMissingFiles) {
  TempDir dir;
  WriteFile(dir / "a", std::string(1000, 'a'));
  WriteFile(dir / "b", std::string(24, 'b'));
  const std::wstring f = Folder(dir);
  EXPECT_EQ(ExperienceFilesSize({f + L"a", f + L"b", f + L"missing"}), 1024);
}

TEST(ExperienceMarkLists, ParseAndFormat) {
  struct Case {
    const wchar_t* partitions;
    const wchar_t* offsets;
    PartitionMap expected;
  };
  const Case cases[] = {
      {L"0,1,2,", L"1500,1499,1600,", {{0, 1500}, {1, 1499}, {2, 1600}}},
      {L"3,1,", L"70,80,", {{1, 80}, {3, 70}}},
      {L"0,1,2,", L"5,6,", {{0, 5}, {1, 6}}},
      {L" ", L" ", {}},
      {L"", L"", {}},
      {L",,4,,", L"9,", {{4, 9}}},
      {L"1,1,", L"5,7,", {{1, 7}}},
      {L"x, 2,", L"-3,abc,", {{0, -3}, {2, 0}}},
  };
  for (const auto& c : cases) {
    PartitionMap map;
    ParseMarkLists(c.partitions, c.offsets, map);
    EXPECT_EQ(map, c.expected) << platform::WideToUtf8(c.partitions);
  }
  EXPECT_EQ(HigherMarks({{0, 10}, {1, 5}}, {{0, 250}, {1, 3}, {3, 7}}), (PartitionMap{{0, 250}, {1, 5}, {3, 7}}));
  auto [p, o] = FormatMarkLists({{3, 70}, {1, 80}});
  EXPECT_EQ(p, L"1,3,");
  EXPECT_EQ(o, L"80,70,");
}

}  // namespace
