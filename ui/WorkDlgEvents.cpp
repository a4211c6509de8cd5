// Work dialog: the reaction to each engine event (rows, state texts, buttons, timer, boxes,
// closing). Runs on the user-interface thread while the task thread waits in its send.
#include "ui/WorkDlg.h"

#include "foundation/Logger.h"

namespace ui {

void WorkDlg::OnEngineEvent(int code, uintptr_t param) {
  switch (code) {
    case LogicEvent::SyncFailed:
    case LogicEvent::SyncItemAdded:
    case LogicEvent::SyncFinished: OnSyncEvent(code, param); break;
    case LogicEvent::CheckNotSynced:
    case LogicEvent::CheckItemAdded:
    case LogicEvent::CheckItemResult:
    case LogicEvent::CheckFinished:
    case LogicEvent::UploadCheckResult: OnCheckEvent(code, param); break;
    case LogicEvent::TransferItemStarted:
    case LogicEvent::TransferItemResult:
    case LogicEvent::TransferFinished: OnTransferEvent(code, param); break;
    case LogicEvent::PrepareItemAdded:
    case LogicEvent::PrepareItemResult:
    case LogicEvent::PrepareFinished:
    case LogicEvent::PrepareExperienceItem: OnPrepareEvent(code, param); break;
    case LogicEvent::UpdateItemStarted:
    case LogicEvent::UpdateItemResult:
    case LogicEvent::UpdateFinished: OnUpdateEvent(code, param); break;
    case LogicEvent::ExperienceItemAdded:
    case LogicEvent::ExperienceSyncStarted:
    case LogicEvent::ExperienceSyncResult: OnExperienceEvent(code, param); break;
    default: break;  // 16 never arrives as a message
  }
}

// Row builder: a new row for a new item (items arrive in index order), else size and state.
void WorkDlg::BuildRow(size_t i, const std::wstring& sizeText, const std::wstring& stateId) {
  DataItem* item = Item(i);
  if (item == nullptr) return;
  if (rows_.size() < i + 1) {
    if (rows_.size() != i) {  // a gap would misplace the row: items come in order
      Logger::Write(LogLevel::Warning, L"row %u skipped: the list has %u rows", i, rows_.size());
      return;
    }
    auto* row = new CMyListContainerElementUI(static_cast<int32_t>(i), item->name, item->version,
                                              sizeText, stateId);
    if (dataList_) dataList_->Add(row);
    rows_.push_back(row);
    return;
  }
  rows_[i]->SetSizeText(sizeText);
  rows_[i]->SetStateText(stateId);
}

void WorkDlg::OnSyncEvent(int code, uintptr_t param) {
  if (code == LogicEvent::SyncItemAdded) {
    BuildRow(param, L"-", L"ids_synchronization_completed");
    return;
  }
  TaskEnded();
  Finish(L"ids_finished");
  if (code == LogicEvent::SyncFailed) {
    SetStatus(L"ids_synchronization_failure");
    Box(1, L"ids_synchronization_failure", L"ids_mulo_so_long0");
    ForcedClose();
    return;
  }
  if (param == 0) {
    if (!Cancelled()) Box(1, L"ids_synchronization_failure", L"ids_synchron_failed_try_again");
    ForcedClose();
    return;
  }
  if (retryButton_ && retryButton_->IsVisible()) {
    SetStatus(L"ids_synchro_ei_data");
    return;
  }
  SetStatus(L"ids_synchronization_success");
  ClearLine();
  Box(0, L"ids_synchronization_success", L"ids_mulo_too_long_1");
}

void WorkDlg::OnCheckEvent(int code, uintptr_t param) {
  switch (code) {
    case LogicEvent::CheckNotSynced:
      TaskEnded();
      Finish(L"ids_finished");
      Box(1, L"ids_download_upload_failed", L"ids_please_synchronize_first");
      ForcedClose();
      return;
    case LogicEvent::CheckItemAdded: BuildRow(param, L"-", L"ids_check_ing_updata"); return;
    case LogicEvent::CheckItemResult: OnCheckItemResult(param); return;
    case LogicEvent::UploadCheckResult: {
      DataItem* item = Item(param);
      CMyListContainerElementUI* row = Row(param);
      if (item == nullptr || row == nullptr) return;
      if (item->state == DataItemState::UploadPending || item->state == DataItemState::UploadFailed) {
        row->SetStateText(L"ids_to_be_uploaded");
        row->SetVersionText(L"-");
        row->SetSizeText(SizeOf(param));
      } else if (item->state == DataItemState::NotNeeded) {
        row->SetStateText(L"ids_no_need_to_upload");
        row->SetVersionText(L"-");
        row->SetSizeText(L"-");
      }
      return;
    }
    default: break;
  }
  // CheckFinished: the first task of the Download mode ends.
  TaskEnded();
  Finish(L"ids_download_upload");
  SetStatus(L"ids_select_data_to_d_and_u");
  if (Cancelled()) {
    ForcedClose();
  } else if (param == 0) {
    Box(1, L"ids_check_failed", L"ids_check_failed_try_again");
    ForcedClose();
  }
}

void WorkDlg::OnCheckItemResult(size_t i) {
  DataItem* item = Item(i);
  CMyListContainerElementUI* row = Row(i);
  if (item == nullptr || row == nullptr) return;
  if (item->state == DataItemState::Pending) {
    row->SetStateText(L"ids_wait_to_be_downloaded");
    row->SetVersionText(item->version);
    row->SetSizeText(SizeOf(i));
    if (item->name == kPatchItemName) {
      row->AddCountLabel(static_cast<uint32_t>(engine_->patchList.size()));
      row->AddPatchButton();
      UpdatePatchButton();  // usable once the check has ended
    }
  } else if (item->state == DataItemState::NotNeeded) {
    row->SetStateText(L"ids_no_need_to_download");
    row->SetVersionText(item->version);
  } else if (item->state == DataItemState::Unchecked) {
    row->SetStateText(L"ids_check_failed");
  }
}

void WorkDlg::OnTransferEvent(int code, uintptr_t param) {
  if (code == LogicEvent::TransferFinished) {
    OnTransferFinished(param != 0);
    return;
  }
  DataItem* item = Item(param);
  if (item == nullptr) return;
  CMyListContainerElementUI* row = Row(param);
  CMyListContainerElementUI* patchRow = PatchRow();
  if (code == LogicEvent::TransferItemStarted) {
    if (row == nullptr) return;
    if (patchRow && patchRow->GetPatchButton()) patchRow->GetPatchButton()->SetVisible(false);
    row->SetStateText(L"ids_download_ing_ing");
    if (item->state == DataItemState::UploadPending || item->state == DataItemState::UploadFailed) {
      row->SetStateText(L"ids_upload_ing");
      SetStatus(L"ids_upload_ing");
      uploading_ = true;
    }
    return;
  }
  // TransferItemResult
  uploading_ = false;
  ClearLine();
  {
    std::lock_guard<std::mutex> lock(fileMutex_);
    currentFile_.clear();
  }
  if (row == nullptr) return;
  if (const wchar_t* text = TransferResultStateText(item->state)) row->SetStateText(text);
  if (item->state == DataItemState::Failed && patchRow && patchRow->GetPatchButton()) {
    patchRow->GetPatchButton()->SetVisible(true);
    UpdatePatchButton();  // shown, but usable only once the download has ended
  }
}

// A row whose check failed counts as failed: it was not downloaded, so the step is at best
// partly done, and the retry checks it again.
void WorkDlg::OnTransferFinished(bool ok) {
  TaskEnded();
  Finish(L"ids_finished");
  StopTimer();
  SetStatus(L"");
  ClearLine();
  const bool checkFailed = AnyRowItemInState(DataItemState::Unchecked);
  if (!Cancelled()) {
    if (!ok) {
      const DataItem* experience = nullptr;
      for (const DataItem& item : engine_->items) {
        if (item.name == kExperienceItemName) experience = &item;
      }
      if (!checkFailed && experience && experience->state == DataItemState::UploadNotNeeded) {
        Box(1, L"ids_no_need_to_download_upload", L"ids_no_need_to_download_upload");
      } else {
        Box(1, L"ids_download_upload_failed", L"ids_d_u_failed_try_again");
      }
    } else if (checkFailed || AnyRowItemInState(DataItemState::Failed)) {
      Box(1, L"ids_partial_file_d_u_failed", L"ids_d_or_u_some_files_first");
    } else {
      CMyListContainerElementUI* patchRow = PatchRow();
      if (patchRow && patchRow->GetPatchButton() && patchRow->GetCountLabel()) {
        patchRow->GetPatchButton()->SetVisible(false);
        patchRow->GetCountLabel()->SetVisible(false);
      }
      Box(0, L"ids_download_upload_ok", L"ids_mulo_too_long_2");
    }
  }
  if (HasPendingItems()) Retry(L"ids_download_upload");
}

void WorkDlg::OnPrepareEvent(int code, uintptr_t param) {
  DataItem* item = Item(param);
  switch (code) {
    case LogicEvent::PrepareItemAdded: BuildRow(param, L"-", L"ids_check_update_ing"); return;
    case LogicEvent::PrepareItemResult:
      if (item == nullptr) return;
      BuildRow(param, item->totalBytes > 0 ? SizeOf(param) : L"-", PrepareResultStateText(item->state));
      return;
    case LogicEvent::PrepareExperienceItem:
      if (item == nullptr) return;
      BuildRow(param, L"-", PrepareExperienceStateText(item->state));
      return;
    default: break;
  }
  // PrepareFinished: the first task of the Update mode ends.
  TaskEnded();
  Finish(L"ids_update");
  SetStatus(L"ids_select_updated_file");
  if (Cancelled()) {
    ForcedClose();
  } else if (param == 0) {
    Box(1, L"ids_check_failed", L"ids_check_failed_try_again");
    ForcedClose();
  }
}

void WorkDlg::OnUpdateEvent(int code, uintptr_t param) {
  if (code == LogicEvent::UpdateFinished) {
    OnUpdateFinished(param != 0);
    return;
  }
  DataItem* item = Item(param);
  if (item == nullptr) return;
  CMyListContainerElementUI* row = Row(param);
  if (code == LogicEvent::UpdateItemStarted) {
    if (row) row->SetStateText(L"ids_update_ing_ing");
    if (item->state == DataItemState::ReturningMarks) SetStatus(L"ids_updating_to_center_later");
    return;
  }
  if (row == nullptr) return;
  if (const wchar_t* text = UpdateResultStateText(item->state)) row->SetStateText(text);
}

void WorkDlg::OnUpdateFinished(bool ok) {
  TaskEnded();
  StopTimer();
  Finish(L"ids_finished");
  SetStatus(L"");
  ClearLine();
  if (!Cancelled()) {
    if (!ok) {
      Box(1, L"ids_update_failure", L"ids_update_failed_try_again");
    } else if (AnyRowItemInState(DataItemState::Failed)) {
      Box(1, L"ids_partial_file_u_failed", L"ids_update_failed_try_again");
    } else {
      Box(0, L"ids_update_completed", L"ids_Update_success");
    }
  }
  if (HasPendingItems()) Retry(L"ids_update");
}

void WorkDlg::OnExperienceEvent(int code, uintptr_t param) {
  if (code == LogicEvent::ExperienceSyncResult) {
    OnExperienceSyncResult(param);
    return;
  }
  DataItem* item = Item(param);
  if (item == nullptr) return;
  if (code == LogicEvent::ExperienceSyncStarted) {
    if (CMyListContainerElementUI* row = Row(param)) row->SetStateText(L"ids_synchro_ing");
    return;
  }
  // ExperienceItemAdded
  const bool done = item->state == DataItemState::NotNeeded;
  BuildRow(param, done ? SizeOf(param) : L"-", ExperienceAddedStateText(item->state));
  if (item->state == DataItemState::Pending) Retry(L"ids_go_on_synchronization");
}

namespace {

// What the end of the experience-data pull shows, by the item's final state.
struct PullOutcome {
  DataItemState state;
  bool offerRetry;          // ReTryButton offers the pull again (else it is hidden)
  const wchar_t* status;    // StatusLable
  const wchar_t* rowState;  // state cell; the version cell becomes "-"
  bool showSize;            // size cell: the item's size, else "-"
  int boxType;
  const wchar_t* boxMessage;
  const wchar_t* boxDetail;
  bool close;               // forced close after the box
};

constexpr PullOutcome kPullOutcomes[] = {
    {DataItemState::Failed, true, L"", L"ids_synchronization_failure", false, 1,
     L"ids_synchronization_failure", L"ids_synchron_failed_try_again", false},
    {DataItemState::NotNeeded, false, L"", L"ids_no_synchronization", false, 1, L"ids_no_synchronization",
     L"ids_no_synchronization", true},
    {DataItemState::Done, false, L"ids_synchronization_completed", L"ids_synchronization_completed", true, 0,
     L"ids_synchronization_success", L"ids_mulo_too_long_1", false},
    {DataItemState::Unchecked, false, L"", L"ids_synchronization_failure", false, 1,
     L"ids_synchronization_failure", L"ids_synchronization_failure", true},
};

}  // namespace

// The pull's last event. A pull the user cancelled shows no failure box: the row and the retry
// say what is left.
void WorkDlg::OnExperienceSyncResult(uintptr_t param) {
  StopTimer();
  TaskEnded();
  DataItem* item = Item(param);
  if (item == nullptr) return;
  const PullOutcome* outcome = nullptr;
  for (const PullOutcome& o : kPullOutcomes) {
    if (o.state == item->state) outcome = &o;
  }
  if (outcome == nullptr) return;
  if (outcome->offerRetry) {
    Retry(L"ids_go_on_synchronization");
  } else {
    HideRetry();
  }
  Finish(L"ids_finished");
  if (CMyListContainerElementUI* row = Row(param)) {
    row->SetStateText(outcome->rowState);
    row->SetVersionText(L"-");
    row->SetSizeText(outcome->showSize ? SizeOf(param) : L"-");
  }
  SetStatus(outcome->status);
  ClearLine();
  const bool userCancel = Cancelled() && item->state == DataItemState::Failed;
  if (!userCancel) Box(outcome->boxType, outcome->boxMessage, outcome->boxDetail);
  if (outcome->close) ForcedClose();
}

}  // namespace ui
