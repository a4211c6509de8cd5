// COptionUI: selection, groups and the selected look.
#include "toolkit/Option.h"

#include <algorithm>

#include "toolkit/Attributes.h"
#include "toolkit/PaintManager.h"
#include "toolkit/Render.h"

namespace toolkit {

COptionUI::COptionUI() { SetTextStyleBits(kAlignMaskH, kAlignLeft); }

void COptionUI::Selected(bool selected, bool notify) {
  if (selected_ == selected) return;
  selected_ = selected;
  if (selected && !group_.empty() && manager_ && manager_->GetRoot()) {
    manager_->GetRoot()->FindControl([this](CControlUI* c) {
      auto* other = dynamic_cast<COptionUI*>(c);
      if (other && other != this && other->group_ == group_ && other->selected_) {
        other->selected_ = false;
        other->Invalidate();
      }
      return false;
    });
  }
  Invalidate();
  if (notify && manager_ && (group_.empty() || selected)) manager_->SendNotify(this, L"selectchanged");
}

void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) { CButtonUI::SetManager(manager, parent); }

void COptionUI::Activate() {
  if (!manager_ || !IsEnabled()) return;
  manager_->SendNotify(this, L"click");
  if (!group_.empty()) Selected(true);
  else Selected(!selected_);
}

void COptionUI::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"group") group_ = v;
  else if (n == L"selected" || n == L"checked") selected_ = ParseBool(v);
  else if (n == L"selectedimage") selectedImage_ = v;
  else if (n == L"selectedhotimage") selectedHotImage_ = v;
  else if (n == L"selectedpushedimage") selectedPushedImage_ = v;
  else if (n == L"selectedtextcolor") selectedTextColor_ = ParseColor(v).value_or(0);
  else if (n == L"selectedbkcolor") selectedBkColor_ = ParseColor(v).value_or(0);
  else { CButtonUI::SetAttribute(n, v); return; }
  Invalidate();
}

void COptionUI::PaintBkColor(cairo_t* cr) {
  if (selected_ && selectedBkColor_) FillRect(cr, rect_, selectedBkColor_);
  else CButtonUI::PaintBkColor(cr);
}

void COptionUI::PaintStatusImage(cairo_t* cr) {
  if (selected_ && !selectedImage_.empty()) {
    DrawStateImages(cr, selectedImage_, selectedHotImage_, selectedPushedImage_);
  } else {
    CButtonUI::PaintStatusImage(cr);
    return;
  }
  if (!foreImage_.empty()) DrawImageAttr(cr, foreImage_);
}

void COptionUI::PaintText(cairo_t* cr) {
  if (selected_ && selectedTextColor_ && IsEnabled()) {
    DrawText(cr, TextRect(), GetText(), ResolveFont(), selectedTextColor_, TextStyle());
  } else {
    CButtonUI::PaintText(cr);
  }
}

// The text (left of it stands the box or the dot), so the mark stays clear of the skin's image.
RECT COptionUI::FocusMarkTarget() const {
  const std::wstring text = GetText();
  const RECT t = TextRect();
  if (text.empty() || (TextStyle() & kAlignMaskH) != kAlignLeft || t.left - 3 <= rect_.left) return rect_;
  const SIZE size = MeasureText(text, ResolveFont());
  const int middle = (t.top + t.bottom) / 2;
  return RECT{t.left - 1, middle - size.cy / 2, std::min(rect_.right - 2, t.left + size.cx + 1), middle + (size.cy + 1) / 2};
}

}  // namespace toolkit
