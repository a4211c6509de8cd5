// Modal run and deferred deletion of the work dialog; see WorkDlgRunner.h.
#include "ui/WorkDlgRunner.h"

#include <chrono>
#include <thread>

#include "foundation/Logger.h"
#include "ui/WorkDlg.h"

namespace ui {

toolkit::UINT RunWorkDlg(toolkit::CWindowWnd& opener, WorkDlgMode mode) {
  auto* dialog = new WorkDlg(static_cast<int>(mode));
  if (!dialog->Create(opener.GetHWND(), kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, kExStyleAppDialog)) {
    Logger::Write(LogLevel::Error, L"cannot create the work dialog (mode %d)", static_cast<int>(mode));
    DeleteWorkDlgWhenIdle(dialog);
    return 0;
  }
  dialog->SetIcon(kAppIconId);
  dialog->CenterWindow();
  opener.ShowWindow(false, true);
  const toolkit::UINT result = dialog->ShowModal();
  opener.ShowWindow(true, true);
  DeleteWorkDlgWhenIdle(dialog);
  return result;
}

void DeleteWorkDlgWhenIdle(WorkDlg* dialog) {
  if (dialog == nullptr) return;
  if (!dialog->Engine().busy.load()) {
    delete dialog;
    return;
  }
  // The task is past its last event (the dialog closes only then); give it a moment and look
  // again from the loop, which keeps serving sends and posts meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  toolkit::PostTask([dialog] { DeleteWorkDlgWhenIdle(dialog); });
}

}  // namespace ui
