// The work dialog's reaction to each engine event, on a real dialog window: a table over event
// code x item state x flag x cancel, checking row texts, the status button's text and action,
// the status line, the retry button, every message box and whether the dialog closed.
#include <gtest/gtest.h>

#include <optional>

#include "WorkDlgHarness.h"
#include "engine/DataItem.h"

namespace {

using uitest::SeenBox;
using uitest::WorkDlgHarness;
using ui::WorkDlgMode;
using S = DataItemState;

constexpr const wchar_t* kPatch = L"ids_patch_file";
constexpr const wchar_t* kExp = L"ids_e_i_data";
constexpr const wchar_t* kClient = L"norwen_win_client";
constexpr const wchar_t* kVirus = L"norwen_win_virus";

struct Item {
  const wchar_t* name;
  S state;       // state while the rows are built
  S stateAfter;  // state when the event under test arrives
  int64_t bytes = 0;
};

struct RowCheck {
  size_t row;
  const wchar_t* state;    // null: not checked
  const wchar_t* version;  // null: not checked
  const wchar_t* size;     // null: not checked
};

struct Case {
  const char* label;
  WorkDlgMode mode;
  std::vector<Item> items;
  std::vector<std::pair<int, uintptr_t>> before;  // events after the rows are built
  int code;
  uintptr_t param;
  bool cancel;
  std::vector<RowCheck> rows;
  const wchar_t* statusButton;  // text and user data; null: not checked
  const wchar_t* statusLabel;   // null: not checked
  std::optional<const wchar_t*> retry;  // nullopt: not checked; null: hidden; else visible text
  std::vector<SeenBox> boxes;
  bool closed;
};

// The event that adds a row in each mode.
int AddEvent(WorkDlgMode mode) {
  switch (mode) {
    case WorkDlgMode::Sync: return LogicEvent::SyncItemAdded;
    case WorkDlgMode::Download: return LogicEvent::CheckItemAdded;
    default: return LogicEvent::PrepareItemAdded;
  }
}

void RunCase(const Case& c) {
  SCOPED_TRACE(c.label);
  uitest::BoxRecorder boxes;
  WorkDlgHarness h(c.mode);
  for (const Item& item : c.items) h.AddItem(item.name, item.state, item.bytes, L"2.0.1");
  for (size_t i = 0; i < c.items.size(); ++i) h.Event(AddEvent(c.mode), i);
  h.Engine().patchList.resize(12);
  for (size_t i = 0; i < c.items.size(); ++i) h.Engine().items[i].state = c.items[i].stateAfter;
  for (auto [code, param] : c.before) h.Event(code, param);
  boxes.boxes.clear();
  h.Engine().cancel = c.cancel;
  h.Event(c.code, c.param);

  EXPECT_EQ(boxes.boxes, c.boxes);
  EXPECT_EQ(h.WaitClosed(c.closed ? 3000 : 300), c.closed);
  if (c.closed) return;
  for (const RowCheck& r : c.rows) {
    ui::CMyListContainerElementUI* row = h.Row(r.row);
    ASSERT_NE(row, nullptr) << "row " << r.row;
    if (r.state) {
      EXPECT_EQ(row->GetStateLabel()->GetRawText(), r.state) << "row " << r.row;
    }
    if (r.version) {
      EXPECT_EQ(row->GetVersionLabel()->GetRawText(), r.version) << "row " << r.row;
    }
    if (r.size) {
      EXPECT_EQ(row->GetSizeLabel()->GetRawText(), r.size) << "row " << r.row;
    }
    // A cell's tooltip always follows its text.
    EXPECT_EQ(row->GetStateLabel()->GetToolTip(), row->GetStateLabel()->GetText()) << "row " << r.row;
    EXPECT_EQ(row->GetSizeLabel()->GetToolTip(), row->GetSizeLabel()->GetText()) << "row " << r.row;
  }
  if (c.statusButton) {
    EXPECT_EQ(h.Raw(L"StatusButton"), c.statusButton);
    EXPECT_EQ(h.UserData(L"StatusButton"), c.statusButton);
  }
  if (c.statusLabel) {
    EXPECT_EQ(h.Raw(L"StatusLable"), c.statusLabel);
  }
  if (c.retry.has_value()) {
    EXPECT_EQ(h.Visible(L"ReTryButton"), *c.retry != nullptr);
    if (*c.retry) {
      EXPECT_EQ(h.Raw(L"ReTryButton"), *c.retry);
      EXPECT_EQ(h.UserData(L"ReTryButton"), *c.retry);
    }
  }
}

const std::optional<const wchar_t*> kHidden = static_cast<const wchar_t*>(nullptr);
const std::optional<const wchar_t*> kAny = std::nullopt;

TEST(WorkDlgEvents, SyncMode) {
  const std::vector<Item> two = {{kClient, S::Unchecked, S::Unchecked}, {kVirus, S::Unchecked, S::Unchecked}};
  const Case cases[] = {
      {"0 settings missing", WorkDlgMode::Sync, {}, {}, 0, 0, false, {}, nullptr, nullptr, kAny,
       {{1, L"ids_synchronization_failure", L"ids_mulo_so_long0"}}, true},
      {"1 row built", WorkDlgMode::Sync, two, {}, 1, 1, false,
       {{0, L"ids_synchronization_completed", L"2.0.1", L"-"}, {1, L"ids_synchronization_completed", L"2.0.1", L"-"}},
       L"ids_cancel", L"ids_synchro_ing_please_wait", kHidden, {}, false},
      {"2 flag 0", WorkDlgMode::Sync, two, {}, 2, 0, false, {}, nullptr, nullptr, kAny,
       {{1, L"ids_synchronization_failure", L"ids_synchron_failed_try_again"}}, true},
      {"2 flag 0 cancelled", WorkDlgMode::Sync, two, {}, 2, 0, true, {}, nullptr, nullptr, kAny, {}, true},
      {"2 flag 1 no experience data", WorkDlgMode::Sync, two, {}, 2, 1, false, {}, L"ids_finished",
       L"ids_synchronization_success", kHidden, {{0, L"ids_synchronization_success", L"ids_mulo_too_long_1"}}, false},
      {"2 flag 1 experience item waits", WorkDlgMode::Sync,
       {{kClient, S::Unchecked, S::Unchecked}, {kExp, S::Pending, S::Pending}}, {{17, 1}}, 2, 1, false,
       {{1, L"ids_wait_synchronization", L"2.0.1", L"-"}}, L"ids_finished", L"ids_synchro_ei_data",
       L"ids_go_on_synchronization", {}, false},
      {"17 state 4 shows 0 bytes", WorkDlgMode::Sync, {{kExp, S::NotNeeded, S::NotNeeded}}, {}, 17, 0, false,
       {{0, L"ids_synchronization_completed", nullptr, L"0 Bytes"}}, nullptr, nullptr, kHidden, {}, false},
      {"17 state 0", WorkDlgMode::Sync, {{kExp, S::Unchecked, S::Unchecked}}, {}, 17, 0, false,
       {{0, L"ids_check_failed", nullptr, L"-"}}, nullptr, nullptr, kHidden, {}, false},
      {"18 pull starts", WorkDlgMode::Sync, {{kExp, S::Pending, S::Pending}}, {}, 18, 0, false,
       {{0, L"ids_synchro_ing", nullptr, nullptr}}, nullptr, nullptr, kAny, {}, false},
      {"19 state 2 offers the pull again", WorkDlgMode::Sync, {{kExp, S::Pending, S::Failed, 99}}, {}, 19, 0, false,
       {{0, L"ids_synchronization_failure", L"-", L"-"}}, L"ids_finished", L"", L"ids_go_on_synchronization",
       {{1, L"ids_synchronization_failure", L"ids_synchron_failed_try_again"}}, false},
      {"19 state 2 after the user's cancel: no failure box", WorkDlgMode::Sync, {{kExp, S::Pending, S::Failed, 99}}, {},
       19, 0, true, {{0, L"ids_synchronization_failure", L"-", L"-"}}, L"ids_finished", L"", L"ids_go_on_synchronization",
       {}, false},
      {"19 state 4 closes", WorkDlgMode::Sync, {{kExp, S::Pending, S::NotNeeded}}, {}, 19, 0, false, {}, nullptr,
       nullptr, kAny, {{1, L"ids_no_synchronization", L"ids_no_synchronization"}}, true},
      {"19 state 3, the cancel flag is not looked at", WorkDlgMode::Sync, {{kExp, S::Pending, S::Done, 1536}}, {}, 19, 0, true,
       {{0, L"ids_synchronization_completed", L"-", L"1.50KB"}}, L"ids_finished", L"ids_synchronization_completed",
       kHidden, {{0, L"ids_synchronization_success", L"ids_mulo_too_long_1"}}, false},
      {"19 state 0 closes", WorkDlgMode::Sync, {{kExp, S::Pending, S::Unchecked}}, {}, 19, 0, false, {}, nullptr,
       nullptr, kAny, {{1, L"ids_synchronization_failure", L"ids_synchronization_failure"}}, true},
      {"19 invalid index", WorkDlgMode::Sync, {{kExp, S::Pending, S::Pending}}, {}, 19, 7, false,
       {{0, L"ids_synchronization_completed", nullptr, nullptr}}, L"ids_cancel", nullptr, kAny, {}, false},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(WorkDlgEvents, DownloadCheck) {
  const std::vector<Item> list = {{kClient, S::Unchecked, S::Pending, 1572864},
                                  {kVirus, S::Unchecked, S::NotNeeded},
                                  {kPatch, S::Unchecked, S::Pending, 2048}};
  const Case cases[] = {
      {"3 not synchronized", WorkDlgMode::Download, {}, {}, 3, 0, false, {}, nullptr, nullptr, kAny,
       {{1, L"ids_download_upload_failed", L"ids_please_synchronize_first"}}, true},
      {"4 row built", WorkDlgMode::Download, list, {}, 4, 0, false,
       {{0, L"ids_check_ing_updata", L"2.0.1", L"-"}}, L"ids_cancel", L"ids_cheking_updating_wait", kHidden, {}, false},
      {"5 pending product", WorkDlgMode::Download, list, {}, 5, 0, false,
       {{0, L"ids_wait_to_be_downloaded", L"2.0.1", L"1.50 MB"}}, nullptr, nullptr, kAny, {}, false},
      {"5 nothing to download", WorkDlgMode::Download, list, {}, 5, 1, false,
       {{1, L"ids_no_need_to_download", L"2.0.1", L"-"}}, nullptr, nullptr, kAny, {}, false},
      {"5 check failed", WorkDlgMode::Download, {{kClient, S::Unchecked, S::Unchecked}}, {}, 5, 0, false,
       {{0, L"ids_check_failed", nullptr, L"-"}}, nullptr, nullptr, kAny, {}, false},
      {"6 flag 1 waits for the user", WorkDlgMode::Download, list, {}, 6, 1, false, {}, L"ids_download_upload",
       L"ids_select_data_to_d_and_u", kHidden, {}, false},
      {"6 flag 0", WorkDlgMode::Download, list, {}, 6, 0, false, {}, nullptr, nullptr, kAny,
       {{1, L"ids_check_failed", L"ids_check_failed_try_again"}}, true},
      {"6 cancelled", WorkDlgMode::Download, list, {}, 6, 1, true, {}, nullptr, nullptr, kAny, {}, true},
      {"20 upload pending", WorkDlgMode::Download, {{kExp, S::Unchecked, S::UploadPending, 3000}}, {}, 20, 0, false,
       {{0, L"ids_to_be_uploaded", L"-", L"2.93KB"}}, nullptr, nullptr, kAny, {}, false},
      {"20 nothing to upload", WorkDlgMode::Download, {{kExp, S::Unchecked, S::NotNeeded, 3000}}, {}, 20, 0, false,
       {{0, L"ids_no_need_to_upload", L"-", L"-"}}, nullptr, nullptr, kAny, {}, false},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(WorkDlgEvents, DownloadTransfer) {
  auto list = [](S client, S patch, S exp) {
    return std::vector<Item>{{kClient, S::Unchecked, client, 10}, {kPatch, S::Pending, patch, 20},
                             {kExp, S::Unchecked, exp, 30}};
  };
  const std::pair<int, uintptr_t> patchChecked{5, 1};
  const Case cases[] = {
      {"7 download starts", WorkDlgMode::Download, list(S::Pending, S::Pending, S::UploadPending), {patchChecked},
       7, 0, false, {{0, L"ids_download_ing_ing", nullptr, nullptr}}, nullptr, nullptr, kAny, {}, false},
      {"7 upload starts", WorkDlgMode::Download, list(S::Pending, S::Pending, S::UploadPending), {}, 7, 2, false,
       {{2, L"ids_upload_ing", nullptr, nullptr}}, nullptr, L"ids_upload_ing", kAny, {}, false},
      {"8 done", WorkDlgMode::Download, list(S::Done, S::Pending, S::UploadPending), {}, 8, 0, false,
       {{0, L"ids_download_completed", nullptr, nullptr}}, nullptr, nullptr, kAny, {}, false},
      {"8 failed", WorkDlgMode::Download, list(S::Failed, S::Pending, S::UploadPending), {}, 8, 0, false,
       {{0, L"ids_download_failed", nullptr, nullptr}}, nullptr, nullptr, kAny, {}, false},
      {"8 upload failed", WorkDlgMode::Download, list(S::Done, S::Done, S::UploadFailed), {}, 8, 2, false,
       {{2, L"ids_upload_failed", nullptr, nullptr}}, nullptr, nullptr, kAny, {}, false},
      {"8 uploaded", WorkDlgMode::Download, list(S::Done, S::Done, S::Uploaded), {}, 8, 2, false,
       {{2, L"ids_upload_ok", nullptr, nullptr}}, nullptr, nullptr, kAny, {}, false},
      {"8 nothing to upload", WorkDlgMode::Download, list(S::Done, S::Done, S::UploadNotNeeded), {}, 8, 2, false,
       {{2, L"ids_no_need_to_upload", nullptr, nullptr}}, nullptr, nullptr, kAny, {}, false},
      {"8 not needed", WorkDlgMode::Download, list(S::NotNeeded, S::Done, S::Uploaded), {}, 8, 0, false,
       {{0, L"ids_no_need_to_download", nullptr, nullptr}}, nullptr, nullptr, kAny, {}, false},
      {"9 flag 0, no experience data", WorkDlgMode::Download, list(S::Done, S::Done, S::UploadNotNeeded), {}, 9, 0,
       false, {}, L"ids_finished", L"", kHidden,
       {{1, L"ids_no_need_to_download_upload", L"ids_no_need_to_download_upload"}}, false},
      {"9 flag 0", WorkDlgMode::Download, list(S::Failed, S::Done, S::Uploaded), {}, 9, 0, false, {},
       L"ids_finished", L"", L"ids_download_upload", {{1, L"ids_download_upload_failed", L"ids_d_u_failed_try_again"}},
       false},
      {"9 flag 1, one item failed", WorkDlgMode::Download, list(S::Done, S::Failed, S::Uploaded), {}, 9, 1, false,
       {}, L"ids_finished", L"", L"ids_download_upload",
       {{1, L"ids_partial_file_d_u_failed", L"ids_d_or_u_some_files_first"}}, false},
      {"9 flag 1, all done", WorkDlgMode::Download, list(S::Done, S::Done, S::Uploaded), {patchChecked}, 9, 1,
       false, {}, L"ids_finished", L"", kHidden, {{0, L"ids_download_upload_ok", L"ids_mulo_too_long_2"}}, false},
      {"9 cancelled: no box, retry", WorkDlgMode::Download, list(S::Pending, S::Done, S::Uploaded), {}, 9, 0, true,
       {}, L"ids_finished", L"", L"ids_download_upload", {}, false},
      // A row whose check failed was not downloaded: it counts as failed, and the retry checks it again.
      {"8 checked again, failed again", WorkDlgMode::Download, list(S::Unchecked, S::Pending, S::UploadPending), {},
       8, 0, false, {{0, L"ids_check_failed", nullptr, nullptr}}, nullptr, nullptr, kAny, {}, false},
      {"9 flag 1, a check failed", WorkDlgMode::Download, list(S::Unchecked, S::Done, S::Uploaded), {}, 9, 1, false,
       {}, L"ids_finished", L"", L"ids_download_upload",
       {{1, L"ids_partial_file_d_u_failed", L"ids_d_or_u_some_files_first"}}, false},
      {"9 flag 1, only the experience data went", WorkDlgMode::Download,
       list(S::Unchecked, S::Unchecked, S::Uploaded), {}, 9, 1, false, {}, L"ids_finished", L"",
       L"ids_download_upload", {{1, L"ids_partial_file_d_u_failed", L"ids_d_or_u_some_files_first"}}, false},
      {"9 flag 0, every check failed", WorkDlgMode::Download, list(S::Unchecked, S::Unchecked, S::UploadFailed), {},
       9, 0, false, {}, L"ids_finished", L"", L"ids_download_upload",
       {{1, L"ids_download_upload_failed", L"ids_d_u_failed_try_again"}}, false},
      {"9 flag 0, every check failed, no experience data", WorkDlgMode::Download,
       list(S::Unchecked, S::Unchecked, S::UploadNotNeeded), {}, 9, 0, false, {}, L"ids_finished", L"",
       L"ids_download_upload", {{1, L"ids_download_upload_failed", L"ids_d_u_failed_try_again"}}, false},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(WorkDlgEvents, UpdateMode) {
  auto list = [](S a, S b) {
    return std::vector<Item>{{kClient, S::Unchecked, a, 0}, {kVirus, S::Unchecked, b, 5000}};
  };
  const Case cases[] = {
      {"10 row built", WorkDlgMode::Update, list(S::Unchecked, S::Unchecked), {}, 10, 0, false,
       {{0, L"ids_check_update_ing", L"2.0.1", L"-"}}, L"ids_cancel", L"ids_local_files_checking", kHidden, {}, false},
      {"11 check failed, 0 bytes", WorkDlgMode::Update, list(S::Unchecked, S::Pending), {{11, 1}}, 11, 0, false,
       {{0, L"ids_check_failed_no_update", L"2.0.1", L"-"}, {1, L"ids_to_be_updated", nullptr, L"4.88KB"}}, nullptr,
       nullptr, kAny, {}, false},
      {"11 not needed / console", WorkDlgMode::Update, list(S::NotNeeded, S::ManualUpdate), {{11, 1}}, 11, 0, false,
       {{0, L"ids_no_need_to_update", nullptr, nullptr}, {1, L"ids_updata_failed_iso", nullptr, nullptr}}, nullptr,
       nullptr, kAny, {}, false},
      {"11 other state", WorkDlgMode::Update, list(S::Done, S::Done), {}, 11, 0, false,
       {{0, L"", nullptr, nullptr}}, nullptr, nullptr, kAny, {}, false},
      {"12 flag 1", WorkDlgMode::Update, list(S::Pending, S::Pending), {}, 12, 1, false, {}, L"ids_update",
       L"ids_select_updated_file", kHidden, {}, false},
      {"12 flag 0", WorkDlgMode::Update, list(S::Pending, S::Pending), {}, 12, 0, false, {}, nullptr, nullptr, kAny,
       {{1, L"ids_check_failed", L"ids_check_failed_try_again"}}, true},
      {"12 cancelled", WorkDlgMode::Update, list(S::Pending, S::Pending), {}, 12, 1, true, {}, nullptr, nullptr,
       kAny, {}, true},
      {"13 starts", WorkDlgMode::Update, list(S::Pending, S::Pending), {}, 13, 1, false,
       {{1, L"ids_update_ing_ing", nullptr, nullptr}}, nullptr, nullptr, kAny, {}, false},
      {"13 marks go back", WorkDlgMode::Update, list(S::ReturningMarks, S::Pending), {}, 13, 0, false,
       {{0, L"ids_update_ing_ing", nullptr, nullptr}}, nullptr, L"ids_updating_to_center_later", kAny, {}, false},
      {"14 results", WorkDlgMode::Update, list(S::Done, S::Failed), {{14, 0}}, 14, 1, false,
       {{0, L"ids_update_completed", nullptr, nullptr}, {1, L"ids_update_failure", nullptr, nullptr}}, nullptr,
       nullptr, kAny, {}, false},
      {"14 other state unchanged", WorkDlgMode::Update, list(S::ManualUpdate, S::Pending), {}, 14, 0, false,
       {{0, L"ids_check_update_ing", nullptr, nullptr}}, nullptr, nullptr, kAny, {}, false},
      {"15 flag 0", WorkDlgMode::Update, list(S::Done, S::Done), {}, 15, 0, false, {}, L"ids_finished", L"", kHidden,
       {{1, L"ids_update_failure", L"ids_update_failed_try_again"}}, false},
      {"15 partly failed", WorkDlgMode::Update, list(S::Done, S::Failed), {}, 15, 1, false, {}, L"ids_finished", L"",
       L"ids_update", {{1, L"ids_partial_file_u_failed", L"ids_update_failed_try_again"}}, false},
      {"15 success", WorkDlgMode::Update, list(S::Done, S::NotNeeded), {}, 15, 1, false, {}, L"ids_finished", L"",
       kHidden, {{0, L"ids_update_completed", L"ids_Update_success"}}, false},
      {"15 cancelled", WorkDlgMode::Update, list(S::Done, S::Pending), {}, 15, 1, true, {}, L"ids_finished", L"",
       L"ids_update", {}, false},
      {"21 for an item that does not exist", WorkDlgMode::Update, {}, {}, 21, 0, false, {}, nullptr, nullptr, kAny, {}, false},
  };
  for (const Case& c : cases) RunCase(c);
}

// Event 21 builds the experience row of the update list with the state of its item.
TEST(WorkDlgEvents, PrepareExperienceRow) {
  for (auto [state, text] : {std::pair{S::Pending, L"ids_to_be_updated"}, {S::NotNeeded, L"ids_no_need_to_update"},
                             {S::Failed, L""}}) {
    WorkDlgHarness h(WorkDlgMode::Update);
    h.AddItem(kExp, state);
    h.Event(LogicEvent::PrepareExperienceItem, 0);
    ASSERT_NE(h.Row(0), nullptr);
    EXPECT_EQ(h.Row(0)->GetStateLabel()->GetRawText(), text);
    EXPECT_EQ(h.Row(0)->GetSizeLabel()->GetRawText(), L"-");
  }
}

// The patch row gets its count and button when it is checked, loses both after a full success,
// and its button hides during a transfer and comes back when an item failed.
TEST(WorkDlgEvents, PatchRowButtonAndCount) {
  uitest::BoxRecorder boxes;
  WorkDlgHarness h(WorkDlgMode::Download);
  h.AddItem(kClient, S::Unchecked, 10);
  h.AddItem(kPatch, S::Unchecked, 20);
  h.Event(LogicEvent::CheckItemAdded, 0);
  h.Event(LogicEvent::CheckItemAdded, 1);
  h.Engine().patchList.resize(12);
  h.Engine().items[1].state = S::Pending;
  h.Event(LogicEvent::CheckItemResult, 1);
  ui::CMyListContainerElementUI* patch = h.Row(1);
  ASSERT_NE(patch->GetCountLabel(), nullptr);
  ASSERT_NE(patch->GetPatchButton(), nullptr);
  EXPECT_EQ(patch->GetCountLabel()->GetRawText(), L"12/12");
  EXPECT_EQ(patch->GetPatchButton()->GetName(), L"WaitDownloadButton");
  EXPECT_TRUE(patch->GetPatchButton()->IsVisible());

  h.Event(LogicEvent::TransferItemStarted, 0);
  EXPECT_FALSE(patch->GetPatchButton()->IsVisible());
  h.Engine().items[0].state = S::Failed;
  h.Event(LogicEvent::TransferItemResult, 0);
  EXPECT_TRUE(patch->GetPatchButton()->IsVisible());

  h.Engine().items[0].state = S::Done;
  h.Engine().items[1].state = S::Done;
  h.Event(LogicEvent::TransferFinished, 1);
  EXPECT_FALSE(patch->GetPatchButton()->IsVisible());
  EXPECT_FALSE(patch->GetCountLabel()->IsVisible());
  EXPECT_EQ(h.Find(L"ProgressBar") ? dynamic_cast<toolkit::CSliderUI*>(h.Find(L"ProgressBar"))->GetValue() : -1, 100);
}

}  // namespace
