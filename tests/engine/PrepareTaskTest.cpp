// The prepare-update task against a data folder built in each test: product items and their
// states, the console package, damaged descriptions, the experience item, the patch item with
// repeated patch files, a missing asset folder, and cancel during the walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "engine/AssetSettings.h"
#include "engine/CLogic.h"
#include "foundation/ConfigStore.h"
#include "foundation/Logger.h"
#include "platform/Text.h"
#include "tests/engine/EventRecorder.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::WriteFile;

class PrepareTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.PointExecutableHere("OfflineUpdTool");
    ConfigStore& store = ConfigStore::Instance();
    store.Load(platform::Utf8ToWide((dir_.Path() / "data/inst/Config.ini").string()));
    ASSERT_TRUE(store.SaveCenter(L"127.0.0.1", L"1", L"org1", L"asset1"));
    Logger::ResetForTesting();
    Logger::SetMaxLevel(3);
  }
  void TearDown() override {
    Logger::ResetForTesting();
    platform::SetModuleFileNameForTesting(L"");
  }

  fs::path UpdateFolder() const { return dir_.Path() / "data/inst/update"; }
  fs::path AssetFolder() const { return UpdateFolder() / "org1_asset1"; }
  static std::wstring Asset() { return L"org1_asset1"; }

  void Set(const std::wstring& key, const std::wstring& value) {
    ASSERT_TRUE(ConfigStore::Instance().WriteValue(Asset(), key, value));
  }
  // A packet description: each file is (URL, size text); "" leaves the size out.
  static std::string Description(const std::string& target, const std::vector<std::pair<std::string, std::string>>& files) {
    std::string list;
    for (const auto& [url, size] : files) {
      if (!list.empty()) list += ",";
      list += "{\"material_url\":\"" + url + "\",\"file_hash\":\"00ff\"";
      if (!size.empty()) list += ",\"file_size\":\"" + size + "\"";
      list += "}";
    }
    std::string target_part = target.empty() ? "{}" : "{\"target_version\":\"" + target + "\"}";
    return "{\"packet_data\":{\"full_packet_diff\":" + target_part + ",\"download_info\":[" + list + "]}}";
  }
  // A patch list naming the given (kbid, file name, size) patches.
  static std::string PatchList(const std::vector<std::tuple<std::string, std::string, int>>& patches) {
    std::string list;
    for (const auto& [kbid, file, size] : patches) {
      if (!list.empty()) list += ",";
      list += R"({"name":"n","kbid":")" + kbid + R"(","OrvType":1,"OrvLevel":2,"digest_list":["t1=)" +
              std::to_string(size) + R"(|b3=AB|https://h.example/p/)" + file + R"("]})";
    }
    return "{\"patch_list\":[" + list + "]}";
  }
  void Run(CLogic& engine, EventRecorder& recorder) {
    recorder.Watch(&engine);
    engine.StartTask(TaskType::PrepareUpdateData);
    ASSERT_TRUE(recorder.WaitFor(LogicEvent::PrepareFinished));
    ASSERT_TRUE(WaitIdle(engine));
  }
  static const DataItem* Find(const CLogic& engine, const std::wstring& key) {
    for (const DataItem& item : engine.items) {
      if (item.key == key) return &item;
    }
    return nullptr;
  }

  testsupport::TempDir dir_;
};

TEST_F(PrepareTaskTest, BuildsItemsAndStatesInEventOrder) {
  Set(L"prodA", L"1.0.0.0");
  Set(L"prodEmpty", L"2.3.4.5");
  Set(L"ids_e_i_data", L"-");
  asset::SetMarks(true, L"0;", L"12;", Asset());
  // Package files are not carried for prodA: its sizes are in the description.
  WriteFile(AssetFolder() / "prodA.json", Description("1.1.0.0", {{"https://h.example/pkg/a.zip", "100"}}));
  WriteFile(AssetFolder() / "norwen_console.json", Description("9.0", {{"https://h.example/pkg/c.zip", "7"}}));
  WriteFile(AssetFolder() / "prodEmpty.json", Description("", {}));
  // A size left out is taken from the carried file.
  WriteFile(AssetFolder() / "prodLocal.json", Description("3.0", {{"https://h.example/pkg/l.bin", ""}}));
  WriteFile(UpdateFolder() / "prodLocal/pkg/l.bin", std::string(33, 'x'));
  WriteFile(AssetFolder() / "prodMissing.json", Description("3.0", {{"https://h.example/pkg/m.bin", ""}}));
  WriteFile(AssetFolder() / "broken.json", "{\"packet_data\":");
  WriteFile(AssetFolder() / "nodata.json", "{\"other\":{}}");
  WriteFile(AssetFolder() / "a=b.json", Description("1", {{"https://h.example/pkg/x.zip", "1"}}));
  // Not product descriptions.
  WriteFile(AssetFolder() / "PatchFiles.json", Description("1", {{"https://h.example/patchlibsrv/p.zip", "1"}}));
  WriteFile(AssetFolder() / "experience_improved_data.json", "{}");
  WriteFile(AssetFolder() / "upper.JSON", Description("1", {}));
  WriteFile(AssetFolder() / "sub.json/inner.json", Description("1", {}));
  // Links are never followed, to a description beside them or elsewhere.
  fs::create_symlink("prodA.json", AssetFolder() / "linked.json");
  WriteFile(dir_.Path() / "outside.json", Description("1", {{"https://h.example/pkg/o.zip", "1"}}));
  fs::create_symlink(dir_.Path() / "outside.json", AssetFolder() / "outside.json");
  // Two lists name 2.msu; only present patch files count.
  WriteFile(AssetFolder() / "patch/one.json", PatchList({{"KB1", "1.msu", 10}, {"KB2", "2.msu", 20}}));
  WriteFile(AssetFolder() / "patch/two.json", PatchList({{"KB2", "2.msu", 20}, {"KB3", "3.msu", 30}}));
  WriteFile(UpdateFolder() / "PatchFiles/1.msu", "1");
  WriteFile(UpdateFolder() / "PatchFiles/2.msu", "2");

  EventRecorder rec;
  CLogic engine(&rec);
  Run(engine, rec);

  struct Expect {
    std::wstring key;
    DataItemState state;
    std::wstring version;
    int64_t total;
  };
  const std::vector<Expect> products = {
      {L"prodA", DataItemState::Pending, L"1.1.0.0", 100},
      {L"norwen_console", DataItemState::ManualUpdate, L"9.0", 7},
      {L"prodEmpty", DataItemState::NotNeeded, L"2.3.4.5", 0},
      {L"prodLocal", DataItemState::Pending, L"3.0", 33},
      {L"prodMissing", DataItemState::Unchecked, L"3.0", 0},
      {L"broken", DataItemState::Unchecked, L"-", 0},
      {L"nodata", DataItemState::Unchecked, L"-", 0},
      {L"a=b", DataItemState::Unchecked, L"-", 0},
  };
  ASSERT_EQ(engine.items.size(), products.size() + 2);
  // The rows come in the order of the file names, whatever order the folder lists them in.
  std::vector<std::wstring> keys, sorted;
  for (size_t i = 0; i < products.size(); ++i) keys.push_back(engine.items[i].key);
  for (const Expect& e : products) sorted.push_back(e.key);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(keys, sorted);
  for (const Expect& e : products) {
    const DataItem* item = Find(engine, e.key);
    ASSERT_NE(item, nullptr) << platform::WideToUtf8(e.key);
    EXPECT_EQ(item->name, e.key);
    EXPECT_EQ(item->state, e.state) << platform::WideToUtf8(e.key);
    EXPECT_EQ(item->version, e.version) << platform::WideToUtf8(e.key);
    EXPECT_EQ(item->totalBytes, e.total) << platform::WideToUtf8(e.key);
    EXPECT_TRUE(item->selected);
  }
  const size_t n = products.size();
  const DataItem& experience = engine.items[n];
  EXPECT_EQ(experience.name, L"ids_e_i_data");
  EXPECT_EQ(experience.key, L"ids_e_i_data");
  EXPECT_EQ(experience.state, DataItemState::Pending);  // marks to return
  const DataItem& patch = engine.items[n + 1];
  EXPECT_EQ(patch.name, L"ids_patch_file");
  EXPECT_EQ(patch.key, L"PatchFiles");
  EXPECT_EQ(patch.state, DataItemState::Pending);
  ASSERT_EQ(patch.files.size(), 2u);
  EXPECT_EQ(patch.files[0].fileName, "2.msu");  // descending, each name once
  EXPECT_EQ(patch.files[1].fileName, "1.msu");
  EXPECT_EQ(patch.totalBytes, 30);

  std::vector<std::pair<int, uintptr_t>> expected;
  for (size_t i = 0; i < n; ++i) expected.emplace_back(LogicEvent::PrepareItemResult, i);
  expected.emplace_back(LogicEvent::PrepareExperienceItem, n);
  expected.emplace_back(LogicEvent::PrepareItemAdded, n + 1);
  expected.emplace_back(LogicEvent::PrepareItemResult, n + 1);
  expected.emplace_back(LogicEvent::PrepareFinished, 1);
  EXPECT_EQ(rec.CodesAndParams(), expected);
  for (const RecordedEvent& e : rec.Events()) EXPECT_TRUE(e.busy);
  EXPECT_FALSE(engine.busy.load());
}

// Nothing carried: no product items, no experience item without the sync's key, the patch item
// with nothing to do, and a successful finish.
TEST_F(PrepareTaskTest, MissingAssetFolder) {
  EventRecorder rec;
  CLogic engine(&rec);
  Run(engine, rec);
  ASSERT_EQ(engine.items.size(), 1u);
  EXPECT_EQ(engine.items[0].key, L"PatchFiles");
  EXPECT_EQ(engine.items[0].state, DataItemState::NotNeeded);
  const std::vector<std::pair<int, uintptr_t>> expected = {
      {LogicEvent::PrepareItemAdded, 0}, {LogicEvent::PrepareItemResult, 0}, {LogicEvent::PrepareFinished, 1}};
  EXPECT_EQ(rec.CodesAndParams(), expected);
}

// The experience item without marks to return; patch lists whose files were not carried; a
// description that fails makes the product part fail, and the patch scan still counts.
TEST_F(PrepareTaskTest, ExperienceWithoutMarksAndPatchesNotCarried) {
  Set(L"ids_e_i_data", L"-");
  WriteFile(AssetFolder() / "broken.json", "not json");
  WriteFile(AssetFolder() / "patch/one.json", PatchList({{"KB1", "1.msu", 10}}));
  EventRecorder rec;
  CLogic engine(&rec);
  Run(engine, rec);
  ASSERT_EQ(engine.items.size(), 3u);
  EXPECT_EQ(engine.items[0].state, DataItemState::Unchecked);
  EXPECT_EQ(engine.items[1].key, L"ids_e_i_data");
  EXPECT_EQ(engine.items[1].state, DataItemState::NotNeeded);
  EXPECT_EQ(engine.items[2].state, DataItemState::NotNeeded);
  EXPECT_TRUE(engine.items[2].files.empty());
  EXPECT_EQ(rec.CodesAndParams().back(), std::make_pair(static_cast<int>(LogicEvent::PrepareFinished), uintptr_t{1}));
}

// Cancel after the first product: the walk stops, the experience and patch items still come,
// the patch scan is skipped (state 0) and the finish reports the one product read.
TEST_F(PrepareTaskTest, CancelStopsTheWalk) {
  Set(L"ids_e_i_data", L"-");
  for (const char* name : {"p1", "p2", "p3"})
    WriteFile(AssetFolder() / (std::string(name) + ".json"), Description("1", {{"https://h.example/d/f.zip", "5"}}));
  WriteFile(AssetFolder() / "patch/one.json", PatchList({{"KB1", "1.msu", 10}}));
  WriteFile(UpdateFolder() / "PatchFiles/1.msu", "1");
  EventRecorder rec;
  CLogic engine(&rec);
  rec.OnEvent([&engine](int code, uintptr_t) {
    if (code == LogicEvent::PrepareItemResult) engine.cancel.store(true);
  });
  Run(engine, rec);
  ASSERT_EQ(engine.items.size(), 3u);
  EXPECT_EQ(engine.items[0].state, DataItemState::Pending);
  EXPECT_EQ(engine.items[1].key, L"ids_e_i_data");
  EXPECT_EQ(engine.items[2].key, L"PatchFiles");
  EXPECT_EQ(engine.items[2].state, DataItemState::Unchecked);
  EXPECT_TRUE(engine.items[2].files.empty());
  const std::vector<std::pair<int, uintptr_t>> expected = {
      {LogicEvent::PrepareItemResult, 0}, {LogicEvent::PrepareExperienceItem, 1}, {LogicEvent::PrepareItemAdded, 2},
      {LogicEvent::PrepareItemResult, 2}, {LogicEvent::PrepareFinished, 1}};
  EXPECT_EQ(rec.CodesAndParams(), expected);
}

}  // namespace
