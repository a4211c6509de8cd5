// CButtonUI: state tracking, click detection and state drawing.
#include "toolkit/Button.h"

#include "toolkit/Attributes.h"
#include "toolkit/Messages.h"
#include "toolkit/PaintManager.h"
#include "toolkit/Render.h"

namespace toolkit {

CButtonUI::CButtonUI() { SetTextStyleBits(kAlignMaskH, kAlignCenter); }

void CButtonUI::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"normalimage") normalImage_ = v;
  else if (n == L"hotimage") hotImage_ = v;
  else if (n == L"pushedimage") pushedImage_ = v;
  else if (n == L"focusedimage") focusedImage_ = v;
  else if (n == L"disabledimage") disabledImage_ = v;
  else if (n == L"foreimage") foreImage_ = v;
  else if (n == L"hottextcolor") hotTextColor_ = ParseColor(v).value_or(0);
  else if (n == L"pushedtextcolor") pushedTextColor_ = ParseColor(v).value_or(0);
  else if (n == L"focusedtextcolor") focusedTextColor_ = ParseColor(v).value_or(0);
  else if (n == L"hotbkcolor") hotBkColor_ = ParseColor(v).value_or(0);
  else if (n == L"pushedbkcolor") pushedBkColor_ = ParseColor(v).value_or(0);
  else { CLabelUI::SetAttribute(n, v); return; }
  Invalidate();
}

void CButtonUI::SetEnabled(bool enabled) {
  if (!enabled) hot_ = pushed_ = captured_ = false;
  CLabelUI::SetEnabled(enabled);
}

void CButtonUI::DoEvent(ControlEvent& event) {
  if (!IsEnabled()) return CLabelUI::DoEvent(event);
  switch (event.kind) {
    case EventKind::MouseEnter: hot_ = true; Invalidate(); break;
    case EventKind::MouseLeave: hot_ = false; Invalidate(); break;
    case EventKind::ButtonDown:
    case EventKind::DoubleClick:
      pushed_ = captured_ = true;
      event.handled = true;
      Invalidate();
      break;
    case EventKind::MouseMove:
      if (captured_ && pushed_ != rect_.Contains(event.pt)) { pushed_ = !pushed_; Invalidate(); }
      break;
    case EventKind::ButtonUp: {
      bool click = captured_ && rect_.Contains(event.pt);
      pushed_ = captured_ = false;
      event.handled = true;
      Invalidate();
      if (click) Activate();  // may destroy this control's window: nothing after it
      break;
    }
    case EventKind::KeyDown:
      if (event.wParam == VK_SPACE || event.wParam == VK_RETURN) {
        event.handled = true;
        Activate();
      }
      break;
    default:
      CLabelUI::DoEvent(event);
  }
}

void CButtonUI::Activate() {
  if (manager_ && IsEnabled()) manager_->SendNotify(this, L"click");
}

void CButtonUI::PaintBkColor(cairo_t* cr) {
  Color c = (pushed_ && pushedBkColor_) ? pushedBkColor_ : (hot_ && hotBkColor_) ? hotBkColor_ : 0;
  if (c) FillRect(cr, rect_, c);
  else CLabelUI::PaintBkColor(cr);
}

void CButtonUI::DrawStateImages(cairo_t* cr, const std::wstring& normal, const std::wstring& hot,
                                const std::wstring& pushed) {
  if (!IsEnabled()) {
    if (!disabledImage_.empty()) { DrawImageAttr(cr, disabledImage_); return; }
    if (auto spec = ParseImageSpec(normal)) {
      spec->fade = spec->fade / 2;
      DrawImage(cr, rect_, *spec);
    }
    return;
  }
  if (pushed_ && !pushed.empty()) DrawImageAttr(cr, pushed);
  else if ((hot_ || pushed_) && !hot.empty()) DrawImageAttr(cr, hot);
  else if (IsFocused() && !focusedImage_.empty()) DrawImageAttr(cr, focusedImage_);
  else DrawImageAttr(cr, normal);
}

void CButtonUI::PaintStatusImage(cairo_t* cr) {
  DrawStateImages(cr, normalImage_, hotImage_, pushedImage_);
  if (!foreImage_.empty()) DrawImageAttr(cr, foreImage_);
}

void CButtonUI::PaintText(cairo_t* cr) {
  Color color = CurrentTextColor();
  if (IsEnabled()) {
    if (pushed_ && pushedTextColor_) color = pushedTextColor_;
    else if ((hot_ || pushed_) && hotTextColor_) color = hotTextColor_;
    else if (IsFocused() && focusedTextColor_) color = focusedTextColor_;
  }
  DrawText(cr, TextRect(), GetText(), ResolveFont(), color, TextStyle());
}

}  // namespace toolkit
