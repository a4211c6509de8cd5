// The task engine's frame: start and dispatch, busy flag, cancel flag, progress pair, events.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>
#include <thread>

#include "engine/CLogic.h"
#include "engine/KnownDataTypes.h"
#include "engine/TaskFrame.h"
#include "tests/engine/EventRecorder.h"
#include "tests/support/TempDir.h"

namespace {

class TaskFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.PointExecutableHere("OfflineUpdTool"); }
  void TearDown() override { platform::SetModuleFileNameForTesting(L""); }
  testsupport::TempDir dir_;
};

TEST_F(TaskFrameTest, TaskTypeOutsideRangeRunsNothing) {
  for (int type : {6, -1}) {
    EventRecorder rec;
    {
      CLogic engine(&rec);
      rec.Watch(&engine);
      engine.StartTask(type);
      EXPECT_FALSE(engine.busy.load());
    }  // the destructor joins the task thread
    EXPECT_TRUE(rec.Events().empty()) << "type " << type;
  }
  CLogic::TaskThread(nullptr, TaskType::CheckUpdate);  // a null engine returns at once
}

// Each task runs the frame and sends its last event (task 2 without an asset: "not synchronized";
// task 4, which always reports its patch item first, is covered by its own tests)
// with parameter 0, with the busy flag still set during that event and cleared right after it.
TEST_F(TaskFrameTest, LastEventWhileBusyThenIdle) {
  const std::pair<int, int> cases[] = {{TaskType::CheckUpdate, LogicEvent::CheckNotSynced},
                                       {TaskType::DownloadData, LogicEvent::TransferFinished},
                                       {TaskType::UpdateData, LogicEvent::UpdateFinished}};
  for (auto [task, last] : cases) {
    EventRecorder rec;
    CLogic engine(&rec);
    rec.Watch(&engine);
    engine.StartTask(task);
    ASSERT_TRUE(rec.WaitFor(last));
    ASSERT_TRUE(WaitIdle(engine));
    auto events = rec.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, last);
    EXPECT_EQ(events[0].param, 0u);
    EXPECT_TRUE(events[0].busy) << "task " << task;
  }
}

// The end hook runs once per started task, on the task thread, after the body has returned (the
// busy flag already cleared), also for a task that sends no event at all.
TEST_F(TaskFrameTest, EndHookRunsAfterEveryTaskBody) {
  std::mutex mutex;
  std::vector<std::pair<int, bool>> ended;  // task, busy at the hook
  {
    EventRecorder rec;
    CLogic engine(&rec);
    rec.Watch(&engine);
    const std::thread::id owner = std::this_thread::get_id();
    engine.SetTaskEndHook([&](int task) {
      EXPECT_NE(std::this_thread::get_id(), owner);
      std::lock_guard<std::mutex> lock(mutex);
      ended.emplace_back(task, engine.busy.load());
    });
    engine.StartTask(TaskType::CheckUpdate);
    engine.StartTask(7);  // no body, no event
  }  // the destructor joins the last task thread
  EXPECT_EQ(ended, (std::vector<std::pair<int, bool>>{{TaskType::CheckUpdate, false}, {7, false}}));
}

// Without a sink every task still runs its body to the end (the end hook follows the body's
// return) and leaves the engine idle: no event is needed to get past any step.
TEST_F(TaskFrameTest, EngineWithoutSinkRunsToTheEnd) {
  std::mutex mutex;
  std::vector<std::pair<int, bool>> ended;  // task, busy at the hook
  std::vector<std::pair<int, bool>> expected;
  {
    CLogic engine(nullptr);
    engine.SetTaskEndHook([&](int task) {
      std::lock_guard<std::mutex> lock(mutex);
      ended.emplace_back(task, engine.busy.load());
    });
    for (int task = TaskType::SyncData; task <= TaskType::UpdateData; ++task) {
      engine.StartTask(task);  // each start waits for the previous task
      expected.emplace_back(task, false);
    }
  }  // the destructor waits for the last
  EXPECT_EQ(ended, expected);
}

TEST_F(TaskFrameTest, StartClearsCancelOfThePreviousTask) {
  EventRecorder rec;
  CLogic engine(&rec);
  bool cancelSeen = true;
  rec.OnEvent([&](int, uintptr_t) { cancelSeen = engine.IsCancel(); });
  engine.cancel.store(true);
  EXPECT_TRUE(engine.IsCancel());
  engine.StartTask(TaskType::CheckUpdate);
  ASSERT_TRUE(rec.WaitFor(LogicEvent::CheckNotSynced));
  ASSERT_TRUE(WaitIdle(engine));
  EXPECT_FALSE(cancelSeen);
}

TEST_F(TaskFrameTest, ProgressIsStoredUnchanged) {
  CLogic engine(nullptr);
  const std::pair<int64_t, int64_t> cases[] = {{1000, 250}, {1000, 5000}, {-1, 0}, {INT64_MAX, INT64_MIN}};
  for (auto [total, done] : cases) {
    engine.OnProgress(total, done);
    EXPECT_EQ(engine.progressTotal.load(), total);
    EXPECT_EQ(engine.progressDone.load(), done);
  }
}

// Tasks started back to back run one after the other, in order.
TEST_F(TaskFrameTest, BackToBackStartsRunInOrder) {
  EventRecorder rec;
  CLogic engine(&rec);
  rec.OnEvent([](int, uintptr_t) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
  engine.StartTask(TaskType::CheckUpdate);
  engine.StartTask(TaskType::DownloadData);
  engine.StartTask(TaskType::UpdateData);
  ASSERT_TRUE(rec.WaitFor(LogicEvent::UpdateFinished));
  ASSERT_TRUE(WaitIdle(engine));
  EXPECT_EQ(rec.CodesAndParams(), (std::vector<std::pair<int, uintptr_t>>{
                                      {LogicEvent::CheckNotSynced, 0},
                                      {LogicEvent::TransferFinished, 0},
                                      {LogicEvent::UpdateFinished, 0}}));
}

// An owner that asks for a task from inside an event on the task thread is refused instead of
// waiting for itself; an engine destroyed while its task runs waits for the task.
TEST_F(TaskFrameTest, NoDeadlockAndNoTaskOutlivesItsEngine) {
  EventRecorder rec;
  auto engine = std::make_unique<CLogic>(&rec);
  CLogic* raw = engine.get();
  rec.OnEvent([&](int code, uintptr_t) {
    if (code == LogicEvent::CheckNotSynced) raw->StartTask(TaskType::DownloadData);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  });
  engine->StartTask(TaskType::CheckUpdate);
  engine.reset();
  EXPECT_EQ(rec.CodesAndParams(), (std::vector<std::pair<int, uintptr_t>>{{LogicEvent::CheckNotSynced, 0}}));
}

TEST_F(TaskFrameTest, KnownDataTypes) {
  EXPECT_EQ(KnownDataTypes().size(), 30u);
  EXPECT_EQ(KnownDataTypesInOrder().front(), "norwen_win_client");
  EXPECT_EQ(KnownDataTypesInOrder().back(), "norwen_popwnd_protection");
  EXPECT_TRUE(IsKnownDataType("vrdx_edr_Docker"));
  EXPECT_FALSE(IsKnownDataType("vrdx_edr_docker"));
  EXPECT_FALSE(IsKnownDataType(""));
  EXPECT_STREQ(TaskFrame::StartLine(TaskType::SyncData), L"开始同步数据");
}

}  // namespace
