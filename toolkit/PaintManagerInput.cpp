// CPaintManagerUI: mouse and keyboard routing (hover, capture, focus, drop-downs) and where the
// caption strip lets the window manager move the window.
#include <algorithm>
#include <cstdlib>

#include "toolkit/Backend.h"
#include "toolkit/Button.h"
#include "toolkit/Messages.h"
#include "toolkit/PaintManager.h"
#include "toolkit/Window.h"
#include "toolkit/WindowRegistry.h"

namespace toolkit {
namespace {

// How far, in pixels along either axis, a press on the caption strip goes before the window moves:
// a click (a touchpad tap, a press read late) never starts a move.
constexpr int kDragThreshold = 4;

}  // namespace

bool CPaintManagerUI::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  if (!root_) return false;
  switch (msg) {
    case WM_MOUSEMOVE: OnMouseMove(MouseLParamToPoint(lParam)); return true;
    case WM_LBUTTONDOWN: OnButtonDown(MouseLParamToPoint(lParam), false); return true;
    case WM_LBUTTONDBLCLK: OnButtonDown(MouseLParamToPoint(lParam), true); return true;
    case WM_LBUTTONUP: OnButtonUp(MouseLParamToPoint(lParam)); return true;
    case WM_MOUSEWHEEL: OnWheel(MouseLParamToPoint(lParam), static_cast<int>(static_cast<std::intptr_t>(wParam))); return true;
    case WM_MOUSELEAVE:
      CancelHover();
      SetHot(nullptr, POINT{});
      return true;
    case WM_KILLFOCUS: CancelHover(); return false;
    case WM_KEYDOWN: return OnKeyDown(wParam, lParam);
    case WM_CHAR:
      if (focus_ && focus_->IsEnabled()) {
        ControlEvent e{EventKind::Char, POINT{}, wParam, lParam};
        focus_->DoEvent(e);
        return e.handled;
      }
      return false;
    default: return false;
  }
}

void CPaintManagerUI::SetHot(CControlUI* control, POINT pt) {
  if (control == hot_) return;
  CControlUI* old = hot_;
  hot_ = control;
  if (old) {
    ControlEvent e{EventKind::MouseLeave, pt};
    old->DoEvent(e);
  }
  if (hot_ && hot_ == control) {
    ControlEvent e{EventKind::MouseEnter, pt};
    control->DoEvent(e);
  }
  Backend::SetCursorFor(hot_);
}

bool CPaintManagerUI::IsCaptionDragArea(POINT pt) const {
  // An open drop-down takes the press first: it closes.
  if (!root_ || overlay_ || captionHeight_ <= 0 || pt.y < 0 || pt.y >= captionHeight_) return false;
  const CControlUI* hit = FindControl(pt);
  return !hit || !hit->IsEnabled() || !(dynamic_cast<const CButtonUI*>(hit) || hit->IsFocusable());
}

void CPaintManagerUI::OnMouseMove(POINT pt) {
  if (dragArmed_ && (std::abs(pt.x - dragFrom_.x) >= kDragThreshold || std::abs(pt.y - dragFrom_.y) >= kDragThreshold)) {
    dragArmed_ = false;
    const CWindowWnd* w = WindowRegistry::Lookup(hwnd_);
    if (w && Backend::BeginWindowMove(w->GetNativeId(), dragFrom_)) return;
  }
  if (!pointerInside_) {
    // The pointer entered, or the window appeared under it: no move over a control yet.
    pointerInside_ = true;
    HideToolTip();
  } else if (pt.x != mouse_.x || pt.y != mouse_.y) {
    HideToolTip();
    hoverArmed_ = true;
  }
  mouse_ = pt;
  bool inOverlay = overlay_ && overlay_->GetPos().Contains(pt);
  CControlUI* target = inOverlay ? overlay_ : FindControl(pt);
  if (target && !target->IsEnabled()) target = nullptr;
  SetHot(capture_ ? capture_ : target, pt);
  ControlEvent e{EventKind::MouseMove, pt};
  if (capture_) capture_->DoEvent(e);
  else if (inOverlay) overlay_->DoEvent(e);
  else if (target) target->DoEvent(e);
}

void CPaintManagerUI::OnButtonDown(POINT pt, bool doubleClick) {
  HideToolTip();
  dragArmed_ = false;
  if (Backend::MovesCaptionDrags() && IsCaptionDragArea(pt)) {
    dragArmed_ = true;
    dragFrom_ = pt;
    return;
  }
  if (focusShown_) {
    focusShown_ = false;  // the user went to the mouse: the mark waits for the next Tab
    Invalidate();
  }
  if (overlay_) {
    if (overlay_->GetPos().Contains(pt)) {
      ControlEvent e{EventKind::ButtonDown, pt};
      overlay_->DoEvent(e);
      return;
    }
    CControlUI* owner = overlay_->GetParent();
    SetOverlay(nullptr);
    if (owner && owner->GetPos().Contains(pt)) return;  // a click on the combo itself just closes it
  }
  CControlUI* hit = FindControl(pt);
  if (hit && hit->IsEnabled()) {
    if (hit->IsFocusable()) MoveFocus(hit);
    if (hit != FindControl(pt)) return;  // a focus handler changed the window under the mouse
    capture_ = hit;
    ControlEvent e{doubleClick ? EventKind::DoubleClick : EventKind::ButtonDown, pt};
    hit->DoEvent(e);
    if (e.handled) return;
    capture_ = nullptr;
  }
}

void CPaintManagerUI::OnButtonUp(POINT pt) {
  dragArmed_ = false;
  if (overlay_ && overlay_->GetPos().Contains(pt)) {
    ControlEvent e{EventKind::ButtonUp, pt};
    overlay_->DoEvent(e);
    return;
  }
  if (CControlUI* c = capture_) {
    capture_ = nullptr;
    ControlEvent e{EventKind::ButtonUp, pt};
    c->DoEvent(e);  // may close the window: nothing of this manager is touched afterwards
  }
}

void CPaintManagerUI::OnWheel(POINT pt, int delta) {
  RestartHover();
  ControlEvent e{EventKind::ScrollWheel, pt, static_cast<WPARAM>(static_cast<std::intptr_t>(delta))};
  if (overlay_ && overlay_->GetPos().Contains(pt)) {
    overlay_->DoEvent(e);
    return;
  }
  for (CControlUI* c = FindControl(pt); c && !e.handled; c = c->GetParent()) c->DoEvent(e);
}

bool CPaintManagerUI::OnKeyDown(WPARAM key, LPARAM mods) {
  HideToolTip();
  ControlEvent e{EventKind::KeyDown, POINT{}, key, mods};
  if (overlay_) {
    overlay_->DoEvent(e);
    return true;
  }
  if (key == VK_TAB) {
    SetNextTabControl((mods & KEYMOD_SHIFT) == 0);
    return true;
  }
  // Keys act on the focused control only while it shows its focus: never on a button that a
  // mouse click left focused without a mark.
  if (focus_ && focus_->IsEnabled() && focus_->IsReallyVisible() && IsFocusShown(focus_)) {
    focus_->DoEvent(e);
    return e.handled;
  }
  return false;
}

}  // namespace toolkit
