// CProgressUI and CSliderUI drawing and dragging.
#include "toolkit/Progress.h"

#include <algorithm>

#include "toolkit/Attributes.h"
#include "toolkit/PaintManager.h"
#include "toolkit/Render.h"

namespace toolkit {

// Only the horizontal alignment bits of the text style are changed, so the label's text is centred
// across the bar.
CProgressUI::CProgressUI() { SetTextStyleBits(kAlignMaskH, kAlignCenter); }

void CProgressUI::SetValue(int value) {
  // The bounds are ordered first so that an inverted range still gives std::clamp a valid low and
  // high; min 100 with max 0 clamps into 0..100.
  value_ = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
  Invalidate();
}

double CProgressUI::Fraction() const {
  // An empty or inverted range draws no fill; min 0, max 200, value 50 gives 0.25.
  return max_ > min_ ? static_cast<double>(value_ - min_) / (max_ - min_) : 0.0;
}

void CProgressUI::SetAttribute(const std::wstring& n, const std::wstring& v) {
  // A new min or max clamps the current value again, so attribute order matters: value="150"
  // before max="200" is first clamped to the default max 100 and stays 100.
  if (n == L"min") { min_ = ParseInt(v); SetValue(value_); }
  else if (n == L"max") { max_ = ParseInt(v); SetValue(value_); }
  else if (n == L"value") SetValue(ParseInt(v));
  else if (n == L"foreimage") foreImage_ = v;
  else if (n == L"forecolor") foreColor_ = ParseColor(v).value_or(0);
  else if (n == L"hor" || n == L"isstretchfore") {}
  else CLabelUI::SetAttribute(n, v);
  Invalidate();
}

void CProgressUI::PaintStatusImage(cairo_t* cr) {
  double f = Fraction();
  // Truncated toward zero; a 200-pixel bar at 0.255 fills 51 pixels.
  int width = static_cast<int>(rect_.Width() * f);
  if (width <= 0) return;
  RECT part{rect_.left, rect_.top, rect_.left + width, rect_.bottom};
  // The colour fill is drawn even when there is no fore image.
  if (foreColor_) FillRect(cr, part, foreColor_);
  std::optional<ImageSpec> spec = ParseImageSpec(foreImage_);
  if (!spec) return;
  // The fore image is stretched over the whole bar and shown up to the value.
  cairo_save(cr);
  cairo_rectangle(cr, part.left, part.top, part.Width(), part.Height());
  cairo_clip(cr);
  DrawImage(cr, rect_, *spec);
  cairo_restore(cr);
}

void CProgressUI::PaintText(cairo_t* cr) {
  // A zero text colour means opaque black, and it is used whether or not the control is enabled.
  Color color = textColor_ ? textColor_ : 0xFF000000;  // a disabled progress bar is not greyed
  DrawText(cr, TextRect(), GetText(), ResolveFont(), color, TextStyle());
}

// Only the slider's own attributes invalidate here; the rest are passed on, and the base
// invalidates itself.
void CSliderUI::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"thumbimage") thumbImage_ = v;
  else if (n == L"thumbsize") thumbSize_ = ParseSize(v);
  else { CProgressUI::SetAttribute(n, v); return; }
  Invalidate();
}

void CSliderUI::SetFromPoint(int x) {
  // At least 1 so a zero-width slider does not divide by zero. A point outside the bar gives an
  // out-of-range value that SetValue clamps; left 10, width 200, range 0..100 and x = 110 give 50.
  int w = std::max(1, rect_.Width());
  SetValue(min_ + static_cast<int>(static_cast<long long>(x - rect_.left) * (max_ - min_) / w));
  // Sent on every call, even when the value did not change.
  if (manager_) manager_->SendNotify(this, L"valuechanged");
}

void CSliderUI::DoEvent(ControlEvent& event) {
  // Disabled, every event goes to the base and no drag starts.
  if (!IsEnabled()) return CProgressUI::DoEvent(event);
  switch (event.kind) {
    // Marking the press handled makes the paint manager keep the capture, so later moves and the
    // release reach the slider even off its rectangle.
    case EventKind::ButtonDown: dragging_ = true; SetFromPoint(event.pt.x); event.handled = true; break;
    case EventKind::MouseMove: if (dragging_) SetFromPoint(event.pt.x); break;
    case EventKind::ButtonUp: dragging_ = false; event.handled = true; break;
    default: CProgressUI::DoEvent(event);
  }
}

void CSliderUI::PaintStatusImage(cairo_t* cr) {
  CProgressUI::PaintStatusImage(cr);
  if (thumbImage_.empty() || !IsEnabled()) return;
  // The thumb is centred on the end of the fill; a bar from 0 to 200 at 0.5 with a 10-pixel thumb
  // puts it at 95.
  int x = rect_.left + static_cast<int>(rect_.Width() * Fraction()) - thumbSize_.cx / 2;
  int y = rect_.top + (rect_.Height() - thumbSize_.cy) / 2;
  DrawImageString(cr, RECT{x, y, x + thumbSize_.cx, y + thumbSize_.cy}, thumbImage_);
}

}  // namespace toolkit
