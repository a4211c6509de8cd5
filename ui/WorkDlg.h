// The work dialog: runs one step of the offline update (sync, download or update) with its own
// engine, shows the engine's work list as rows and reacts to every engine event.
//
// Threads: the engine's task thread calls OnLogicEvent only; every code but 16 is carried to the
// user-interface thread by a blocking send, so the handlers may read the work list while the task
// waits. Code 16 (the file in transfer) is stored under a lock and read by the 1000 ms timer.
// When a task thread returns, the engine's end hook posts WM_TASK_THREAD_ENDED (through the
// window id kept in an atomic). Everything else runs on the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/CLogic.h"
#include "foundation/Callbacks.h"
#include "toolkit/Toolkit.h"
#include "ui/DialogBase.h"
#include "ui/MyListContainerElementUI.h"
#include "ui/WindowMessages.h"
#include "ui/WorkDlgTexts.h"

namespace ui {

class WorkDlg : public DialogBase, public ILogicCallBack {
 public:
  // Starts a task of the engine (by default CLogic::StartTask).
  using TaskStarter = std::function<void(CLogic&, int)>;

  explicit WorkDlg(int mode);
  ~WorkDlg() override;

  void OnLogicEvent(int code, uintptr_t param) override;

  bool CollectSelection();
  bool HasPendingItems() const;
  bool StartDownloadUpload();
  bool StartUpdate();

  CLogic& Engine() { return *engine_; }
  WorkDlgMode Mode() const { return mode_; }
  const std::vector<CMyListContainerElementUI*>& Rows() const { return rows_; }
  std::wstring CurrentFile() const;
  // True from a task start until its last event has been handled, and while the engine is busy.
  bool IsWorking() const;
  // True once the window has been destroyed.
  bool IsClosed() const { return closed_; }

  // Replaces the task start, so tests can run task bodies of their own through the dialog
  // (empty restores CLogic::StartTask). Tests only.
  static void SetTaskStarterForTesting(TaskStarter starter);

 protected:
  std::wstring GetSkinFile() override { return L"UIWorkDlg.xml"; }
  void InitWindow() override;
  const toolkit::NotifyMap& GetMessageMap() const override;
  void OnClick(toolkit::TNotifyUI& msg) override;
  void OnSelectChanged(toolkit::TNotifyUI& msg);
  void OnTimer(toolkit::TNotifyUI& msg);
  toolkit::LRESULT HandleCustomMessage(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM l,
                                       bool& handled) override;
  toolkit::LRESULT OnClose(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM l, bool& handled) override;
  void OnFinalMessage(toolkit::HWND hwnd) override;

 private:
  // A task thread has returned: leaves the running state when its last event never came, carries
  // out a start click that came while the engine finished, and frees the patch button.
  void OnTaskThreadEnded(int task);
  void LeaveRunningState(int task);
  // The patch-selection button acts only while no task runs (its dialog changes the engine's
  // patch data); shown disabled meanwhile.
  void UpdatePatchButton();
  // A start click (ReTryButton, or the StatusButton's start action) while the engine finishes its
  // last task is kept and carried out once the engine is idle.
  bool DeferWhileFinishing(const std::wstring& click);
  void RunClick(const std::wstring& click);
  // Event reactions (WorkDlgEvents.cpp).
  void OnEngineEvent(int code, uintptr_t param);
  void OnSyncEvent(int code, uintptr_t param);
  void OnCheckEvent(int code, uintptr_t param);
  void OnTransferEvent(int code, uintptr_t param);
  void OnPrepareEvent(int code, uintptr_t param);
  void OnUpdateEvent(int code, uintptr_t param);
  void OnExperienceEvent(int code, uintptr_t param);
  void OnExperienceSyncResult(uintptr_t param);
  void OnCheckItemResult(size_t i);
  void OnTransferFinished(bool ok);
  void OnUpdateFinished(bool ok);
  void BuildRow(size_t i, const std::wstring& sizeText, const std::wstring& stateId);

  // Helpers shared by the reactions (WorkDlgHelpers.cpp).
  DataItem* Item(uintptr_t i);
  CMyListContainerElementUI* Row(uintptr_t i) const;
  CMyListContainerElementUI* PatchRow() const;
  std::wstring SizeOf(size_t i) const;
  bool AnyRowItemInState(DataItemState state) const;
  void Finish(const wchar_t* id);
  void SetStatus(const std::wstring& id);
  void ClearLine();
  void StopTimer();
  void StartTimer();
  void Retry(const wchar_t* id);
  void HideRetry();
  void ForcedClose();
  bool Cancelled() const;
  int Box(int type, const std::wstring& messageId, const std::wstring& detailId);
  void StartTask(int task);
  void TaskEnded();
  bool StartSecondTask(int task);
  void RetrySync();

  std::vector<CMyListContainerElementUI*> rows_;
  toolkit::CListUI* dataList_ = nullptr;
  toolkit::CButtonUI* closeButton_ = nullptr;
  toolkit::CButtonUI* statusButton_ = nullptr;
  toolkit::CButtonUI* retryButton_ = nullptr;
  toolkit::CSliderUI* progressBar_ = nullptr;
  toolkit::CLabelUI* statusLabel_ = nullptr;
  toolkit::CLabelUI* sizeLabel_ = nullptr;
  toolkit::CLabelUI* fileLabel_ = nullptr;
  toolkit::CLabelUI* fileNameLabel_ = nullptr;
  WorkDlgMode mode_;
  std::atomic<toolkit::HWND> window_{};  // for the engine's end hook; declared before the engine
  std::unique_ptr<CLogic> engine_;
  mutable std::mutex fileMutex_;
  std::wstring currentFile_;  // guarded by fileMutex_
  bool taskRunning_ = false;
  int threadsAlive_ = 0;        // task starts whose thread has not reported its end
  std::wstring pendingClick_;   // a start click kept until the engine is idle
  bool uploading_ = false;      // the experience data is being posted (the timer's texts)
  bool userCancelled_ = false;  // the user confirmed cancelling the running task
  bool questionOpen_ = false;
  bool forcedClosePending_ = false;
  bool closed_ = false;
};

}  // namespace ui
