// Modal run and deferred deletion of the work dialog; see WorkDlgRunner.h.
#include "ui/WorkDlgRunner.h"

#include <chrono>
#include <thread>

#include "platform/Resource.h"
#include "ui/WorkDlg.h"

toolkit::UINT RunWorkDlg(toolkit::CWindowWnd& opener, WorkDlgMode mode) {
  auto* dialog = new WorkDlg(static_cast<int>(mode));
  dialog->Create(opener.GetHWND(), kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG,
                 toolkit::WS_EX_STATICEDGE | toolkit::WS_EX_APPWINDOW);
  dialog->SetIcon(platform::kAppIconId);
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
