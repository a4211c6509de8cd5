// WindowImplBase: skin loading, message-map dispatch and default window handling.
#include "toolkit/WindowImplBase.h"

#include "toolkit/HorizontalLayout.h"
#include "toolkit/VerticalLayout.h"
#include "toolkit/DialogBuilder.h"
#include "toolkit/Log.h"

namespace toolkit {

WindowImplBase::WindowImplBase() = default;

WindowImplBase::~WindowImplBase() {
  m_pm.RemoveAllTimers();
  m_pm.RemoveNotifier(this);
}

const NotifyMap& WindowImplBase::BaseMessageMap() {
  static const NotifyMap map = {MapNotify(L"click", &WindowImplBase::OnClick)};
  return map;
}

const NotifyMap& WindowImplBase::GetMessageMap() const { return BaseMessageMap(); }

void WindowImplBase::Notify(TNotifyUI& msg) {
  std::wstring sender = msg.pSender ? msg.pSender->GetName() : std::wstring();
  for (const NotifyMap* map : {&GetMessageMap(), &BaseMessageMap()}) {
    for (const NotifyMapEntry& entry : *map) {
      if (entry.type == msg.sType && (entry.name.empty() || entry.name == sender)) {
        entry.handler(*this, msg);
        return;
      }
    }
  }
}

void WindowImplBase::OnClick(TNotifyUI& msg) {
  if (!msg.pSender) return;
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"closebtn") Close(IDOK);
  else if (name == L"minbtn") Minimize();
}

LRESULT WindowImplBase::OnCreate() {
  m_pm.Init(GetHWND());
  std::wstring skin = GetSkinFile();
  CControlUI* root = skin.empty() ? nullptr
                                  : CDialogBuilder::Create(skin, &m_pm, [this](const std::wstring& e) { return CreateControl(e); });
  if (!root) {
    Log(ToolkitLogLevel::Error, L"window " + GetWindowClassName() + L": cannot build skin " + skin);
    root = new CVerticalLayoutUI();
  }
  m_pm.AttachDialog(root);
  m_pm.AddNotifier(this);
  SIZE size = m_pm.GetClientSize();
  if (size.cx > 0 && size.cy > 0) ResizeClient(size.cx, size.cy);
  else m_pm.SetInitSize(GetClientSize().cx, GetClientSize().cy);
  InitWindow();
  return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::MessageHandler(UINT msg, WPARAM wParam, LPARAM, bool& handled) {
  // Escape closes dialogs and message boxes (modal or owned), never a main window: closing that
  // would end the program without a word.
  if (msg == WM_KEYDOWN && wParam == VK_ESCAPE && (IsModal() || GetOwner() != nullptr)) {
    handled = true;
    PostMessage(WM_CLOSE, 0, 0);
  }
  return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  bool handled = false;
  switch (msg) {
    case WM_CREATE: return OnCreate();
    case WM_CLOSE: {
      LRESULT r = OnClose(msg, wParam, lParam, handled);
      if (!handled) {
        SetCloseCode(static_cast<UINT>(wParam));
        DestroyWindow();
      }
      return r;
    }
    case WM_DESTROY: {
      m_pm.RemoveAllTimers();
      return OnDestroy(msg, wParam, lParam, handled);
    }
    default: break;
  }
  bool input = (msg >= WM_KEYDOWN && msg <= WM_CHAR) || (msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL);
  if (!IsWindowEnabled() && (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_SETFOCUS)) {
    RaiseModalChild();  // a click on the blocked owner shows the dialog it waits for
  }
  if (input && !IsWindowEnabled()) return 0;  // the owner of a running modal window takes no input
  LRESULT r = HandleCustomMessage(msg, wParam, lParam, handled);
  if (handled || !GetHWND()) return r;
  LRESULT result = 0;
  if (m_pm.MessageHandler(msg, wParam, lParam, result)) return result;
  if (!GetHWND()) return 0;
  handled = false;
  return MessageHandler(msg, wParam, lParam, handled);
}

}  // namespace toolkit
