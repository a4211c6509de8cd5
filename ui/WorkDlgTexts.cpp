// Fixed texts of the work dialog; see WorkDlgTexts.h.
#include "ui/WorkDlgTexts.h"

namespace ui {

// Builds the three tables once, as function-local statics, and returns a reference to one of them;
// any mode other than Download or Update, including a value outside the enum, gets the sync texts.
const WorkDlgModeTexts& TextsForMode(WorkDlgMode mode) {
  static const WorkDlgModeTexts kSync{L"ids_synchronization", L"ids_synchronization_data",
                                      L"ids_synchro_ing_please_wait", L"ids_synchro_ing_later",
                                      L"ids_go_on_synchronization", TaskType::SyncData,
                                      TaskType::SyncExperienceData};
  // Title and description are null here, so in download mode the skin's own texts stay.
  static const WorkDlgModeTexts kDownload{nullptr, nullptr, L"ids_cheking_updating_wait",
                                          L"ids_download_ing", L"ids_download_upload",
                                          TaskType::CheckUpdate, TaskType::DownloadData};
  static const WorkDlgModeTexts kUpdate{L"ids_update", L"ids_select_data_toupdate",
                                        L"ids_local_files_checking", L"ids_update_ing", L"ids_update",
                                        TaskType::PrepareUpdateData, TaskType::UpdateData};
  switch (mode) {
    case WorkDlgMode::Download: return kDownload;
    case WorkDlgMode::Update: return kUpdate;
    default: return kSync;
  }
}

// Any state not listed yields null, so the row keeps its current text.
const wchar_t* TransferResultStateText(DataItemState state) {
  switch (state) {
    case DataItemState::Done: return L"ids_download_completed";
    case DataItemState::NotNeeded: return L"ids_no_need_to_download";
    case DataItemState::Unchecked: return L"ids_check_failed";  // checked again, and failed again
    case DataItemState::Failed: return L"ids_download_failed";
    case DataItemState::UploadFailed: return L"ids_upload_failed";
    case DataItemState::Uploaded: return L"ids_upload_ok";
    case DataItemState::UploadNotNeeded: return L"ids_no_need_to_upload";
    default: return nullptr;
  }
}

// Only Done, NotNeeded and Failed have texts; every other state leaves the row unchanged through
// null.
const wchar_t* UpdateResultStateText(DataItemState state) {
  switch (state) {
    case DataItemState::Done: return L"ids_update_completed";
    case DataItemState::NotNeeded: return L"ids_no_need_to_update";
    case DataItemState::Failed: return L"ids_update_failure";
    default: return nullptr;
  }
}

// Unlisted states give an empty string rather than null, unlike the transfer and update lookups
// above.
const wchar_t* PrepareResultStateText(DataItemState state) {
  switch (state) {
    case DataItemState::Unchecked: return L"ids_check_failed_no_update";
    case DataItemState::NotNeeded: return L"ids_no_need_to_update";
    case DataItemState::Pending: return L"ids_to_be_updated";
    case DataItemState::ManualUpdate: return L"ids_updata_failed_iso";
    default: return L"";
  }
}

const wchar_t* PrepareExperienceStateText(DataItemState state) {
  switch (state) {
    case DataItemState::Pending: return L"ids_to_be_updated";
    case DataItemState::NotNeeded: return L"ids_no_need_to_update";
    default: return L"";
  }
}

const wchar_t* ExperienceAddedStateText(DataItemState state) {
  switch (state) {
    case DataItemState::Pending: return L"ids_wait_synchronization";
    case DataItemState::NotNeeded: return L"ids_synchronization_completed";
    case DataItemState::Unchecked: return L"ids_check_failed";
    default: return L"";
  }
}

namespace {

// A failed check counts as work only in the download step. For example, Unchecked gives true in
// Download mode and false in Update or Sync.
bool CheckFailedInDownload(DataItemState state, WorkDlgMode mode) {
  return mode == WorkDlgMode::Download && state == DataItemState::Unchecked;
}

}  // namespace

// Failed, Pending and UploadFailed are pending in every mode; Unchecked only where the helper
// above allows it.
bool IsPendingState(DataItemState state, WorkDlgMode mode) {
  return state == DataItemState::Pending || state == DataItemState::Failed ||
         state == DataItemState::UploadFailed || CheckFailedInDownload(state, mode);
}

// UploadPending is selectable but not pending, so such an item can be checked yet offers no retry.
bool IsSelectableState(DataItemState state, WorkDlgMode mode) {
  return IsPendingState(state, mode) || state == DataItemState::UploadPending;
}

}  // namespace ui
