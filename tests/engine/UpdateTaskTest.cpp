// Task 5 without a reachable object store: the events and states of items that need no upload,
// the experience item's mark return, items without records, a cancel before the first item, and
// the patch notice that goes out with the KB ids of earlier runs even when a patch file fails.
#include <gtest/gtest.h>

#include "engine/CUpdater.h"
#include "platform/Text.h"
#include "tests/engine/CenterFixture.h"

namespace {

using peers::CenterEndpoint;
using Events = std::vector<std::pair<int, uintptr_t>>;
constexpr int kStarted = LogicEvent::UpdateItemStarted;
constexpr int kResult = LogicEvent::UpdateItemResult;
constexpr int kFinished = LogicEvent::UpdateFinished;
constexpr int kFile = LogicEvent::CurrentFile;

DataItem Item(const std::wstring& name, const std::wstring& key, DataItemState state, bool selected = true) {
  DataItem item;
  item.name = name;
  item.key = key;
  item.state = state;
  item.selected = selected;
  return item;
}

class UpdateTaskTest : public CenterFixture {
 protected:
  void SetUp() override {
    CenterFixture::SetUp();
    CUpdater::ResetProcessStateForTesting();
  }
  void Run(CLogic& engine, EventRecorder& recorder) { RunTask(engine, recorder, TaskType::UpdateData, kFinished); }
  std::wstring UploadSection() const { return L"partition_offset_Upload_" + oid_ + L"_" + id_; }
  // A record whose local file does not exist: its upload fails before any request.
  DownloadRecord Missing(const std::string& name, const std::string& kbid = "") {
    DownloadRecord r;
    r.fileName = name;
    r.url = "https://packages.example/dir/" + name;
    r.kbid = kbid;
    r.fileSize = 10;
    r.localPath = platform::Utf8ToWide((AssetFolder() / name).string());
    return r;
  }
};

TEST_F(UpdateTaskTest, EmptyListSendsOnlyTheLastEventWithZero) {
  EventRecorder recorder;
  CLogic engine(&recorder);
  Run(engine, recorder);
  EXPECT_EQ(recorder.CodesAndParams(), (Events{{kFinished, 0}}));
  EXPECT_TRUE(recorder.Events().back().busy);
}

TEST_F(UpdateTaskTest, ItemsWithoutWorkKeepTheirStates) {
  EventRecorder recorder;
  CLogic engine(&recorder);
  engine.items = {
      Item(L"p0", L"unselected", DataItemState::Failed, false),
      Item(L"p1", L"unchecked", DataItemState::Unchecked),
      Item(L"p2", L"manual", DataItemState::ManualUpdate),
      Item(L"p3", L"done", DataItemState::Done),
      Item(L"p4", L"notneeded", DataItemState::NotNeeded),
      Item(kExperienceItemName, kExperienceItemName, DataItemState::UploadFailed),
  };
  Run(engine, recorder);
  EXPECT_EQ(recorder.CodesAndParams(),
            (Events{{kStarted, 3}, {kResult, 3}, {kStarted, 4}, {kResult, 4}, {kStarted, 5}, {kResult, 5}, {kFinished, 0}}));
  const DataItemState expected[] = {DataItemState::Failed, DataItemState::Unchecked, DataItemState::ManualUpdate,
                                    DataItemState::Done, DataItemState::NotNeeded, DataItemState::UploadFailed};
  for (size_t i = 0; i < engine.items.size(); ++i) EXPECT_EQ(engine.items[i].state, expected[i]) << i;
  EXPECT_TRUE(State().Requests().empty());
}

TEST_F(UpdateTaskTest, ExperienceItemReturnsTheMarksAndAloneCountsAsSuccess) {
  SetSetting(UploadSection(), L"partition", L"0,");
  SetSetting(UploadSection(), L"offset", L"5,");
  EventRecorder recorder;
  CLogic engine(&recorder);
  engine.items = {Item(kExperienceItemName, kExperienceItemName, DataItemState::Pending),
                  Item(L"p", L"norwen_win_client", DataItemState::Pending)};  // no records: fails
  std::vector<DataItemState> seen;
  recorder.OnEvent([&](int code, uintptr_t) {
    if (code == kStarted) seen.push_back(engine.items[0].state);
  });
  Run(engine, recorder);
  EXPECT_EQ(recorder.CodesAndParams(),
            (Events{{kStarted, 0}, {kStarted, 0}, {kResult, 0}, {kStarted, 1}, {kResult, 1}, {kFinished, 1}}));
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[1], DataItemState::ReturningMarks);
  EXPECT_EQ(engine.items[0].state, DataItemState::Done);
  EXPECT_EQ(engine.items[1].state, DataItemState::Failed);
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ConsumeMark), 1u);
  // The product item without records asked for nothing: no keys, no packet sync.
  EXPECT_EQ(State().CountRequests(CenterEndpoint::ObjectStoreKey), 0u);
  EXPECT_EQ(State().CountRequests(CenterEndpoint::PacketSync), 0u);
}

TEST_F(UpdateTaskTest, ExperienceItemWithoutMarksFails) {
  EventRecorder recorder;
  CLogic engine(&recorder);
  engine.items = {Item(kExperienceItemName, kExperienceItemName, DataItemState::Failed)};
  Run(engine, recorder);
  EXPECT_EQ(engine.items[0].state, DataItemState::Failed);
  EXPECT_EQ(recorder.CodesAndParams(), (Events{{kStarted, 0}, {kStarted, 0}, {kResult, 0}, {kFinished, 0}}));
}

TEST_F(UpdateTaskTest, CancelBeforeTheFirstItemSendsOnlyTheLastEvent) {
  EventRecorder recorder;
  CLogic engine(&recorder);
  engine.items = {Item(L"p", L"norwen_win_client", DataItemState::Done)};
  engine.cancel.store(true);
  recorder.Watch(&engine);
  engine.UpdateData();  // on this thread: StartTask would clear the flag
  EXPECT_EQ(recorder.CodesAndParams(), (Events{{kFinished, 0}}));
}

TEST_F(UpdateTaskTest, PatchNoticeCarriesEarlierIdsEvenWhenAFileFails) {
  EventRecorder recorder;
  CLogic engine(&recorder);
  engine.notifyKbids = {"KB9", "KB10"};  // from an earlier run of this engine
  DataItem patch = Item(kPatchItemName, kPatchItemKey, DataItemState::Pending);
  patch.files = {Missing("a.msu", "KB1"), Missing("b.msu", "KB2")};
  DataItem product = Item(L"p", L"norwen_win_client", DataItemState::Failed);
  product.files = {Missing("c.zip")};
  engine.items = {patch, product, Item(kPatchItemName, kPatchItemKey, DataItemState::Pending)};
  Run(engine, recorder);
  std::vector<int> codes;
  std::vector<std::wstring> files;
  for (const RecordedEvent& e : recorder.Events()) {
    codes.push_back(e.code);
    if (e.code == kFile) files.push_back(e.fileName);
  }
  EXPECT_EQ(codes, (std::vector<int>{kStarted, kFile, kResult, kStarted, kFile, kResult, kStarted, kResult, kFinished}));
  EXPECT_EQ(files, (std::vector<std::wstring>{L"a.msu", L"c.zip"}));  // b.msu is not tried
  for (const DataItem& item : engine.items) EXPECT_EQ(item.state, DataItemState::Failed);
  // One notice for the first patch item; the one without records sends nothing.
  const auto requests = State().Requests();
  std::vector<std::string> notices;
  for (const auto& r : requests)
    if (r.path == "/PatchV1/IsolationToolNotifyPatch") notices.push_back(r.body);
  EXPECT_EQ(notices, (std::vector<std::string>{
                         "{\"asset_id\":{\"oid\":\"org1\",\"id\":\"asset1\"},\"kb_ids\":[\"KB10\",\"KB9\"]}"}));
  EXPECT_EQ(State().CountRequests(CenterEndpoint::PacketSync), 0u);
}

}  // namespace
