// The packet list reader: the records it makes from a description, sizes asked from a loopback
// server or taken from local files, the URL name helpers, and descriptions it must refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/PacketList.h"
#include "foundation/ByteCount.h"
#include "foundation/ConfigStore.h"
#include "foundation/Logger.h"
#include "platform/Text.h"
#include "tests/support/TempDir.h"
#include "tests/peers/testserver/TestServer.h"

namespace {

class FlagCancel : public ICtrlCallBack {
 public:
  explicit FlagCancel(bool value) : value_(value) {}
  bool IsCancel() override { return value_; }

 private:
  bool value_;
};

class PacketListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.PointExecutableHere("OfflineUpdTool");
    ConfigStore::Instance().Load(platform::Utf8ToWide((dir_.Path() / "data/inst/Config.ini").string()));
    Logger::ResetForTesting();
    ASSERT_TRUE(host_.Start());
  }
  void TearDown() override {
    host_.Stop();
    Logger::ResetForTesting();
    platform::SetModuleFileNameForTesting(L"");
  }
  std::wstring Write(const std::string& text) {
    const std::filesystem::path path = dir_.Path() / "desc.json";
    std::ofstream(path, std::ios::binary) << text;
    return platform::Utf8ToWide(path.string());
  }
  std::wstring Data(const std::string& relative) const {
    return platform::Utf8ToWide((dir_.Path() / "data/inst/update" / relative).string());
  }
  bool Parse(const std::string& text, DataItem& item, bool local = false, ICtrlCallBack* cancel = nullptr) {
    return ParsePacketList(Write(text).c_str(), &item, local, cancel);
  }

  testsupport::TempDir dir_;
  testpeer::TestServer host_;
};

DataItem Row(const wchar_t* key) {
  DataItem item;
  item.key = key;
  return item;
}

TEST_F(PacketListTest, UrlNameHelpers) {
  struct Case {
    std::string url, name, folder;
  };
  const Case cases[] = {
      {"https://h.example/a/b/c.zip", "c.zip", "b"},
      {"https://h.example/c.zip", "c.zip", "h.example"},
      {"c.zip", "c.zip", ""},
      {"https://h.example/pkg/setup.exe?sig=1/2", "2", "setup.exe?sig=1"},
      {"https://h.example/pkg/setup.exe?sig=1", "setup.exe?sig=1", "pkg"},
      {"dir\\sub\\file.bin", "file.bin", "sub"},
      {"https://h.example/dir/", "", "dir"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetFileNameFromUrl(c.url), c.name) << c.url;
    EXPECT_EQ(GetUrlParentPart(c.url, c.name), c.folder) << c.url;
  }
}

TEST_F(PacketListTest, RecordsFromADescription) {
  const std::string desc =
      R"({"packet_data":{"full_packet_diff":{"target_version":"2.0.1"},"other":1,"download_info":[)"
      R"({"file_size":"1234","file_hash":"aa","material_url":"https://h.example/pkg/setup.exe","file_id":"f1"},)"
      R"({"file_size":"77x","material_url":"https://h.example/q/b.bin?x=1"}]}})";
  DataItem item = Row(L"norwen_win_client");
  item.totalBytes = 10;
  ASSERT_TRUE(Parse(desc, item));
  EXPECT_EQ(item.version, L"2.0.1");
  EXPECT_EQ(item.totalBytes, 10 + 1234 + 77);
  ASSERT_EQ(item.files.size(), 2u);
  const DownloadRecord& a = item.files[0];
  EXPECT_EQ(a.fileName, "setup.exe");
  EXPECT_EQ(a.urlDir, "pkg");
  EXPECT_EQ(a.md5, "aa");
  EXPECT_EQ(a.fileHash, "");
  EXPECT_EQ(a.fileId, "f1");
  EXPECT_EQ(a.fileSize, 1234u);
  EXPECT_EQ(a.selected, 1);
  EXPECT_EQ(a.localPath, Data("norwen_win_client/pkg/setup.exe"));
  EXPECT_EQ(item.files[1].fileName, "b.bin?x=1");
  EXPECT_EQ(item.files[1].localPath, Data("norwen_win_client/q/b.bin?x=1"));
  // Another data type with the same URL gets its own copy.
  DataItem other = Row(L"norwen_win_virus");
  ASSERT_TRUE(Parse(desc, other));
  EXPECT_EQ(other.files[0].localPath, Data("norwen_win_virus/pkg/setup.exe"));
}

TEST_F(PacketListTest, MissingSizesAreAskedFromTheServerOnce) {
  host_.SetFile("/pkg/a.bin", std::string(321, 'a'));
  const std::string url = host_.Url("/pkg/a.bin");
  const std::string desc = R"({"packet_data":{"download_info":[{"material_url":")" + url + R"("},)" +
                           R"({"file_size":"0","material_url":")" + url + R"("},)" +
                           R"({"file_size":55,"material_url":")" + url + R"("}]}})";
  DataItem item = Row(L"t");
  ASSERT_TRUE(Parse(desc, item));
  ASSERT_EQ(item.files.size(), 3u);
  for (const DownloadRecord& r : item.files) EXPECT_EQ(r.fileSize, 321u);
  EXPECT_EQ(item.totalBytes, 3 * 321);
  EXPECT_EQ(host_.Requests("/pkg/a.bin").size(), 3u);
  // The version stays when the description names none; a failed query leaves the size at 0.
  DataItem missing = Row(L"t");
  missing.version = L"-";
  ASSERT_TRUE(Parse(R"({"packet_data":{"download_info":[{"material_url":")" + host_.Url("/none/x.bin") + "\"}]}}", missing));
  EXPECT_EQ(missing.version, L"-");
  EXPECT_EQ(missing.files.at(0).fileSize, 0u);
}

TEST_F(PacketListTest, LocalSizesFailAtTheFirstMissingFile) {
  std::filesystem::create_directories(dir_.Path() / "data/inst/update/t/d");
  std::ofstream(dir_.Path() / "data/inst/update/t/d/present.bin") << "12345";
  const std::string desc =
      R"({"packet_data":{"download_info":[{"material_url":"https://h.example/d/present.bin"},)"
      R"({"material_url":"https://h.example/d/absent.bin"},{"material_url":"https://h.example/d/later.bin","file_size":"9"}]}})";
  DataItem item = Row(L"t");
  EXPECT_FALSE(Parse(desc, item, true));
  ASSERT_EQ(item.files.size(), 1u);
  EXPECT_EQ(item.files[0].fileSize, 5u);
  EXPECT_EQ(item.totalBytes, 5);
}

TEST_F(PacketListTest, CancelStopsBetweenFiles) {
  FlagCancel cancel(true);
  DataItem item = Row(L"t");
  EXPECT_FALSE(Parse(R"({"packet_data":{"download_info":[{"material_url":"https://h.example/d/a","file_size":"1"}]}})",
                     item, false, &cancel));
  EXPECT_TRUE(item.files.empty());
}

TEST_F(PacketListTest, DescriptionsWithoutFiles) {
  struct Case {
    const char* text;
    const wchar_t* version;
  };
  const Case cases[] = {
      {R"({"packet_data":{"full_packet_diff":{"target_version":"1.2"}}})", L"1.2"},
      {R"({"packet_data":{"full_packet_diff":{"target_version":"1.3"},"download_info":{}}})", L"1.3"},
      {R"({"packet_data":{"full_packet_diff":{"target_version":7},"download_info":[]}})", L"-"},
      {R"({"packet_data":{"full_packet_diff":"1.4","download_info":[]}})", L"-"},
  };
  for (const Case& c : cases) {
    DataItem item = Row(L"t");
    item.version = L"-";
    EXPECT_TRUE(Parse(c.text, item)) << c.text;
    EXPECT_EQ(item.version, c.version) << c.text;
    EXPECT_TRUE(item.files.empty());
  }
}

TEST_F(PacketListTest, RefusedDescriptionsLeaveTheRowAlone) {
  const char* cases[] = {
      "",
      "{\"packet_data\":{\"download_info\":[",  // truncated
      "not json",
      "[1,2]",
      R"({"packet_data":"x"})",
      R"({"other":{}})",
      R"({"packet_data":{}} trailing)",
  };
  for (const char* text : cases) {
    DataItem item = Row(L"t");
    item.version = L"-";
    EXPECT_FALSE(Parse(text, item)) << text;
    EXPECT_EQ(item.version, L"-");
    EXPECT_TRUE(item.files.empty());
    EXPECT_EQ(item.totalBytes, 0);
  }
  DataItem item = Row(L"t");
  EXPECT_FALSE(ParsePacketList(Data("nowhere.json").c_str(), &item, false, nullptr));
}

// A size no real file has fails the description (the row is left as it was); the totals of
// sizes that are real never overflow.
TEST_F(PacketListTest, SizesThatCannotBeReal) {
  struct Case {
    std::string size;
    bool accepted;
  };
  const Case cases[] = {
      {"9223372036854775807", false},
      {"99999999999999999999", false},
      {"1099511627777", false},
      {"1099511627776", true},
  };
  for (const Case& c : cases) {
    const std::string entry = R"({"file_size":")" + c.size + R"(","material_url":"https://h.example/p/a.bin"})";
    DataItem item = Row(L"t");
    EXPECT_EQ(Parse(R"({"packet_data":{"download_info":[)" + entry + "," + entry + "]}}", item), c.accepted) << c.size;
    EXPECT_EQ(item.totalBytes, c.accepted ? 2 * int64_t{1099511627776} : 0) << c.size;
  }
  struct Sum {
    int64_t total;
    uint64_t add;
    int64_t want;
  };
  constexpr int64_t kMax = INT64_MAX;
  const Sum sums[] = {
      {0, 5, 5},
      {kMax - 5, 5, kMax},
      {kMax - 5, 6, kMax},
      {kMax, UINT64_MAX, kMax},
      {10, uint64_t{1} << 63, kMax},
      {-3, 4, 4},
  };
  for (const Sum& s : sums) EXPECT_EQ(AddBytes(s.total, s.add), s.want) << s.total << " + " << s.add;
}

TEST_F(PacketListTest, HostileFileNamesFailTheReadAndWriteNothing) {
  const char* urls[] = {
      "https://h.example/../x",  "https://h.example/a/..",    "https://h.example/a/.",
      "https://h.example/",      "",                          "https://h.example/a\\\\..\\\\x",
      "https://h.example/a/b\\u0001c",
  };
  for (const char* url : urls) {
    const std::string desc = std::string(R"({"packet_data":{"download_info":[{"material_url":"https://h.example/ok/1.bin","file_size":"1"},{"file_size":"1","material_url":")") +
                             url + R"("}]}})";
    DataItem item = Row(L"t");
    EXPECT_FALSE(Parse(desc, item)) << url;
    EXPECT_EQ(item.files.size(), 1u) << url;
  }
  DataItem item = Row(L"t");
  EXPECT_FALSE(Parse(R"({"packet_data":{"download_info":[5]}})", item));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "data/inst/x"));
}

}  // namespace
