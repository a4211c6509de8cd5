// Work dialog: the small steps the event reactions are made of (rows, labels, buttons, timer,
// boxes, task start). User-interface thread.
#include "ui/WorkDlg.h"

#include <mutex>

#include "foundation/Logger.h"
#include "ui/FormatByteSize.h"
#include "ui/MsgDlg.h"

namespace ui {
namespace {

constexpr toolkit::UINT kProgressTimerId = 0;
constexpr toolkit::UINT kProgressTimerMs = 1000;

std::mutex g_seamMutex;
WorkDlg::TaskStarter g_starterForTesting;

}  // namespace

void WorkDlg::SetTaskStarterForTesting(TaskStarter starter) {
  std::lock_guard<std::mutex> lock(g_seamMutex);
  g_starterForTesting = std::move(starter);
}

DataItem* WorkDlg::Item(uintptr_t i) {
  return i < engine_->items.size() ? &engine_->items[i] : nullptr;
}

CMyListContainerElementUI* WorkDlg::Row(uintptr_t i) const {
  return i < rows_.size() ? rows_[i] : nullptr;
}

CMyListContainerElementUI* WorkDlg::PatchRow() const {
  for (size_t i = 0; i < rows_.size() && i < engine_->items.size(); ++i) {
    if (engine_->items[i].name == kPatchItemName) return rows_[i];
  }
  return nullptr;
}

std::wstring WorkDlg::SizeOf(size_t i) const {
  return i < engine_->items.size() ? FormatByteSize(engine_->items[i].totalBytes) : L"-";
}

bool WorkDlg::AnyRowItemInState(DataItemState state) const {
  for (size_t i = 0; i < rows_.size() && i < engine_->items.size(); ++i) {
    if (engine_->items[i].state == state) return true;
  }
  return false;
}

void WorkDlg::Finish(const wchar_t* id) {
  if (statusButton_ == nullptr) return;
  statusButton_->SetText(id);
  statusButton_->SetUserData(id);
}

void WorkDlg::SetStatus(const std::wstring& id) {
  if (statusLabel_) statusLabel_->SetText(id);
}

void WorkDlg::ClearLine() {
  for (toolkit::CLabelUI* label : {sizeLabel_, fileLabel_, fileNameLabel_}) {
    if (label) label->SetText(L" ");
  }
}

void WorkDlg::StopTimer() {
  m_pm.RemoveAllTimers();
  if (progressBar_) progressBar_->SetValue(100);
}

void WorkDlg::StartTimer() {
  if (progressBar_) m_pm.SetTimer(progressBar_, kProgressTimerId, kProgressTimerMs);
}

void WorkDlg::Retry(const wchar_t* id) {
  if (retryButton_ == nullptr) return;
  retryButton_->SetVisible(true);
  retryButton_->SetText(id);
  retryButton_->SetUserData(id);
}

void WorkDlg::HideRetry() {
  if (retryButton_) retryButton_->SetVisible(false);
}

void WorkDlg::ForcedClose() { toolkit::PostMessage(GetHWND(), toolkit::WM_CLOSE, 0, 1); }

// The user's confirmed cancel of this task counts even when the engine has already cleared its
// flag (the experience-data pull does so before its last event).
bool WorkDlg::Cancelled() const { return userCancelled_ || engine_->IsCancel(); }

int WorkDlg::Box(int type, const std::wstring& messageId, const std::wstring& detailId) {
  return ShowMsgDlg(GetHWND(), static_cast<MsgDlgType>(type), messageId, detailId);
}

void WorkDlg::StartTask(int task) {
  TaskStarter starter;
  {
    std::lock_guard<std::mutex> lock(g_seamMutex);
    starter = g_starterForTesting;
  }
  taskRunning_ = true;
  userCancelled_ = false;
  ++threadsAlive_;
  UpdatePatchButton();
  if (starter) {
    starter(*engine_, task);
  } else {
    engine_->StartTask(task);
  }
}

void WorkDlg::TaskEnded() {
  taskRunning_ = false;
  uploading_ = false;
  UpdatePatchButton();
}

}  // namespace ui
