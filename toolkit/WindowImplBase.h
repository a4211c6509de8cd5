// WindowImplBase: the base of every dialog: builds its window from a layout file of the skin
// archive, calls InitWindow, dispatches notifications through a per-class message map, closes on
// "closebtn" and Escape, and hands window messages to HandleCustomMessage. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit/PaintManager.h"
#include "toolkit/Window.h"

namespace toolkit {

class WindowImplBase;

// One entry of a message map: notification type, control name (empty = any) and handler.
struct NotifyMapEntry {
  std::wstring type;
  std::wstring name;
  std::function<void(WindowImplBase&, TNotifyUI&)> handler;
};
using NotifyMap = std::vector<NotifyMapEntry>;

template <class T>
NotifyMapEntry MapNotify(const std::wstring& type, void (T::*handler)(TNotifyUI&), const std::wstring& name = L"") {
  return NotifyMapEntry{type, name, [handler](WindowImplBase& w, TNotifyUI& msg) { (static_cast<T&>(w).*handler)(msg); }};
}

class WindowImplBase : public CWindowWnd, public INotifyUI {
 public:
  WindowImplBase();
  ~WindowImplBase() override;

  CPaintManagerUI& GetPaintManager() { return m_pm; }
  CPaintManagerUI* GetPaintManagerPtr() override { return &m_pm; }

  virtual void InitWindow() {}
  // For the dialog's own resource set-up (language choice); the toolkit never calls it.
  virtual void InitResource() {}
  // Dispatches through GetMessageMap(), then the base map ("click" -> OnClick).
  void Notify(TNotifyUI& msg) override;
  virtual void OnClick(TNotifyUI& msg);
  virtual const NotifyMap& GetMessageMap() const;

  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual std::wstring GetSkinFile() { return L""; }
  // Controls for layout elements the toolkit does not know.
  virtual CControlUI* CreateControl(const std::wstring&) { return nullptr; }
  // WM_CLOSE. Leave handled false to let the window be destroyed; set it true to keep it open.
  virtual LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
  // Every other message, before the controls get input messages. Set handled to stop there.
  virtual LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
  // Keys the controls left alone: Escape closes (WM_CLOSE, wParam 0, lParam 0).
  virtual LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);

  CPaintManagerUI m_pm;

 private:
  LRESULT OnCreate();
  static const NotifyMap& BaseMessageMap();
};

}  // namespace toolkit
