// What every dialog of the tool shares: the window title and class name, the icon, finding
// controls by name, and the steps of a modal opening. User-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "toolkit/Toolkit.h"

namespace ui {

// Window title and window class name of every dialog.
inline constexpr const wchar_t* kWindowTitle = L"OrvalleKestrane离线升级工具";
// Icon resource of every window.
inline constexpr toolkit::UINT kAppIconId = 108;
// Extended styles of the openings: a dialog of its own in the task bar, or a plain child.
inline constexpr toolkit::UINT kExStyleAppDialog = toolkit::WS_EX_APPWINDOW | toolkit::WS_EX_STATICEDGE;
inline constexpr toolkit::UINT kExStyleChildDialog = toolkit::WS_EX_STATICEDGE;

class DialogBase : public toolkit::WindowImplBase {
 public:
  std::wstring GetWindowClassName() const override { return kWindowTitle; }
  // The layout file this dialog is built from.
  std::wstring SkinFileName() { return GetSkinFile(); }

 protected:
  // The control `name` of this window as kind T; null when missing or of another kind.
  template <class T>
  T* FindAs(const std::wstring& name) {
    return dynamic_cast<T*>(m_pm.FindControl(name));
  }
};

// Opens `dialog` modally: creates it with `parent`, the shared title, the dialog style and
// `exStyle`; sets icon 108; centres it; hides `opener` while the modal loop runs when it is
// given; shows it again; deletes the dialog. Returns the close code (0 when the window could
// not be created).
toolkit::UINT RunModal(std::unique_ptr<DialogBase> dialog, toolkit::HWND parent, toolkit::UINT exStyle,
                       toolkit::CWindowWnd* openerToHide = nullptr);

}  // namespace ui
