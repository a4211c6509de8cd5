// The patch list reader: digest entry fields, the patch filter, KB-id merging, the sorted dialog
// list, files present or not, cancel, and names that must not become paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/PatchList.h"
#include "foundation/ConfigStore.h"
#include "foundation/Logger.h"
#include "platform/Text.h"
#include "tests/support/TempDir.h"

namespace {

class FlagCancel : public ICtrlCallBack {
 public:
  bool IsCancel() override { return true; }
};

class PatchListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.PointExecutableHere("OfflineUpdTool");
    ConfigStore::Instance().Load(platform::Utf8ToWide((dir_.Path() / "data/inst/Config.ini").string()));
    Logger::ResetForTesting();
    std::filesystem::create_directories(Folder());
  }
  void TearDown() override {
    Logger::ResetForTesting();
    platform::SetModuleFileNameForTesting(L"");
  }
  std::filesystem::path Folder() const { return dir_.Path() / "patch"; }
  void WriteList(const std::string& name, const std::string& patches) {
    std::ofstream(Folder() / name, std::ios::binary) << "{\"patch_list\":[" << patches << "]}";
  }
  bool Collect(DataItem& item, bool present = false, ICtrlCallBack* cancel = nullptr) {
    return CollectPatchLists(kbids_, list_, map_, platform::Utf8ToWide(Folder().string()).c_str(), &item, present,
                             cancel);
  }
  static DataItem PatchItem() {
    DataItem item;
    item.name = kPatchItemName;
    item.key = kPatchItemKey;
    return item;
  }
  // A patch object; `extra` is appended inside it.
  static std::string Patch(const std::string& kbid, const std::string& file, const std::string& extra = "",
                           int type = 1) {
    return R"({"name":"n-)" + kbid + R"(","kbid":")" + kbid + R"(","OrvType":)" + std::to_string(type) +
           R"(,"OrvLevel":2,)" +
           R"("digest_list":["t1=10|b3=AB|https://h.example/p/)" + file + R"("])" + extra + "}";
  }

  testsupport::TempDir dir_;
  PatchKbidMap kbids_;
  PatchListVector list_;
  PatchMap map_;
};

TEST_F(PatchListTest, DigestEntryFields) {
  struct Case {
    std::string entry;
    int64_t size;
    std::string md5, hash, url;
  };
  const Case cases[] = {
      {"t1=12|b2=99|b3=ABCDEF|t2=00FF|http://h.example/A.msu", 12, "abcdef", "00ff", "http://h.example/A.msu"},
      {"B2=99|B3=aa", 99, "aa", "", ""},
      {"t1=|b3=", 0, "", "", ""},
      {"x|https://a.example/f.msu;https://orvalle.example/f.msu|t1=5", 5, "", "", "https://orvalle.example/f.msu"},
      {"https://a.example/f.msu;https://b.example/f.msu", 0, "", "", "https://a.example/f.msu"},
      {"HTTPS://a.example/F.msu;", 0, "", "", "HTTPS://a.example/F.msu;"},
  };
  for (const Case& c : cases) {
    std::string lowered = c.entry;
    for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(GetDigestSize(lowered), c.size) << c.entry;
    EXPECT_EQ(GetDigestMd5(lowered), c.md5) << c.entry;
    EXPECT_EQ(GetDigestHash(lowered), c.hash) << c.entry;
    EXPECT_EQ(PickDigestUrl(c.entry, lowered), c.url) << c.entry;
  }
}

TEST_F(PatchListTest, FilterMergeAndOrder) {
  ASSERT_TRUE(ConfigStore::Instance().WriteValue(L"Language", L"Value", L"1033"));
  WriteList("a.json",
            Patch("KB1", "1.msu", R"(,"publish_date":1600000000,"name_multi_language":{"en_us":"English"})") + "," +
                Patch("KB1", "1b.msu", R"(,"name":"second")") + "," +
                Patch("KB2", "2.msu", R"(,"publish_date":1700000000,"cloud_patch_status":0)") + "," +
                Patch("KB3", "3.msu", R"(,"cloud_patch_status":1)") + "," +
                Patch("KB4", "4.msu", R"(,"patch_type_subclass_list":[])", 0) + "," +
                R"({"kbid":"KB5","OrvType":1})" + "," +
                Patch("KB6", "6.msu", "", 0));
  WriteList("b.JSON", Patch("KB7", "7.msu"));
  std::ofstream(Folder() / "broken.json") << "{\"patch_list\":[";
  DataItem item = PatchItem();
  ASSERT_TRUE(Collect(item));
  EXPECT_EQ(item.state, DataItemState::Pending);
  ASSERT_EQ(item.files.size(), 4u);  // KB1 twice, KB2, KB6
  EXPECT_EQ(item.totalBytes, 40);
  EXPECT_EQ(item.files[0].md5, "ab");
  EXPECT_EQ(item.files[0].kbid, "KB1");
  EXPECT_EQ(item.files[1].fileName, "1b.msu");
  EXPECT_EQ(item.files[1].localPath,
            platform::Utf8ToWide((dir_.Path() / "data/inst/update/PatchFiles/1b.msu").string()));
  ASSERT_EQ(list_.size(), 3u);
  EXPECT_EQ(list_[0].first, "KB2");  // newest first, no date last
  EXPECT_EQ(list_[1].first, "KB1");
  EXPECT_EQ(list_[1].second.name, L"English");
  EXPECT_EQ(list_[2].first, "KB6");
  EXPECT_TRUE(list_[2].second.publishDate.empty());
  EXPECT_TRUE(map_.empty());
  EXPECT_EQ(kbids_.size(), 4u);  // KB1, KB2, KB5 (no digests), KB6
}

TEST_F(PatchListTest, FilterSettingsDropPatches) {
  ConfigStore& store = ConfigStore::Instance();
  ASSERT_TRUE(store.SetLeakSetting(L"LeakType", L"0,1,"));
  ASSERT_TRUE(store.SetLeakSetting(L"LeakLevel", L"2,"));
  ASSERT_TRUE(store.SetLeakSetting(L"LeakOS", L"5,"));  // deselected systems
  ASSERT_TRUE(store.SaveLeakDates(L"1", L"2020-01-01", L"2021-12-31"));
  store.LoadAll();
  ASSERT_TRUE(store.IsLeakOSNotSelected(L"5"));
  ASSERT_FALSE(store.IsLeakOSNotSelected(L"6"));
  WriteList("a.json", Patch("T2", "a.msu", "", 2) + "," +                                   // type not chosen
                          R"({"kbid":"L3","OrvType":1,"OrvLevel":3,"digest_list":["https://h.example/p/b.msu"]})" +
                          "," +  // level not chosen
                          Patch("OS5", "c.msu", R"(,"patch_type_subclass_list":[5])", 0) + "," +
                          Patch("OS56", "d.msu", R"(,"patch_type_subclass_list":[5,6])", 0) + "," +
                          Patch("OLD", "e.msu", R"(,"publish_date":1262304000)") + "," +  // 2010
                          Patch("IN", "f.msu", R"(,"publish_date":1609459200)"));          // 2021
  DataItem item = PatchItem();
  ASSERT_TRUE(Collect(item));
  std::vector<std::string> kept;
  for (const auto& [kbid, entry] : list_) kept.push_back(kbid);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"IN", "OS56"}));
}

TEST_F(PatchListTest, PresentFilesOnlyAndEmptyFolder) {
  DataItem empty = PatchItem();
  ASSERT_TRUE(Collect(empty));
  EXPECT_EQ(empty.state, DataItemState::NotNeeded);
  EXPECT_TRUE(list_.empty());
  WriteList("a.json", Patch("KB1", "have.msu") + "," + Patch("KB2", "missing.msu"));
  std::filesystem::create_directories(dir_.Path() / "data/inst/update/PatchFiles");
  std::ofstream(dir_.Path() / "data/inst/update/PatchFiles/have.msu") << "x";
  DataItem item = PatchItem();
  ASSERT_TRUE(Collect(item, true));
  ASSERT_EQ(item.files.size(), 1u);
  EXPECT_EQ(item.files[0].fileName, "have.msu");
  EXPECT_EQ(list_.size(), 2u) << "a patch without files on disk is still listed";
}

TEST_F(PatchListTest, CancelAddsNothing) {
  WriteList("a.json", Patch("KB1", "1.msu"));
  DataItem item = PatchItem();
  FlagCancel cancel;
  EXPECT_FALSE(Collect(item, false, &cancel));
  EXPECT_TRUE(item.files.empty());
  EXPECT_TRUE(list_.empty());
}

// Values no real patch has: a date outside the calendar leaves its patch out, a size that cannot
// be real leaves its file out, and the total of the rest is exact.
TEST_F(PatchListTest, DatesAndSizesOutsideWhatIsReal) {
  struct Case {
    std::string kbid, extra;
    bool listed;
  };
  const Case cases[] = {
      {"KB1", R"(,"publish_date":67768036191676799)", false},
      {"KB2", R"(,"publish_date":-67768040609740800)", false},
      {"KB3", R"(,"publish_date":9223372036854775807)", false},
      {"KB4", R"(,"publish_date":253402000000)", true},
      {"KB5", R"(,"publish_date":1700000000)", true},
  };
  std::string patches;
  for (const Case& c : cases) patches += (patches.empty() ? "" : ",") + Patch(c.kbid, c.kbid + ".msu", c.extra);
  patches += R"(,{"kbid":"KB6","OrvType":1,"OrvLevel":2,"digest_list":["t1=9223372036854775807|https://h.example/a.msu",)"
             R"("t1=9223372036854775807|https://h.example/b.msu","t1=7|https://h.example/c.msu"]})";
  WriteList("a.json", patches);
  DataItem item = PatchItem();
  ASSERT_TRUE(Collect(item));
  std::vector<std::string> listed;
  for (const auto& [kbid, entry] : list_) listed.push_back(kbid);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"KB4", "KB5", "KB6"}));
  std::vector<std::string> files;
  for (const DownloadRecord& r : item.files) files.push_back(r.fileName);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"KB4.msu", "KB5.msu", "c.msu"}));
  EXPECT_EQ(item.totalBytes, 10 + 10 + 7);
}

TEST_F(PatchListTest, UnusableFileNamesAreLeftOut) {
  WriteList("a.json", R"({"kbid":"KB1","digest_list":["https://h.example/x/..","https://h.example/","t1=1",)"
                      R"("https://h.example/ok.msu"]})");
  DataItem item = PatchItem();
  ASSERT_TRUE(Collect(item));
  ASSERT_EQ(item.files.size(), 1u);
  EXPECT_EQ(item.files[0].fileName, "ok.msu");
}

}  // namespace
