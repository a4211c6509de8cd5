// Support for the work dialog tests: a real work dialog window (offscreen) whose task starts are
// recorded instead of run, and a recorder that sees and answers every real message box.
// User-interface (test main) thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/CLogic.h"
#include "ui/MyListContainerElementUI.h"
#include "ui/WorkDlg.h"

namespace uitest {

struct SeenBox {
  int type = -1;  // 0 info, 1 error, 2 question
  std::wstring message;
  std::wstring detail;
  bool operator==(const SeenBox&) const = default;
};

// Records every message box and answers it from inside its own modal loop: 1 clicks OK, 0 the
// Cancel button. `beforeAnswer` (when set) runs in the box's loop first, once per box.
class BoxRecorder {
 public:
  BoxRecorder();
  ~BoxRecorder();
  std::vector<SeenBox> boxes;
  std::deque<int> answers;  // taken in order; 1 (OK) once empty
  std::function<void(const SeenBox&)> beforeAnswer;
};

// A Work dialog of the given mode, created without parent and shown.
class WorkDlgHarness {
 public:
  explicit WorkDlgHarness(ui::WorkDlgMode mode);
  ~WorkDlgHarness();

  ui::WorkDlg& Dlg() { return *dlg_; }
  CLogic& Engine() { return dlg_->Engine(); }
  std::vector<int> startedTasks;

  // Appends an item to the engine's work list.
  void AddItem(const std::wstring& name, DataItemState state, int64_t bytes = 0,
               const std::wstring& version = L"1.0");
  // Delivers an engine event as the task thread would, then lets posted messages run.
  void Event(int code, uintptr_t param = 0);
  bool WaitClosed(int ms = 3000);
  // The task thread of `task` has returned, as the engine's end hook reports it.
  void TaskThreadEnded(int task);

  std::wstring Raw(const std::wstring& control);  // raw text (the id for resource texts)
  std::wstring UserData(const std::wstring& control);
  bool Visible(const std::wstring& control);
  toolkit::CControlUI* Find(const std::wstring& control);
  ui::CMyListContainerElementUI* Row(size_t i);

 private:
  ui::WorkDlg* dlg_ = nullptr;
};

}  // namespace uitest
