// CWindowWnd: a top-level window of the toolkit: creation with an owner, showing, centring, icon,
// modal loops, close requests and destruction. Its handle (HWND) is a checked id; messages reach
// HandleMessage on the user-interface thread. The object is owned by whoever created it and must
// outlive its window (destroying the object destroys a still open window). UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/Messages.h"
#include "toolkit/Types.h"

namespace toolkit {

class CPaintManagerUI;

class CWindowWnd {
 public:
  CWindowWnd();
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  HWND GetHWND() const { return hwnd_; }
  operator HWND() const { return hwnd_; }

  // Creates the window (hidden unless style has WS_VISIBLE); WM_CREATE is handled inside.
  HWND Create(HWND parent, const std::wstring& name, UINT style, UINT exStyle, int x = CW_USEDEFAULT,
              int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT, void* menu = nullptr);
  void ShowWindow(bool show = true, bool takeFocus = true);
  bool IsWindowVisible() const { return visible_; }
  void EnableWindow(bool enable) { enabled_ = enable; }
  bool IsWindowEnabled() const { return enabled_; }
  // Runs a nested loop until this window is destroyed; the owner is disabled meanwhile.
  UINT ShowModal();
  // Asks the window to close with a result code (WM_CLOSE, wParam = code, lParam 0).
  void Close(UINT ret = IDOK);
  void CenterWindow();
  void SetIcon(UINT resourceId);
  void MoveWindow(int x, int y);
  void ResizeClient(int cx, int cy);
  void Minimize();
  // Where the window is on the screen: its last move, ours or the window manager's.
  POINT GetWindowPos() const { return pos_; }
  // The native window was moved (a window-moved event): the position follows it.
  void NoteMoved(int x, int y) { pos_ = POINT{x, y}; }
  SIZE GetClientSize() const { return size_; }
  HWND GetOwner() const { return parent_; }
  const std::wstring& GetTitle() const { return title_; }
  // Destroys the window now (WM_DESTROY, then OnFinalMessage).
  void DestroyWindow();
  // The close code of the close that destroyed the window.
  UINT GetCloseCode() const { return closeCode_; }

  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  bool PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

  virtual std::wstring GetWindowClassName() const { return L"ToolkitWindow"; }
  virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  virtual CPaintManagerUI* GetPaintManagerPtr() { return nullptr; }
  // Draws and presents the window when its pixels changed.
  void PaintIfDirty();
  // Presents the pixels last drawn (after a drawing outside the loop's frames).
  void PresentNow();
  // True while ShowModal runs for this window.
  bool IsModal() const { return modal_; }
  // Brings the innermost modal window running over this one to the front (a click on a blocked owner).
  void RaiseModalChild();
  std::uint32_t GetNativeId() const { return native_; }

 protected:
  virtual void OnFinalMessage(HWND) {}
  void SetCloseCode(UINT code) { closeCode_ = code; }

 private:
  void ReleaseWindow();

  HWND hwnd_ = nullptr;
  HWND parent_ = nullptr;
  HWND modalChild_ = nullptr;  // the modal window running over this one
  std::uint32_t native_ = 0;
  std::wstring title_;
  POINT pos_;
  SIZE size_{100, 100};
  UINT closeCode_ = 0;
  bool visible_ = false;
  bool shownBefore_ = false;
  bool enabled_ = true;
  bool modal_ = false;
};

}  // namespace toolkit
