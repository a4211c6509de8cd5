// CWindowWnd: creation, modal loops, closing and destruction of windows.
#include "toolkit/Window.h"

#include <algorithm>

#include "toolkit/Backend.h"
#include "toolkit/Dispatcher.h"
#include "toolkit/Log.h"
#include "toolkit/PaintManager.h"
#include "toolkit/WindowRegistry.h"

namespace toolkit {

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd() { ReleaseWindow(); }

HWND CWindowWnd::Create(HWND parent, const std::wstring& name, UINT style, UINT, int x, int y, int cx, int cy, void*) {
  if (hwnd_) return hwnd_;
  Dispatcher::BindUiThread();
  if (!Dispatcher::IsUiThread()) {
    // Windows live on the user-interface thread only; other threads post, send or RunOnUiThread.
    Log(ToolkitLogLevel::Error, L"window " + name + L": created outside the user-interface thread, refused");
    return nullptr;
  }
  Backend::Init();
  parent_ = parent;
  title_ = name;
  closeCode_ = 0;
  if (cx != CW_USEDEFAULT && cx > 0) size_.cx = cx;
  if (cy != CW_USEDEFAULT && cy > 0) size_.cy = cy;
  pos_ = POINT{x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y};
  hwnd_ = WindowRegistry::Register(this);
  native_ = Backend::CreateNativeWindow(size_.cx, size_.cy, name);
  if (native_) WindowRegistry::SetNativeId(hwnd_, native_);
  HWND self = hwnd_;
  HandleMessage(WM_CREATE, 0, 0);
  if (!WindowRegistry::IsAlive(self)) return nullptr;  // refused its creation
  Backend::MoveNativeWindow(native_, pos_.x, pos_.y);
  if (style & WS_VISIBLE) ShowWindow(true, true);
  return hwnd_;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
  if (!hwnd_) return;
  const bool comesBack = show && !visible_ && shownBefore_;
  visible_ = show;
  shownBefore_ = shownBefore_ || show;
  Backend::ShowNativeWindow(native_, show);
  // A window manager places a window that comes back like a new one: it goes where it was.
  if (comesBack) Backend::MoveNativeWindow(native_, pos_.x, pos_.y);
  if (CPaintManagerUI* pm = GetPaintManagerPtr()) pm->CancelHover();  // the pointer must come back first
  if (show && takeFocus) Backend::RaiseNativeWindow(native_);
  if (show) {
    if (CPaintManagerUI* pm = GetPaintManagerPtr()) pm->Invalidate();
  }
}

UINT CWindowWnd::ShowModal() {
  if (!hwnd_) return 0;
  HWND self = hwnd_;
  HWND owner = parent_;
  HWND ownersChild = nullptr;
  if (CWindowWnd* o = WindowRegistry::Lookup(owner)) {
    o->EnableWindow(false);
    ownersChild = o->modalChild_;
    o->modalChild_ = self;
    if (CPaintManagerUI* pm = o->GetPaintManagerPtr()) pm->CancelHover();
    // A window manager keeps the dialog above its owner and hands it the owner's clicks.
    Backend::SetModalFor(native_, o->native_);
  }
  modal_ = true;
  ShowWindow(true, true);
  Dispatcher::FlushPaint();  // the owner's last changes and the dialog show before it waits
  Dispatcher::RunUntil([self] { return !WindowRegistry::IsAlive(self); });
  if (WindowRegistry::IsAlive(self)) modal_ = false;  // a quit ended the loop, the window stays
  if (CWindowWnd* o = WindowRegistry::Lookup(owner)) {
    o->EnableWindow(true);
    o->modalChild_ = ownersChild;
    if (o->IsWindowVisible()) Backend::RaiseNativeWindow(o->native_);
  }
  return closeCode_;
}

void CWindowWnd::RaiseModalChild() {
  CWindowWnd* top = WindowRegistry::Lookup(modalChild_);
  for (int depth = 0; top && depth < 32; ++depth) {
    CWindowWnd* next = WindowRegistry::Lookup(top->modalChild_);
    if (!next) break;
    top = next;
  }
  if (top && top->visible_) Backend::RaiseNativeWindow(top->native_);
}

void CWindowWnd::Close(UINT ret) {
  if (hwnd_) Dispatcher::Post(hwnd_, WM_CLOSE, ret, 0);
}

void CWindowWnd::CenterWindow() {
  // Over the visible owner, else over the usable area of the display the window is on.
  const CWindowWnd* o = WindowRegistry::Lookup(parent_);
  const RECT area = o && o->IsWindowVisible()
                        ? RECT{o->pos_.x, o->pos_.y, o->pos_.x + o->size_.cx, o->pos_.y + o->size_.cy}
                        : Backend::UsableArea(RECT{pos_.x, pos_.y, pos_.x + size_.cx, pos_.y + size_.cy});
  const int x = area.left + (area.Width() - size_.cx) / 2, y = area.top + (area.Height() - size_.cy) / 2;
  // On the screen, moved as little as needed; a window larger than the screen keeps its caption on it.
  const RECT screen = Backend::UsableArea(RECT{x, y, x + size_.cx, y + size_.cy});
  MoveWindow(std::max(screen.left, std::min(x, screen.right - size_.cx)),
             std::max(screen.top, std::min(y, screen.bottom - size_.cy)));
}

void CWindowWnd::SetIcon(UINT resourceId) {
  if (auto bytes = CPaintManagerUI::GetIconBytes(resourceId)) Backend::SetNativeIcon(native_, *bytes);
}

void CWindowWnd::MoveWindow(int x, int y) {
  pos_ = POINT{x, y};
  Backend::MoveNativeWindow(native_, x, y);
}

void CWindowWnd::ResizeClient(int cx, int cy) {
  if (cx <= 0 || cy <= 0) return;
  size_ = SIZE{cx, cy};
  Backend::ResizeNativeWindow(native_, cx, cy);
  if (CPaintManagerUI* pm = GetPaintManagerPtr()) pm->SetInitSize(cx, cy);
}

void CWindowWnd::Minimize() { Backend::MinimizeNativeWindow(native_); }

void CWindowWnd::DestroyWindow() {
  if (!hwnd_) return;
  HWND old = hwnd_;
  HandleMessage(WM_DESTROY, 0, 0);
  ReleaseWindow();
  OnFinalMessage(old);
}

void CWindowWnd::ReleaseWindow() {
  if (!hwnd_) return;
  HWND old = hwnd_;
  hwnd_ = nullptr;
  visible_ = false;
  modal_ = false;
  WindowRegistry::Unregister(old);
  Dispatcher::DropMessagesFor(old);
  Backend::DestroyNativeWindow(native_);
  native_ = 0;
}

LRESULT CWindowWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return Dispatcher::Send(hwnd_, msg, wParam, lParam);
}

bool CWindowWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return Dispatcher::Post(hwnd_, msg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_CLOSE) {
    closeCode_ = static_cast<UINT>(wParam);
    DestroyWindow();
  }
  return 0;
}

void CWindowWnd::PaintIfDirty() {
  CPaintManagerUI* pm = GetPaintManagerPtr();
  if (!pm || !visible_ || !pm->IsDirty()) return;
  pm->Render();
  Backend::Present(native_, pm->GetSurface());
}

void CWindowWnd::PresentNow() {
  CPaintManagerUI* pm = GetPaintManagerPtr();
  if (pm && visible_ && pm->GetSurface()) Backend::Present(native_, pm->GetSurface());
}

}  // namespace toolkit
