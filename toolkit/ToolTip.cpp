// CPaintManagerUI: the tooltip of the control the mouse rests on, drawn inside the window.
// A tooltip shows only after the pointer moved inside the window and then rested on a control
// for the delay; scrolling, changes of the rows under the pointer, the pointer leaving, the window
// losing the focus or being hidden take it away.
#include <algorithm>
#include <chrono>

#include "toolkit/PaintManager.h"
#include "toolkit/Render.h"

namespace toolkit {
namespace {

constexpr std::uint64_t kToolTipDelayMs = 500;

std::uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

void CPaintManagerUI::HideToolTip() {
  hoverSinceMs_ = NowMs();
  hoverSettled_ = false;
  if (!tooltipShown_) return;
  tooltipShown_ = false;
  Invalidate();
}

void CPaintManagerUI::CancelHover() {
  HideToolTip();
  hoverArmed_ = false;
  pointerInside_ = false;
}

void CPaintManagerUI::RestartHover() { HideToolTip(); }

CControlUI* CPaintManagerUI::HotCandidate(POINT pt) const {
  if (overlay_ && overlay_->GetPos().Contains(pt)) return overlay_;
  CControlUI* c = FindControl(pt);
  return c && c->IsEnabled() ? c : nullptr;
}

int CPaintManagerUI::MillisToToolTip() const {
  if (tooltipShown_ || hoverSettled_ || !hoverArmed_ || capture_ || overlay_) return -1;
  std::uint64_t now = NowMs(), due = hoverSinceMs_ + kToolTipDelayMs;
  return now >= due ? 0 : static_cast<int>(due - now);
}

void CPaintManagerUI::Tick() {
  if (MillisToToolTip() != 0) return;
  // Rows may have moved under a resting pointer (added, removed, scrolled): the control under it
  // now is what it rests on, from now.
  if (CControlUI* under = HotCandidate(mouse_); under != hot_) {
    SetHot(under, mouse_);
    HideToolTip();
    return;
  }
  hoverSettled_ = true;  // nothing more to look at until the pointer or the rows move
  std::wstring text = hot_ ? hot_->GetToolTip() : std::wstring();
  if (text.empty() || !hot_->IsReallyVisible()) return;
  tooltipText_ = text;
  tooltipShown_ = true;
  Invalidate();
}

void CPaintManagerUI::PaintToolTip(cairo_t* cr) {
  if (!tooltipShown_ || tooltipText_.empty()) return;
  FontInfo font = GetFont(-1);
  int maxWidth = std::max(80, std::min(360, size_.cx - 8));
  SIZE text = MeasureText(tooltipText_, font, maxWidth);
  int w = text.cx + 12, h = text.cy + 8;
  int x = std::min(mouse_.x, size_.cx - w - 2), y = mouse_.y + 20;
  if (y + h > size_.cy) y = mouse_.y - h - 4;
  x = std::max(2, x);
  y = std::max(2, y);
  RECT box{x, y, x + w, y + h};
  FillRect(cr, box, 0xFFFFFFF0);
  DrawBorder(cr, box, 1, 0xFF909090);
  DrawText(cr, RECT{x + 6, y + 4, x + w - 4, y + h - 4}, tooltipText_, font, 0xFF202020, kAlignLeft | kVAlignTop | kTextWrap);
}

}  // namespace toolkit
