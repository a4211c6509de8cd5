// The modal opening shared by all dialogs.
#include "ui/DialogBase.h"

#include "foundation/Logger.h"
#include "toolkit/ResourceZip.h"

namespace ui {

toolkit::UINT RunModal(std::unique_ptr<DialogBase> dialog, toolkit::HWND parent, toolkit::UINT exStyle,
                       toolkit::CWindowWnd* openerToHide) {
  if (!dialog) return 0;
  const std::wstring skin = dialog->SkinFileName();
  // Without its layout the window would open empty, with nothing to answer: refuse it.
  if (!toolkit::ResourceZip::Read(skin)) {
    Logger::Write(LogLevel::Error, L"the skin file %s is not in the skin archive", skin);
    return 0;
  }
  if (!dialog->Create(parent, kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, exStyle)) {
    Logger::Write(LogLevel::Error, L"cannot create the window of skin %s", skin);
    return 0;
  }
  dialog->SetIcon(kAppIconId);
  dialog->CenterWindow();
  if (openerToHide) openerToHide->ShowWindow(false, true);
  const toolkit::UINT result = dialog->ShowModal();
  if (openerToHide) openerToHide->ShowWindow(true, true);
  return result;
}

}  // namespace ui
