// Work dialog: set-up, clicks, selection, progress timer and the close guard; see WorkDlg.h.
// The reactions to the engine's events are in WorkDlgEvents.cpp.
#include "ui/WorkDlg.h"

#include "foundation/Logger.h"
#include "ui/FormatByteSize.h"
#include "ui/PathFilterDlg.h"

namespace ui {
namespace {

constexpr size_t kShownFileNameChars = 20;

// The bar's value: done * 100 / total, truncated, 0 without a total, never outside 0..100.
int ProgressPercent(int64_t done, int64_t total) {
  if (total <= 0 || done <= 0) return 0;
  __int128 percent = static_cast<__int128>(done) * 100 / total;
  return percent > 100 ? 100 : static_cast<int>(percent);
}

}  // namespace

WorkDlg::WorkDlg(int mode)
    : mode_(static_cast<WorkDlgMode>(mode)), engine_(std::make_unique<CLogic>(this)) {
  if (mode < 0 || mode > 2) mode_ = WorkDlgMode::Sync;
  // Task thread: a post through the window id, dropped once the window is gone.
  engine_->SetTaskEndHook([this](int task) {
    toolkit::PostMessage(window_.load(), WM_TASK_THREAD_ENDED, static_cast<toolkit::WPARAM>(task), 0);
  });
}

// The engine joins its task thread when it is destroyed; the opener deletes the dialog only once
// the engine is idle (DeleteWorkDlgWhenIdle), so this never waits on a task that needs this thread.
WorkDlg::~WorkDlg() = default;

const toolkit::NotifyMap& WorkDlg::GetMessageMap() const {
  static const toolkit::NotifyMap map = {
      toolkit::MapNotify(L"click", &WorkDlg::OnClick),
      toolkit::MapNotify(L"selectchanged", &WorkDlg::OnSelectChanged),
      toolkit::MapNotify(L"timer", &WorkDlg::OnTimer)};
  return map;
}

void WorkDlg::InitWindow() {
  window_.store(GetHWND());
  auto find = [this](const wchar_t* name) { return m_pm.FindControl(name); };
  closeButton_ = dynamic_cast<toolkit::CButtonUI*>(find(L"closebtn"));
  dataList_ = dynamic_cast<toolkit::CListUI*>(find(L"DataList"));
  statusButton_ = dynamic_cast<toolkit::CButtonUI*>(find(L"StatusButton"));
  progressBar_ = dynamic_cast<toolkit::CSliderUI*>(find(L"ProgressBar"));
  retryButton_ = dynamic_cast<toolkit::CButtonUI*>(find(L"ReTryButton"));
  statusLabel_ = dynamic_cast<toolkit::CLabelUI*>(find(L"StatusLable"));
  sizeLabel_ = dynamic_cast<toolkit::CLabelUI*>(find(L"SizeLable"));
  fileLabel_ = dynamic_cast<toolkit::CLabelUI*>(find(L"FileLable"));
  fileNameLabel_ = dynamic_cast<toolkit::CLabelUI*>(find(L"FileNameLable"));

  const WorkDlgModeTexts& texts = TextsForMode(mode_);
  if (texts.title != nullptr) {
    if (auto* title = find(L"TitleLabel")) title->SetText(texts.title);
  }
  if (texts.description != nullptr) {
    if (auto* desc = find(L"DescListLabel")) desc->SetText(texts.description);
  }
  Finish(L"ids_cancel");
  SetStatus(texts.startStatus);
  StartTask(texts.firstTask);
}

void WorkDlg::OnClick(toolkit::TNotifyUI& msg) {
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"StatusButton") {
    const std::wstring action = msg.pSender->GetUserData();
    if (action == L"ids_cancel") {
      toolkit::PostMessage(GetHWND(), toolkit::WM_CLOSE, 0, 0);
    } else if (action == L"ids_finished") {
      Close(1);
    } else if (action == L"ids_download_upload" || action == L"ids_update") {
      if (!DeferWhileFinishing(action)) RunClick(action);
    }
  } else if (name == L"ReTryButton") {
    if (!DeferWhileFinishing(name)) RunClick(name);
  } else if (name == L"WaitDownloadButton") {
    // The patch dialog writes the choice into the engine's patch data and this dialog's patch
    // row on Confirm: it opens only while no task runs (the button is disabled meanwhile).
    if (IsWorking()) {
      Logger::Write(LogLevel::Trace, L"patch selection not opened: a task runs");
    } else {
      RunModal(std::make_unique<PatchFilterDlg>(engine_.get(), &rows_), GetHWND(), kExStyleAppDialog, this);
    }
  }
  toolkit::WindowImplBase::OnClick(msg);
}

void WorkDlg::RunClick(const std::wstring& click) {
  if (click == L"ids_download_upload") {
    StartDownloadUpload();
  } else if (click == L"ids_update") {
    StartUpdate();
  } else if (click == L"ReTryButton") {
    if (mode_ == WorkDlgMode::Sync) {
      RetrySync();
    } else if (StartSecondTask(TextsForMode(mode_).secondTask)) {
      HideRetry();
    }
  }
}

// The last event has been handled but the task thread has not yet returned: the click waits for
// the thread's end (WM_TASK_THREAD_ENDED) instead of being dropped.
bool WorkDlg::DeferWhileFinishing(const std::wstring& click) {
  if (taskRunning_ || !engine_->busy.load()) return false;
  pendingClick_ = click;
  return true;
}

void WorkDlg::RetrySync() {
  if (IsWorking()) return;  // a second click while the pull starts
  if (!CollectSelection()) {
    Box(1, L"ids_update_error", L"ids_no_data_re-select");
    return;
  }
  Finish(L"ids_cancel");
  SetStatus(L"ids_synchronize_please_later");
  StartTask(TaskType::SyncExperienceData);
  StartTimer();
  HideRetry();
}

bool WorkDlg::StartDownloadUpload() { return StartSecondTask(TaskType::DownloadData); }
bool WorkDlg::StartUpdate() { return StartSecondTask(TaskType::UpdateData); }

bool WorkDlg::StartSecondTask(int task) {
  if (IsWorking()) return false;  // a second click while the task starts
  const bool download = task == TaskType::DownloadData;
  if (!CollectSelection()) {
    if (download) {
      Box(1, L"ids_download_upload_error", L"ids_no_d_u_data_re-select");
    } else {
      Box(1, L"ids_update_error", L"ids_no_data_re-select");
    }
    return false;
  }
  Finish(L"ids_cancel");
  SetStatus(download ? L"ids_downloading_update" : L"ids_updating_to_center_later");
  StartTask(task);
  StartTimer();
  return true;
}

bool WorkDlg::CollectSelection() {
  bool any = false;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (i >= engine_->items.size()) continue;
    DataItem& item = engine_->items[i];
    toolkit::CCheckBoxUI* check = rows_[i]->GetCheckBox();
    item.selected = check != nullptr && check->GetCheck();
    if (item.selected && IsSelectableState(item.state, mode_)) any = true;
  }
  return any;
}

bool WorkDlg::HasPendingItems() const {
  for (size_t i = 0; i < rows_.size() && i < engine_->items.size(); ++i) {
    if (IsPendingState(engine_->items[i].state, mode_)) return true;
  }
  return false;
}

// Header and rows stay in step. Changes made here do not notify, so a row change never sets
// the header, and the header never walks the rows, from inside its own notification.
void WorkDlg::OnSelectChanged(toolkit::TNotifyUI& msg) {
  auto* header = dynamic_cast<toolkit::CCheckBoxUI*>(m_pm.FindControl(L"DataTypeCheck"));
  if (header == nullptr) return;
  if (msg.pSender == header) {
    for (CMyListContainerElementUI* row : rows_) {
      if (row->GetCheckBox()) row->GetCheckBox()->SetCheck(header->GetCheck(), false);
    }
    return;
  }
  size_t checked = 0;
  for (CMyListContainerElementUI* row : rows_) {
    if (row->GetCheckBox() && row->GetCheckBox()->GetCheck()) ++checked;
  }
  if (!rows_.empty() && checked == rows_.size()) header->SetCheck(true, false);
  if (checked == 0) header->SetCheck(false, false);
}

void WorkDlg::OnTimer(toolkit::TNotifyUI& /*msg*/) {
  const int64_t done = engine_->progressDone.load();
  const int64_t total = engine_->progressTotal.load();
  // While the experience data is posted the line tells so, with the upload's own progress.
  SetStatus(uploading_ ? L"ids_upload_ing" : TextsForMode(mode_).timerStatus);
  const std::wstring file = CurrentFile();
  if (!file.empty()) {
    if (fileLabel_) fileLabel_->SetText(L"ids_current_file");
    if (fileNameLabel_) {
      fileNameLabel_->SetToolTip(file);
      fileNameLabel_->SetText(file.size() > kShownFileNameChars
                                  ? file.substr(0, kShownFileNameChars) + L"..."
                                  : file);
    }
  }
  if (sizeLabel_) sizeLabel_->SetText(FormatByteSize(done) + L"/" + FormatByteSize(total));
  if (progressBar_) progressBar_->SetValue(ProgressPercent(done, total));
}

toolkit::LRESULT WorkDlg::OnClose(toolkit::UINT, toolkit::WPARAM, toolkit::LPARAM l, bool& handled) {
  if (questionOpen_) {
    // A close while the cancel question is open: a forced close waits for the answer.
    if (l == 1) forcedClosePending_ = true;
    handled = true;
    return 0;
  }
  // Idle, or a forced close: the window goes. So does a task past its last event whose thread
  // still winds down (its result is shown; nothing is left to cancel, and the opener deletes the
  // dialog only once the engine is idle): asking then would keep a finished dialog open.
  if (!taskRunning_ || l != 0) return 0;
  questionOpen_ = true;
  const int answer = Box(2, L"ids_cancel_the_operation", L"");
  questionOpen_ = false;
  if (forcedClosePending_) {
    forcedClosePending_ = false;  // the task's last event closed the dialog meanwhile
    return 0;
  }
  if (answer != 1) {
    handled = true;
    return 0;
  }
  // Confirmed: a running task is asked to stop and its last event decides; a task that has ended
  // meanwhile (also one that ended without a last event) lets the dialog close.
  if (taskRunning_ && engine_->busy.load()) {
    engine_->cancel.exchange(true);
    userCancelled_ = true;  // the engine may clear its flag before its last event
    handled = true;
  }
  return 0;
}

void WorkDlg::OnTaskThreadEnded(int task) {
  if (threadsAlive_ > 0) --threadsAlive_;
  if (threadsAlive_ > 0 || engine_->busy.load()) return;  // a later start is still running
  if (taskRunning_) LeaveRunningState(task);
  UpdatePatchButton();
  if (!pendingClick_.empty()) {
    const std::wstring click = std::move(pendingClick_);
    pendingClick_.clear();
    RunClick(click);
  }
}

// The task returned without its last event (the engine showed its own box, if any): the dialog
// stops showing it as running. A first task's failure closes the dialog, as its failed last
// event does; after a second task the dialog stays, offering the retry where work is left.
void WorkDlg::LeaveRunningState(int task) {
  Logger::Write(LogLevel::Warning, L"task %d ended without its last event", task);
  TaskEnded();
  StopTimer();
  Finish(L"ids_finished");
  SetStatus(L"");
  ClearLine();
  uploading_ = false;
  if (task == TaskType::SyncData || task == TaskType::CheckUpdate || task == TaskType::PrepareUpdateData) {
    ForcedClose();
  } else if (mode_ == WorkDlgMode::Sync) {
    Retry(L"ids_go_on_synchronization");
  } else if (HasPendingItems()) {
    Retry(TextsForMode(mode_).retryText);
  }
}

void WorkDlg::UpdatePatchButton() {
  CMyListContainerElementUI* patchRow = PatchRow();
  if (patchRow != nullptr && patchRow->GetPatchButton() != nullptr) {
    patchRow->GetPatchButton()->SetEnabled(!IsWorking());
  }
}

void WorkDlg::OnFinalMessage(toolkit::HWND hwnd) {
  closed_ = true;
  toolkit::WindowImplBase::OnFinalMessage(hwnd);
}

void WorkDlg::OnLogicEvent(int code, uintptr_t param) {
  if (code == LogicEvent::CurrentFile) {
    const wchar_t* name = reinterpret_cast<const wchar_t*>(param);
    std::lock_guard<std::mutex> lock(fileMutex_);
    currentFile_ = name != nullptr ? name : L"";
    return;
  }
  // Returns at once when the window is already gone.
  toolkit::SendMessage(GetHWND(), WM_LOGIC_EVENT + static_cast<toolkit::UINT>(code), param, 0);
}

std::wstring WorkDlg::CurrentFile() const {
  std::lock_guard<std::mutex> lock(fileMutex_);
  return currentFile_;
}

bool WorkDlg::IsWorking() const { return taskRunning_ || engine_->busy.load(); }

toolkit::LRESULT WorkDlg::HandleCustomMessage(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM,
                                              bool& handled) {
  if (msg >= WM_LOGIC_EVENT && msg <= WM_LOGIC_EVENT + LogicEvent::PrepareExperienceItem) {
    OnEngineEvent(static_cast<int>(msg - WM_LOGIC_EVENT), w);
  } else if (msg == WM_TASK_THREAD_ENDED) {
    OnTaskThreadEnded(static_cast<int>(w));
  }
  handled = false;
  return 0;
}

}  // namespace ui
