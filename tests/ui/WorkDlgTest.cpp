// The work dialog's own behaviour on a real window: the close guard, the selection of rows and
// the header box, the 1000 ms progress timer, task starts (also by fast double clicks), and the
// whole road of events from a real second thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "UiTestSupport.h"
#include "WorkDlgHarness.h"
#include "toolkit/TestDriver.h"
#include "ui/WorkDlgRunner.h"

namespace {

using toolkit::TestDriver;
using uitest::SeenBox;
using uitest::WorkDlgHarness;
using ui::WorkDlgMode;
using S = DataItemState;

const SeenBox kCancelQuestion{2, L"ids_cancel_the_operation", L""};

// Download dialog after its check: rows for a pending client, a virus base with nothing to do
// and the experience data waiting for upload; the status button offers the download.
void PrepareDownload(WorkDlgHarness& h) {
  h.AddItem(L"norwen_win_client", S::Pending, 1000);
  h.AddItem(L"norwen_win_virus", S::NotNeeded, 0);
  h.AddItem(L"ids_e_i_data", S::UploadPending, 10);
  for (uintptr_t i = 0; i < 3; ++i) h.Event(LogicEvent::CheckItemAdded, i);
  h.Event(LogicEvent::CheckFinished, 1);
}

void ClickRowCheck(WorkDlgHarness& h, size_t row) {
  TestDriver::Layout(h.Dlg());
  const toolkit::RECT& rc = h.Row(row)->GetCheckBox()->GetPos();
  ASSERT_TRUE(TestDriver::ClickAt(h.Dlg(), toolkit::POINT{rc.left + 8, (rc.top + rc.bottom) / 2}));
  TestDriver::RunUntilIdle(300);
}

TEST(WorkDlg, OpeningStartsTheFirstTaskOfTheMode) {
  const struct { WorkDlgMode mode; int task; const wchar_t* title; const wchar_t* status; } cases[] = {
      {WorkDlgMode::Sync, 0, L"ids_synchronization", L"ids_synchro_ing_please_wait"},
      {WorkDlgMode::Download, 2, L"ids_download", L"ids_cheking_updating_wait"},
      {WorkDlgMode::Update, 4, L"ids_update", L"ids_local_files_checking"},
  };
  for (const auto& c : cases) {
    WorkDlgHarness h(c.mode);
    EXPECT_EQ(h.startedTasks, std::vector<int>{c.task});
    EXPECT_EQ(h.Raw(L"TitleLabel"), c.title);
    EXPECT_EQ(h.Raw(L"StatusLable"), c.status);
    EXPECT_EQ(h.UserData(L"StatusButton"), L"ids_cancel");
    EXPECT_FALSE(h.Visible(L"ReTryButton"));
  }
}

// busy x origin (user close / forced close) x answer.
TEST(WorkDlg, CloseGuard) {
  const struct {
    const char* label;
    bool ended;  // the task's last event has come
    bool busy;
    toolkit::LPARAM origin;  // 0 the user, 1 a forced close
    int answer;
    bool asked, closed, cancel;
  } cases[] = {
      {"idle, user", true, false, 0, 1, false, true, false},
      {"past the last event, thread still finishing, user", true, true, 0, 1, false, true, false},
      {"busy, forced", false, true, 1, 1, false, true, false},
      {"busy, user, Cancel", false, true, 0, 0, true, false, false},
      {"busy, user, Confirm", false, true, 0, 1, true, false, true},
      {"starting, user, Cancel", false, false, 0, 0, true, false, false},
      {"ended without a last event, user, Confirm", false, false, 0, 1, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    uitest::BoxRecorder boxes;
    boxes.answers = {c.answer};
    WorkDlgHarness h(WorkDlgMode::Download);
    if (c.ended) h.Event(LogicEvent::CheckFinished, 1);
    h.Engine().busy = c.busy;
    toolkit::PostMessage(h.Dlg().GetHWND(), toolkit::WM_CLOSE, 0, c.origin);
    EXPECT_EQ(h.WaitClosed(c.closed ? 3000 : 300), c.closed);
    EXPECT_EQ(boxes.boxes, c.asked ? std::vector<SeenBox>{kCancelQuestion} : std::vector<SeenBox>{});
    EXPECT_EQ(h.Engine().cancel.load(), c.cancel);
  }
}

// Confirm pressed after the task ended meanwhile: the dialog closes.
TEST(WorkDlg, ConfirmAfterTheTaskEndedCloses) {
  uitest::BoxRecorder boxes;
  WorkDlgHarness h(WorkDlgMode::Download);
  h.Engine().busy = true;
  boxes.beforeAnswer = [&h](const SeenBox&) {
    h.Event(LogicEvent::CheckFinished, 1);
    h.Engine().busy = false;
  };
  TestDriver::Click(h.Dlg(), L"StatusButton");
  EXPECT_TRUE(h.WaitClosed());
  EXPECT_FALSE(h.Engine().cancel.load());
}

// A last event that closes the dialog while the cancel question is open: the question is
// answered first (nothing is destroyed under it), then the dialog closes.
TEST(WorkDlg, ForcedCloseWhileTheCancelQuestionIsOpen) {
  uitest::BoxRecorder boxes;
  boxes.answers = {0, 1};  // the question: Cancel; the result box: OK
  WorkDlgHarness h(WorkDlgMode::Download);
  h.Engine().busy = true;
  bool first = true;
  boxes.beforeAnswer = [&](const SeenBox&) {
    if (!first) return;
    first = false;
    h.Event(LogicEvent::CheckNotSynced, 0);  // the task's last event arrives: box + forced close
    h.Engine().busy = false;
    EXPECT_FALSE(h.Dlg().IsClosed());
  };
  toolkit::PostMessage(h.Dlg().GetHWND(), toolkit::WM_CLOSE, 0, 0);
  EXPECT_TRUE(h.WaitClosed());
  EXPECT_EQ(boxes.boxes, (std::vector<SeenBox>{kCancelQuestion,
                                               {1, L"ids_download_upload_failed", L"ids_please_synchronize_first"}}));
}

TEST(WorkDlg, HeaderAndRowCheckBoxesStayInStep) {
  WorkDlgHarness h(WorkDlgMode::Download);
  PrepareDownload(h);
  auto* header = dynamic_cast<toolkit::CCheckBoxUI*>(h.Find(L"DataTypeCheck"));
  ASSERT_NE(header, nullptr);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(h.Row(i)->GetCheckBox()->GetCheck()) << "new rows are checked";

  TestDriver::Click(h.Dlg(), L"DataTypeCheck");
  TestDriver::RunUntilIdle(300);
  EXPECT_FALSE(header->GetCheck());
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(h.Row(i)->GetCheckBox()->GetCheck());

  ClickRowCheck(h, 0);
  ClickRowCheck(h, 1);
  EXPECT_FALSE(header->GetCheck()) << "some checked: the header stays as it was";
  ClickRowCheck(h, 2);
  EXPECT_TRUE(header->GetCheck()) << "the last row checked checks the header";
  ClickRowCheck(h, 1);
  EXPECT_TRUE(header->GetCheck());
  for (size_t i : {0u, 2u}) EXPECT_TRUE(h.Row(i)->GetCheckBox()->GetCheck()) << "no row changed by the header";
  ClickRowCheck(h, 0);
  ClickRowCheck(h, 2);
  EXPECT_FALSE(header->GetCheck()) << "none checked unchecks the header";
}

TEST(WorkDlg, NothingToDoSelectedStartsNothing) {
  uitest::BoxRecorder boxes;
  WorkDlgHarness h(WorkDlgMode::Download);
  PrepareDownload(h);
  ClickRowCheck(h, 0);  // client unchecked; the virus base (state 4) stays checked
  ClickRowCheck(h, 2);  // experience data unchecked
  TestDriver::Click(h.Dlg(), L"StatusButton");
  TestDriver::RunUntilIdle(500);
  EXPECT_EQ(boxes.boxes, (std::vector<SeenBox>{{1, L"ids_download_upload_error", L"ids_no_d_u_data_re-select"}}));
  EXPECT_EQ(h.startedTasks, std::vector<int>{2});
  EXPECT_EQ(h.UserData(L"StatusButton"), L"ids_download_upload");
  EXPECT_FALSE(h.Engine().items[0].selected);
  EXPECT_TRUE(h.Engine().items[1].selected);
}

// A row whose check failed is work for the download step (the task checks it again): checked
// alone, it starts task 3. In the update step a failed check is not.
TEST(WorkDlg, CheckFailedRowAloneStartsTheDownloadOnly) {
  for (WorkDlgMode mode : {WorkDlgMode::Download, WorkDlgMode::Update}) {
    uitest::BoxRecorder boxes;
    WorkDlgHarness h(mode);
    h.AddItem(L"norwen_win_client", S::Unchecked);
    h.AddItem(L"norwen_win_virus", S::NotNeeded);
    const bool download = mode == WorkDlgMode::Download;
    for (uintptr_t i = 0; i < 2; ++i) h.Event(download ? LogicEvent::CheckItemAdded : LogicEvent::PrepareItemAdded, i);
    h.Event(download ? LogicEvent::CheckFinished : LogicEvent::PrepareFinished, 1);
    TestDriver::Click(h.Dlg(), L"StatusButton");
    TestDriver::RunUntilIdle(300);
    if (download) {
      EXPECT_TRUE(boxes.boxes.empty());
      EXPECT_EQ(h.startedTasks, (std::vector<int>{TaskType::CheckUpdate, TaskType::DownloadData}));
    } else {
      EXPECT_EQ(boxes.boxes, (std::vector<SeenBox>{{1, L"ids_update_error", L"ids_no_data_re-select"}}));
      EXPECT_EQ(h.startedTasks, (std::vector<int>{TaskType::PrepareUpdateData}));
    }
  }
}

// Two fast clicks: the first starts task 3, the second meets "ids_cancel" and only asks.
TEST(WorkDlg, SecondClickDuringAStartNeitherStartsNorCloses) {
  uitest::BoxRecorder boxes;
  boxes.answers = {0};
  WorkDlgHarness h(WorkDlgMode::Download);
  PrepareDownload(h);
  TestDriver::Click(h.Dlg(), L"StatusButton");
  TestDriver::Click(h.Dlg(), L"StatusButton");
  TestDriver::RunUntilIdle(500);
  EXPECT_EQ(h.startedTasks, (std::vector<int>{2, 3}));
  EXPECT_EQ(h.UserData(L"StatusButton"), L"ids_cancel");
  EXPECT_EQ(h.Raw(L"StatusLable"), L"ids_downloading_update");
  EXPECT_EQ(boxes.boxes, std::vector<SeenBox>{kCancelQuestion});
  EXPECT_FALSE(h.Dlg().IsClosed());
  EXPECT_TRUE(h.Engine().items[2].selected);
}

TEST(WorkDlg, ProgressTimerTexts) {
  const struct {
    const char* label;
    int64_t done, total;
    const wchar_t* file;
    const wchar_t* size;
    int value;
    const wchar_t* shown;
  } cases[] = {
      {"25 characters", 1572864, 12582912, L"abcdefghijklmnopqrstuvwxy", L"1.50 MB/12.00 MB", 12,
       L"abcdefghijklmnopqrst..."},
      {"exactly 20", 0, 0, L"abcdefghijklmnopqrst", L"0 Bytes/0 Bytes", 0, L"abcdefghijklmnopqrst"},
      {"done above total", 3000, 1000, L"中文文件名.zip", L"2.93KB/1000 Bytes", 100, L"中文文件名.zip"},
      {"huge counts", INT64_MAX, INT64_MAX, L"a", L"8589934592.00 GB/8589934592.00 GB", 100, L"a"},
      {"negative", -5, 100, L"", L"0 Bytes/100 Bytes", 0, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WorkDlgHarness h(WorkDlgMode::Download);
    PrepareDownload(h);
    TestDriver::Click(h.Dlg(), L"StatusButton");
    if (*c.file) h.Dlg().OnLogicEvent(LogicEvent::CurrentFile, reinterpret_cast<uintptr_t>(c.file));
    h.Engine().OnProgress(c.total, c.done);
    TestDriver::RunFor(1300);
    EXPECT_EQ(h.Raw(L"StatusLable"), L"ids_download_ing");
    EXPECT_EQ(h.Raw(L"SizeLable"), c.size);
    EXPECT_EQ(dynamic_cast<toolkit::CSliderUI*>(h.Find(L"ProgressBar"))->GetValue(), c.value);
    EXPECT_EQ(h.Raw(L"FileNameLable"), c.shown);
    if (*c.file) {
      EXPECT_EQ(h.Raw(L"FileLable"), L"ids_current_file");
      EXPECT_EQ(h.Find(L"FileNameLable")->GetToolTip(), c.file);
    }
  }
}

TEST(WorkDlg, TimerTextByModeAndStopAtTheLastEvent) {
  uitest::BoxRecorder boxes;
  WorkDlgHarness h(WorkDlgMode::Update);
  h.AddItem(L"norwen_win_client", S::Pending, 100);
  h.Event(LogicEvent::PrepareItemAdded, 0);
  h.Event(LogicEvent::PrepareFinished, 1);
  TestDriver::Click(h.Dlg(), L"StatusButton");
  h.Engine().OnProgress(100, 50);
  TestDriver::RunFor(1300);
  EXPECT_EQ(h.Raw(L"StatusLable"), L"ids_update_ing");
  EXPECT_EQ(h.Raw(L"SizeLable"), L"50 Bytes/100 Bytes");
  h.Engine().items[0].state = S::Done;
  h.Event(LogicEvent::UpdateFinished, 1);
  TestDriver::RunFor(1300);
  EXPECT_EQ(h.Raw(L"StatusLable"), L"") << "the timer stopped with the last event";
  EXPECT_EQ(h.Raw(L"SizeLable"), L" ");
  EXPECT_EQ(dynamic_cast<toolkit::CSliderUI*>(h.Find(L"ProgressBar"))->GetValue(), 100);
}

// Sync retry: with the experience item waiting, ReTryButton starts task 1 and the timer.
TEST(WorkDlg, SyncRetryStartsTheExperiencePull) {
  uitest::BoxRecorder boxes;
  WorkDlgHarness h(WorkDlgMode::Sync);
  h.AddItem(L"norwen_win_client", S::Unchecked);
  h.AddItem(L"ids_e_i_data", S::Pending);
  h.Event(LogicEvent::SyncItemAdded, 0);
  h.Event(LogicEvent::ExperienceItemAdded, 1);
  h.Event(LogicEvent::SyncFinished, 1);
  ASSERT_TRUE(h.Visible(L"ReTryButton"));
  TestDriver::Click(h.Dlg(), L"ReTryButton");
  TestDriver::RunUntilIdle(300);
  EXPECT_EQ(h.startedTasks, (std::vector<int>{0, 1}));
  EXPECT_FALSE(h.Visible(L"ReTryButton"));
  EXPECT_EQ(h.UserData(L"StatusButton"), L"ids_cancel");
  TestDriver::RunFor(1300);
  EXPECT_EQ(h.Raw(L"StatusLable"), L"ids_synchro_ing_later");
  EXPECT_TRUE(boxes.boxes.empty());
}

// The task thread returns without its last event (the sync's interface-error path): a first
// task's dialog closes without asking; after a second task the dialog is finished, offers the
// retry and closes without the cancel question.
TEST(WorkDlg, TaskThatEndsWithoutItsLastEventLeavesTheRunningState) {
  {
    uitest::BoxRecorder boxes;
    WorkDlgHarness h(WorkDlgMode::Sync);
    h.TaskThreadEnded(TaskType::SyncData);
    EXPECT_TRUE(h.WaitClosed());
    EXPECT_TRUE(boxes.boxes.empty());
  }
  uitest::BoxRecorder boxes;
  WorkDlgHarness h(WorkDlgMode::Download);
  PrepareDownload(h);
  h.TaskThreadEnded(TaskType::CheckUpdate);
  EXPECT_FALSE(h.Dlg().IsClosed());  // the check's last event came: nothing changes
  TestDriver::Click(h.Dlg(), L"StatusButton");
  ASSERT_EQ(h.startedTasks, (std::vector<int>{2, 3}));
  h.TaskThreadEnded(TaskType::DownloadData);
  EXPECT_EQ(h.UserData(L"StatusButton"), L"ids_finished");
  EXPECT_EQ(h.Raw(L"StatusLable"), L"");
  EXPECT_TRUE(h.Visible(L"ReTryButton"));
  EXPECT_EQ(h.UserData(L"ReTryButton"), L"ids_download_upload");
  TestDriver::RunFor(1300);
  EXPECT_EQ(h.Raw(L"StatusLable"), L"") << "the timer stopped";
  toolkit::PostMessage(h.Dlg().GetHWND(), toolkit::WM_CLOSE, 0, 0);
  EXPECT_TRUE(h.WaitClosed());
  EXPECT_TRUE(boxes.boxes.empty());
}

// A retry clicked while the engine still finishes its last task is carried out once the task
// thread has returned, not dropped; a click while a task really runs is not kept.
TEST(WorkDlg, RetryClickedWhileTheEngineFinishesRunsWhenItIsIdle) {
  uitest::BoxRecorder boxes;
  WorkDlgHarness h(WorkDlgMode::Download);
  PrepareDownload(h);
  h.TaskThreadEnded(TaskType::CheckUpdate);
  TestDriver::Click(h.Dlg(), L"StatusButton");
  h.Engine().items[0].state = S::Failed;
  h.Engine().busy = true;  // the task still finishes after its last event
  h.Event(LogicEvent::TransferFinished, 1);
  ASSERT_TRUE(h.Visible(L"ReTryButton"));
  TestDriver::Click(h.Dlg(), L"ReTryButton");
  TestDriver::RunUntilIdle(200);
  EXPECT_EQ(h.startedTasks, (std::vector<int>{2, 3}));
  h.Engine().busy = false;
  h.TaskThreadEnded(TaskType::DownloadData);
  EXPECT_EQ(h.startedTasks, (std::vector<int>{2, 3, 3}));
  EXPECT_FALSE(h.Visible(L"ReTryButton"));
  EXPECT_EQ(h.UserData(L"StatusButton"), L"ids_cancel");
  EXPECT_EQ(boxes.boxes, (std::vector<SeenBox>{{1, L"ids_partial_file_d_u_failed", L"ids_d_or_u_some_files_first"}}));
}

// The patch-selection button is usable only while no task runs: disabled from the check that
// adds it until that task has ended, and again while the download runs (also when a failed
// item shows it again).
TEST(WorkDlg, PatchButtonIsUsableOnlyWhileNoTaskRuns) {
  uitest::BoxRecorder boxes;
  WorkDlgHarness h(WorkDlgMode::Download);
  h.AddItem(L"norwen_win_client", S::Pending, 10);
  h.AddItem(L"ids_patch_file", S::Pending, 20);
  h.Engine().patchList.resize(3);
  for (uintptr_t i = 0; i < 2; ++i) h.Event(LogicEvent::CheckItemAdded, i);
  h.Event(LogicEvent::CheckItemResult, 1);
  toolkit::CButtonUI* button = h.Row(1)->GetPatchButton();
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->IsEnabled()) << "the check still runs";
  h.Engine().busy = true;
  h.Event(LogicEvent::CheckFinished, 1);
  EXPECT_FALSE(button->IsEnabled()) << "the check's thread still finishes";
  h.Engine().busy = false;
  h.TaskThreadEnded(TaskType::CheckUpdate);
  EXPECT_TRUE(button->IsEnabled());

  TestDriver::Click(h.Dlg(), L"StatusButton");
  EXPECT_FALSE(button->IsEnabled());
  h.Event(LogicEvent::TransferItemStarted, 0);
  h.Engine().items[0].state = S::Failed;
  h.Event(LogicEvent::TransferItemResult, 0);
  EXPECT_TRUE(button->IsVisible());
  EXPECT_FALSE(button->IsEnabled());
  h.Event(LogicEvent::TransferFinished, 1);
  h.TaskThreadEnded(TaskType::DownloadData);
  EXPECT_TRUE(button->IsEnabled());
}

// While the experience data is posted the timer shows the upload's text and its progress, not
// the download's; after the item the download's text is back.
TEST(WorkDlg, TimerShowsTheUploadWhileTheExperienceDataIsPosted) {
  uitest::BoxRecorder boxes;
  WorkDlgHarness h(WorkDlgMode::Download);
  PrepareDownload(h);
  TestDriver::Click(h.Dlg(), L"StatusButton");
  h.Event(LogicEvent::TransferItemStarted, 2);
  h.Engine().OnProgress(4096, 2048);
  TestDriver::RunFor(1300);
  EXPECT_EQ(h.Raw(L"StatusLable"), L"ids_upload_ing");
  EXPECT_EQ(h.Raw(L"SizeLable"), L"2.00KB/4.00KB");
  h.Engine().items[2].state = S::Uploaded;
  h.Event(LogicEvent::TransferItemResult, 2);
  TestDriver::RunFor(1300);
  EXPECT_EQ(h.Raw(L"StatusLable"), L"ids_download_ing");
}

// The user cancels the experience-data pull: the engine clears its cancel flag and reports the
// item as failed; the dialog shows no failure box, only the retry.
TEST(WorkDlg, CancelledPullShowsNoFailureBox) {
  uitest::BoxRecorder boxes;
  boxes.answers = {1};  // the cancel question: Confirm
  WorkDlgHarness h(WorkDlgMode::Sync);
  h.AddItem(L"ids_e_i_data", S::Pending);
  h.Event(LogicEvent::ExperienceItemAdded, 0);
  h.Event(LogicEvent::SyncFinished, 1);
  TestDriver::Click(h.Dlg(), L"ReTryButton");
  ASSERT_EQ(h.startedTasks, (std::vector<int>{0, 1}));
  h.Engine().busy = true;
  TestDriver::Click(h.Dlg(), L"StatusButton");
  TestDriver::RunUntilIdle(300);
  ASSERT_TRUE(h.Engine().cancel.load());
  h.Engine().cancel = false;  // as the pull does before its last event
  h.Engine().items[0].state = S::Failed;
  h.Event(LogicEvent::ExperienceSyncResult, 0);
  EXPECT_EQ(boxes.boxes, std::vector<SeenBox>{kCancelQuestion});
  EXPECT_TRUE(h.Visible(L"ReTryButton"));
  EXPECT_EQ(h.UserData(L"StatusButton"), L"ids_finished");
  EXPECT_FALSE(h.Dlg().IsClosed());
}

// A task body on a real second thread: every event crosses by a blocking send, the forced
// close of its last event closes the dialog, and the dialog is deleted only once the engine is
// idle again.
TEST(WorkDlg, EventsFromATaskThreadAndDeletionWhenIdle) {
  uitest::BoxRecorder boxes;
  std::thread task;
  std::atomic<bool> bodyDone{false};
  ui::WorkDlg::SetTaskStarterForTesting([&](CLogic& engine, int) {
    engine.busy = true;
    task = std::thread([&engine, &bodyDone] {
      DataItem item;
      item.name = item.key = L"norwen_win_client";
      engine.items.push_back(item);
      engine.sink->OnLogicEvent(LogicEvent::CheckItemAdded, 0);
      engine.sink->OnLogicEvent(LogicEvent::CheckFinished, 0);  // box, then forced close
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // still "returning"
      engine.busy = false;
      bodyDone = true;
    });
  });
  uitest::EnsureSkin();
  auto* dlg = new ui::WorkDlg(static_cast<int>(WorkDlgMode::Download));
  dlg->Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0);
  dlg->ShowWindow(true, true);
  ASSERT_TRUE(uitest::RunUntil([&] { return dlg->IsClosed(); }, 5000));
  EXPECT_EQ(dlg->Rows().size(), 1u);
  ui::DeleteWorkDlgWhenIdle(dlg);  // the engine is still busy: deletion waits
  EXPECT_TRUE(uitest::RunUntil([&] { return bodyDone.load(); }, 5000));
  TestDriver::RunUntilIdle(500);
  task.join();
  ui::WorkDlg::SetTaskStarterForTesting(nullptr);
  EXPECT_EQ(boxes.boxes, (std::vector<SeenBox>{{1, L"ids_check_failed", L"ids_check_failed_try_again"}}));
}

// The user cancels a download that runs on a real thread: the question, the cancel flag the task
// polls, its last event without a box, and the dialog left open with "ids_finished".
TEST(WorkDlg, CancelOfARunningDownloadFromItsThread) {
  uitest::BoxRecorder boxes;  // the question is answered with Confirm
  std::thread task;
  std::atomic<bool> bodyDone{false};
  WorkDlgHarness h(WorkDlgMode::Download);
  PrepareDownload(h);
  ui::WorkDlg::SetTaskStarterForTesting([&](CLogic& engine, int) {
    engine.busy = true;
    task = std::thread([&engine, &bodyDone] {
      engine.sink->OnLogicEvent(LogicEvent::TransferItemStarted, 0);
      for (int i = 0; i < 500 && !engine.IsCancel(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      engine.items[0].state = DataItemState::Failed;
      engine.sink->OnLogicEvent(LogicEvent::TransferItemResult, 0);
      engine.sink->OnLogicEvent(LogicEvent::TransferFinished, 0);
      engine.busy = false;
      bodyDone = true;
    });
  });
  TestDriver::Click(h.Dlg(), L"StatusButton");  // starts task 3
  TestDriver::RunUntilIdle(200);
  TestDriver::Click(h.Dlg(), L"StatusButton");  // "ids_cancel": the question
  EXPECT_TRUE(uitest::RunUntil([&] { return bodyDone.load(); }, 10000));
  TestDriver::RunUntilIdle(300);
  task.join();
  EXPECT_EQ(boxes.boxes, std::vector<SeenBox>{kCancelQuestion}) << "no result box after a cancel";
  EXPECT_FALSE(h.Dlg().IsClosed());
  EXPECT_EQ(h.UserData(L"StatusButton"), L"ids_finished");
  EXPECT_EQ(h.Row(0)->GetStateLabel()->GetRawText(), L"ids_download_failed");
  EXPECT_EQ(h.Raw(L"ReTryButton"), L"ids_download_upload");
  EXPECT_TRUE(h.Visible(L"ReTryButton"));
}

}  // namespace
