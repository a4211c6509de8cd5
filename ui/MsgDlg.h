// The tool's message box: a title bar, an icon, a message line and a detail text, all given as
// text ids, with OK and (for questions) Cancel. ShowMsgDlg may be called from any thread: off
// the user-interface thread the box is carried to that thread, opened over the program's topmost
// window of that moment, and the caller waits for the answer.
#pragma once

#include <functional>
#include <string>

#include "ui/DialogBase.h"

namespace ui {

enum class MsgDlgType : int {
  Info = 0,      // the skin's look: blue title bar, the OK icon, only OK
  Error = 1,     // red title bar and the error icon
  Question = 2,  // Cancel beside OK
};

class MsgDlg : public DialogBase {
 public:
  MsgDlg(int type, std::wstring messageId, std::wstring detailId);

  std::wstring GetSkinFile() override { return L"UIMsgDlg.xml"; }
  void InitWindow() override;
  void OnClick(toolkit::TNotifyUI& msg) override;
  const toolkit::NotifyMap& GetMessageMap() const override;

  // Called with each message box once its window is built (before its modal loop runs), so a
  // test can look at it and answer it. Empty switches it off. Tests only.
  static void SetShownHookForTesting(std::function<void(MsgDlg&)> hook);

 private:
  int type;
  std::wstring messageId;
  std::wstring detailId;
};

// Shows the message box modally over `parent` (may be null) and returns 1 when OK was pressed,
// 0 for Cancel, the close button or any other close. A null id counts as an empty text.
int ShowMsgDlg(toolkit::HWND parent, MsgDlgType type, const wchar_t* messageId, const wchar_t* detailId);
int ShowMsgDlg(toolkit::HWND parent, MsgDlgType type, const std::wstring& messageId,
               const std::wstring& detailId);

}  // namespace ui
