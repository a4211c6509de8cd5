// Task 3 on product and patch items against a loopback HTTPS download host: events and their
// parameters, item states and the flag of the last event, files already present, resumed and
// corrupted transfers, cancel, and the byte progress of an item.

#include <filesystem>
#include <fstream>

#include "platform/Text.h"
#include "tests/engine/CheckFixture.h"
#include "tests/support/Md5Hex.h"

namespace {

using testsupport::Md5Hex;

std::string Bytes(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 % 251);
  return s;
}

class DownloadTaskTest : public CheckFixture {
 protected:
  // Package files go to data/inst/update/<channel>/, beside the asset's folder.
  std::filesystem::path PackageFolder() const { return UpdateFolder() / "prod"; }
  // A record of a file that the host serves at /pkg/<name> with the right MD5.
  DownloadRecord Served(const std::string& name, const std::string& bytes) {
    host_->SetFile("/pkg/" + name, bytes);
    return Record(name, bytes);
  }
  DownloadRecord Record(const std::string& name, const std::string& bytes) {
    DownloadRecord r;
    r.fileName = name;
    r.url = host_->Url("/pkg/" + name);
    r.md5 = Md5Hex(bytes);
    r.fileSize = bytes.size();
    r.localPath = platform::Utf8ToWide((PackageFolder() / name).string());
    return r;
  }
  static DataItem Item(const std::wstring& key, DataItemState state, std::vector<DownloadRecord> files,
                       bool selected = true) {
    DataItem item;
    item.key = key;
    item.state = state;
    item.selected = selected;
    item.files = std::move(files);
    return item;
  }
  void Run(CLogic& engine, EventRecorder& recorder) {
    recorder.Watch(&engine);
    engine.StartTask(TaskType::DownloadData);
    ASSERT_TRUE(recorder.WaitFor(LogicEvent::TransferFinished));
    ASSERT_TRUE(WaitIdle(engine));
  }
  size_t Gets(const std::string& name) {
    size_t n = 0;
    for (const auto& r : host_->Requests("/pkg/" + name)) n += r.method == "GET" ? 1 : 0;
    return n;
  }
};

using Events = std::vector<std::pair<int, uintptr_t>>;

TEST_F(DownloadTaskTest, EventsStatesAndFlagFollowTheItems) {
  EventRecorder recorder;
  CLogic engine(&recorder);
  DownloadRecord missing = Record("missing.bin", "x");  // not served: 404
  engine.items = {
      Item(L"good", DataItemState::Pending, {Served("a.bin", Bytes(300, 'a')), Served("b.bin", Bytes(200, 'b'))}),
      Item(L"unselected", DataItemState::Pending, {Served("u.bin", "u")}, false),
      Item(L"unchecked", DataItemState::Unchecked, {Served("z.bin", "z")}),
      Item(L"done", DataItemState::Done, {}),
      Item(L"failing", DataItemState::Failed, {missing, Served("c.bin", "c")}),
  };
  Run(engine, recorder);

  // The check-failed item is checked again (the platform has no description for it: it fails
  // again, with the check's result event between 7 and 8, and nothing is fetched).
  const Events expected = {{7, 0}, {16, 0}, {16, 0}, {8, 0}, {7, 2}, {5, 2}, {8, 2},
                           {7, 3}, {8, 3}, {7, 4}, {16, 0}, {8, 4}, {9, 1}};
  const std::vector<RecordedEvent> events = recorder.Events();
  ASSERT_EQ(events.size(), expected.size());
  std::vector<std::wstring> names;
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].code, expected[i].first) << i;
    if (events[i].code == LogicEvent::CurrentFile) {
      names.push_back(events[i].fileName);
    } else {
      EXPECT_EQ(events[i].param, expected[i].second) << i;
    }
  }
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a.bin", L"b.bin", L"missing.bin"}));
  EXPECT_EQ(engine.items[0].state, DataItemState::Done);
  EXPECT_EQ(engine.items[1].state, DataItemState::Pending);
  EXPECT_EQ(engine.items[2].state, DataItemState::Unchecked);
  EXPECT_EQ(engine.items[3].state, DataItemState::Done);
  EXPECT_EQ(engine.items[4].state, DataItemState::Failed);
  EXPECT_EQ(ReadText(PackageFolder() / "a.bin"), Bytes(300, 'a'));
  EXPECT_FALSE(std::filesystem::exists(PackageFolder() / "missing.bin"));
  EXPECT_EQ(Gets("c.bin"), 0u) << "files after a failed one are not tried";
  EXPECT_EQ(Gets("u.bin") + Gets("z.bin"), 0u);
}

// A selected item whose check failed is checked again before its transfer, and the dialog hears
// the check's result: found files are fetched (event 7 again, as the row now waits for them),
// nothing to fetch ends it as not needed, a refusal leaves it check-failed.
TEST_F(DownloadTaskTest, CheckFailedItemIsCheckedAgainFirst) {
  SyncKeys({{L"norwen_win_client", L"1.0"}});
  const std::string bytes = Bytes(700, 'r');
  host_->SetFile("/pkg/r.bin", bytes);
  std::string fetched = Description("1.1", {host_->Url("/pkg/r.bin")}, std::to_string(bytes.size()));
  fetched.replace(fetched.find("0123456789abcdef0123456789abcdef"), 32, Md5Hex(bytes));
  const struct {
    const char* name;
    std::string description;  // empty: none, the export is refused with 404
    DataItemState state;
    Events events;
    uintptr_t flag;
  } cases[] = {
      {"refused again", "", DataItemState::Unchecked, {{7, 0}, {5, 0}, {8, 0}, {9, 0}}, 0},
      {"nothing to fetch", Description("1.0", {}), DataItemState::NotNeeded, {{7, 0}, {5, 0}, {8, 0}, {9, 0}}, 0},
      {"files found", fetched, DataItemState::Done, {{7, 0}, {5, 0}, {7, 0}, {16, 0}, {8, 0}, {9, 1}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.description.empty()) platform_->SetDescription("norwen_win_client", c.description);
    EventRecorder recorder;
    CLogic engine(&recorder);
    DataItem item = Item(L"norwen_win_client", DataItemState::Unchecked, {});
    item.name = item.key;
    engine.items = {item};
    Run(engine, recorder);
    Events events = recorder.CodesAndParams();
    for (auto& [code, param] : events) {
      if (code == LogicEvent::CurrentFile) param = 0;
    }
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(engine.items[0].state, c.state);
    EXPECT_EQ(recorder.CodesAndParams().back().second, c.flag);
  }
  EXPECT_EQ(ReadText(UpdateFolder() / "norwen_win_client/pkg/r.bin"), bytes);
  EXPECT_EQ(Gets("r.bin"), 1u);
}

TEST_F(DownloadTaskTest, ItemWithoutSelectedFileFailsAndFlagStaysFalse) {
  for (bool emptyList : {true, false}) {
    EventRecorder recorder;
    CLogic engine(&recorder);
    if (!emptyList) {
      DownloadRecord patch = Served("kb1.cab", "patch");
      patch.selected = 0;
      engine.items = {Item(kPatchItemKey, DataItemState::Pending, {patch})};
    }
    Run(engine, recorder);
    const Events expected = emptyList ? Events{{9, 0}} : Events{{7, 0}, {8, 0}, {9, 0}};
    EXPECT_EQ(recorder.CodesAndParams(), expected) << emptyList;
    if (!emptyList) {
      EXPECT_EQ(engine.items[0].state, DataItemState::Failed);
    }
  }
  EXPECT_EQ(Gets("kb1.cab"), 0u);
}

TEST_F(DownloadTaskTest, PresentValidFileIsKeptAndProgressCoversTheItem) {
  const std::string first = Bytes(1000, 'p');
  const std::string second = Bytes(3000, 'q');
  DownloadRecord present = Served("present.bin", first);
  std::filesystem::create_directories(PackageFolder());
  std::ofstream(PackageFolder() / "present.bin", std::ios::binary) << first;
  EventRecorder recorder;
  CLogic engine(&recorder);
  engine.items = {Item(L"prod", DataItemState::Pending, {present, Served("second.bin", second)})};
  Run(engine, recorder);
  EXPECT_EQ(engine.items[0].state, DataItemState::Done);
  EXPECT_EQ(Gets("present.bin"), 0u);
  EXPECT_EQ(Gets("second.bin"), 1u);
  EXPECT_EQ(engine.progressTotal.load(), 4000);
  EXPECT_EQ(engine.progressDone.load(), 4000);
}

TEST_F(DownloadTaskTest, BrokenTransferResumesAndWrongBytesFailTheItem) {
  const std::string big = Bytes(200000, 'r');
  DownloadRecord resumed = Served("resumed.bin", big);
  host_->PushFault("/pkg/resumed.bin", testpeer::Fault::Cut(50000));
  DownloadRecord corrupt = Served("corrupt.bin", Bytes(500, 'c'));
  host_->PushFault("/pkg/corrupt.bin", testpeer::Fault::WrongBytes());
  EventRecorder recorder;
  CLogic engine(&recorder);
  engine.items = {Item(L"resume", DataItemState::Pending, {resumed}),
                  Item(L"corrupt", DataItemState::Pending, {corrupt})};
  Run(engine, recorder);

  EXPECT_EQ(engine.items[0].state, DataItemState::Done);
  EXPECT_EQ(ReadText(PackageFolder() / "resumed.bin"), big);
  const auto gets = host_->Requests("/pkg/resumed.bin");
  ASSERT_GE(gets.size(), 2u);
  EXPECT_FALSE(gets[1].Header("Range").empty()) << "the second attempt resumes";

  EXPECT_EQ(engine.items[1].state, DataItemState::Failed);
  EXPECT_TRUE(std::filesystem::exists(PackageFolder() / "corrupt.bin")) << "a file failing its check stays";
  EXPECT_NE(LogText().find("校验文件失败"), std::string::npos);
  EXPECT_EQ(recorder.CodesAndParams().back(), (std::pair<int, uintptr_t>{9, 1}));
}

TEST_F(DownloadTaskTest, CancelDuringAnItemEndsItAndStopsBeforeTheNext) {
  DownloadRecord slow = Served("slow.bin", Bytes(100000, 's'));
  EventRecorder recorder;
  CLogic engine(&recorder);
  recorder.OnEvent([&engine](int code, uintptr_t) {
    if (code == LogicEvent::CurrentFile) engine.cancel.store(true);
  });
  engine.items = {Item(L"first", DataItemState::Pending, {slow}),
                  Item(L"second", DataItemState::Pending, {Served("next.bin", "n")})};
  Run(engine, recorder);
  std::vector<int> codes;
  for (const RecordedEvent& e : recorder.Events()) codes.push_back(e.code);
  EXPECT_EQ(codes, (std::vector<int>{7, 16, 8, 9}));
  EXPECT_EQ(recorder.CodesAndParams().back(), (std::pair<int, uintptr_t>{9, 0}));
  EXPECT_EQ(engine.items[0].state, DataItemState::Failed);
  EXPECT_EQ(engine.items[1].state, DataItemState::Pending);
  EXPECT_FALSE(std::filesystem::exists(PackageFolder() / "slow.bin"));
  EXPECT_EQ(Gets("next.bin"), 0u);
}

TEST_F(DownloadTaskTest, LocalPathOutsideTheDataFolderIsRefused) {
  DownloadRecord outside = Served("evil.bin", "e");
  outside.localPath = platform::Utf8ToWide((PackageFolder() / ".." / ".." / ".." / "evil.bin").string());
  EventRecorder recorder;
  CLogic engine(&recorder);
  engine.items = {Item(L"prod", DataItemState::Pending, {outside})};
  Run(engine, recorder);
  EXPECT_EQ(engine.items[0].state, DataItemState::Failed);
  EXPECT_EQ(Gets("evil.bin"), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "data" / "evil.bin"));
}

// A channel id from the center that names an asset folder would let a package replace the
// descriptions, patch lists or experience data kept there: such targets fail their item.
TEST_F(DownloadTaskTest, TargetsInAnAssetFolderAreRefused) {
  const std::string stored = "{\"experience_improved_data\":[]}";
  const std::filesystem::path experience = AssetFolder() / "experience_improved_data";
  std::filesystem::create_directories(experience);
  std::ofstream(experience / "experience_improved_data-0.json", std::ios::binary) << stored;
  std::filesystem::create_directories(UpdateFolder() / "old_asset" / "experience_improved_data");
  const std::pair<const char*, std::filesystem::path> targets[] = {
      {"experience data file", experience / "experience_improved_data-0.json"},
      {"description", AssetFolder() / "norwen_win_client.json"},
      {"patch list", AssetFolder() / "patch" / "list.json"},
      {"another asset's folder", UpdateFolder() / "old_asset" / "x.json"},
  };
  for (const auto& [name, target] : targets) {
    SCOPED_TRACE(name);
    DownloadRecord record = Served("evil.json", "{\"experience_improved_data\":[1]}");
    record.localPath = platform::Utf8ToWide(target.string());
    EventRecorder recorder;
    CLogic engine(&recorder);
    engine.items = {Item(L"prod", DataItemState::Pending, {record})};
    Run(engine, recorder);
    EXPECT_EQ(engine.items[0].state, DataItemState::Failed);
    EXPECT_EQ(Gets("evil.json"), 0u);
  }
  EXPECT_EQ(ReadText(experience / "experience_improved_data-0.json"), stored);
  EXPECT_FALSE(std::filesystem::exists(AssetFolder() / "norwen_win_client.json"));
  EXPECT_NE(LogText().find("download refused"), std::string::npos);
}

}  // namespace
