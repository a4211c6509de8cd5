// The message box and its entry point.
#include "ui/MsgDlg.h"

#include <memory>
#include <utility>

#include "toolkit/WindowRegistry.h"

namespace ui {
namespace {

std::function<void(MsgDlg&)>& ShownHook() {
  static auto* hook = new std::function<void(MsgDlg&)>;
  return *hook;
}

constexpr toolkit::Color kErrorTitleColor = 0xFFFB471E;
constexpr const wchar_t* kErrorIcon = L"file='notice_error_image.png' dest='24,20,64,60'";

int ShowOnThisThread(toolkit::HWND parent, MsgDlgType type, const std::wstring& messageId,
                     const std::wstring& detailId) {
  auto dialog = std::make_unique<MsgDlg>(static_cast<int>(type), messageId, detailId);
  return static_cast<int>(RunModal(std::move(dialog), parent, 0));
}

}  // namespace

MsgDlg::MsgDlg(int type, std::wstring messageId, std::wstring detailId)
    : type(type), messageId(std::move(messageId)), detailId(std::move(detailId)) {}

void MsgDlg::InitWindow() {
  if (type == static_cast<int>(MsgDlgType::Error)) {
    if (auto* title = FindAs<toolkit::CHorizontalLayoutUI>(L"TitleBar")) title->SetBkColor(kErrorTitleColor);
    if (auto* icon = FindAs<toolkit::CLabelUI>(L"NoticeImage")) icon->SetAttribute(L"bkimage", kErrorIcon);
  } else if (type == static_cast<int>(MsgDlgType::Question)) {
    if (auto* cancel = FindAs<toolkit::CButtonUI>(L"CannelButton")) cancel->SetVisible(true);
  }
  if (auto* message = FindAs<toolkit::CLabelUI>(L"MsgLabel")) message->SetText(messageId);
  if (auto* detail = FindAs<toolkit::CTextUI>(L"DetailEdit")) detail->SetText(detailId);
  // OK (Yes) is the default button: it has the focus, so Enter or Space answers the box at once.
  if (auto* ok = FindAs<toolkit::CButtonUI>(L"OKButton")) ok->SetFocus();
  if (ShownHook()) ShownHook()(*this);
}

void MsgDlg::SetShownHookForTesting(std::function<void(MsgDlg&)> hook) { ShownHook() = std::move(hook); }

void MsgDlg::OnClick(toolkit::TNotifyUI& msg) {
  const std::wstring name = msg.pSender ? msg.pSender->GetName() : std::wstring();
  if (name == L"OKButton") {
    Close(1);
  } else if (name == L"CannelButton" || name == L"closebtn") {
    Close(0);  // the first close decides: the base class's own close of "closebtn" comes too late
  }
  WindowImplBase::OnClick(msg);
}

const toolkit::NotifyMap& MsgDlg::GetMessageMap() const {
  static const toolkit::NotifyMap map = {toolkit::MapNotify(L"click", &MsgDlg::OnClick)};
  return map;
}

int ShowMsgDlg(toolkit::HWND parent, MsgDlgType type, const std::wstring& messageId,
               const std::wstring& detailId) {
  if (toolkit::IsUiThread()) return ShowOnThisThread(parent, type, messageId, detailId);
  // Windows belong to the user-interface thread: carry the box there and wait for the answer. A
  // task does not know which window is open by then: the box belongs over the topmost one.
  int result = 0;
  toolkit::RunOnUiThread([&] {
    const toolkit::HWND topmost = toolkit::WindowRegistry::Topmost();
    result = ShowOnThisThread(topmost ? topmost : parent, type, messageId, detailId);
  });
  return result;
}

int ShowMsgDlg(toolkit::HWND parent, MsgDlgType type, const wchar_t* messageId, const wchar_t* detailId) {
  return ShowMsgDlg(parent, type, std::wstring(messageId ? messageId : L""),
                    std::wstring(detailId ? detailId : L""));
}

}  // namespace ui
