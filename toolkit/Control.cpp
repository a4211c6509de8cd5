// CControlUI: attributes, layout hooks and the default drawing of every control.
#include "toolkit/Control.h"

#include "toolkit/Attributes.h"
#include "toolkit/PaintManager.h"
#include "toolkit/Render.h"
#include "toolkit/ResourceManager.h"

namespace toolkit {

CControlUI::CControlUI() { textStyle_ = kAlignLeft | kVAlignCenter | kTextSingleLine; }

CControlUI::~CControlUI() {
  if (manager_) manager_->ReapControl(this);
}

std::wstring CControlUI::GetText() const {
  return resourceText_ ? CResourceManager::GetText(text_) : text_;
}

void CControlUI::SetText(const std::wstring& text) {
  if (text == text_) return;
  text_ = text;
  if (autoCalcWidth_) NeedUpdate();
  Invalidate();
}

std::wstring CControlUI::GetToolTip() const {
  return resourceText_ ? CResourceManager::GetText(tooltip_) : tooltip_;
}

void CControlUI::SetResourceText(bool on) {
  resourceText_ = on;
  Invalidate();
}

void CControlUI::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  if (!visible && manager_) manager_->ReapControl(this);
  NeedUpdate();
}

bool CControlUI::IsReallyVisible() const {
  for (const CControlUI* c = this; c; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

void CControlUI::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Invalidate();
}

bool CControlUI::IsFocused() const { return manager_ && manager_->GetFocus() == this; }

void CControlUI::SetFocus() {
  if (manager_) manager_->SetFocus(this);
}

void CControlUI::SetBkColor(Color c) { bkColor_ = c; Invalidate(); }
void CControlUI::SetBkImage(const std::wstring& image) { bkImage_ = image; Invalidate(); }
void CControlUI::SetBorderColor(Color c) { borderColor_ = c; Invalidate(); }
void CControlUI::SetBorderSize(int size) { borderSize_ = size; hasBorderSides_ = false; Invalidate(); }
void CControlUI::SetFont(int id) { font_ = id; Invalidate(); }
void CControlUI::SetTextColor(Color c) { textColor_ = c; Invalidate(); }

void CControlUI::SetPos(const RECT& rc) {
  rect_ = rc;
  Invalidate();
}

void CControlUI::SetFixedWidth(int w) { fixedWidth_ = w < 0 ? 0 : w; NeedUpdate(); }
void CControlUI::SetFixedHeight(int h) { fixedHeight_ = h < 0 ? 0 : h; NeedUpdate(); }
void CControlUI::SetPadding(const RECT& rc) { padding_ = rc; NeedUpdate(); }

SIZE CControlUI::EstimateSize(SIZE) {
  SIZE size{fixedWidth_, fixedHeight_};
  if (autoCalcWidth_) {
    SIZE text = MeasureText(GetText(), ResolveFont());
    size.cx = text.cx + textPadding_.left + textPadding_.right;
  }
  return size;
}

void CControlUI::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"name") name_ = v;
  else if (n == L"text") SetText(v);
  else if (n == L"tooltip") tooltip_ = v;
  else if (n == L"userdata") userData_ = v;
  else if (n == L"resourcetext") resourceText_ = ParseBool(v);
  else if (n == L"width") SetFixedWidth(ParseInt(v));
  else if (n == L"height") SetFixedHeight(ParseInt(v));
  else if (n == L"minwidth") minWidth_ = ParseInt(v);
  else if (n == L"maxwidth") maxWidth_ = ParseInt(v);
  else if (n == L"minheight") minHeight_ = ParseInt(v);
  else if (n == L"maxheight") maxHeight_ = ParseInt(v);
  else if (n == L"padding") SetPadding(ParseRect(v));
  else if (n == L"float") float_ = ParseBool(v);
  else if (n == L"pos") { floatPos_ = ParseRect(v); RECT r = floatPos_; fixedWidth_ = r.Width(); fixedHeight_ = r.Height(); }
  else if (n == L"bkcolor") bkColor_ = ParseColor(v).value_or(0);
  else if (n == L"bkcolor2") bkColor2_ = ParseColor(v).value_or(0);
  else if (n == L"bkimage") bkImage_ = v;
  else if (n == L"bordercolor") borderColor_ = ParseColor(v).value_or(0);
  else if (n == L"focusbordercolor") focusBorderColor_ = ParseColor(v).value_or(0);
  else if (n == L"focusmarkcolor") focusMarkColor_ = ParseColor(v).value_or(0);
  else if (n == L"bordersize") {
    if (v.find(L',') != std::wstring::npos) { borderSides_ = ParseRect(v); hasBorderSides_ = true; }
    else { borderSize_ = ParseInt(v); hasBorderSides_ = false; }
  } else if (n == L"font") font_ = ParseInt(v, -1);
  else if (n == L"textcolor") textColor_ = ParseColor(v).value_or(0);
  else if (n == L"disabledtextcolor") disabledTextColor_ = ParseColor(v).value_or(0);
  else if (n == L"disabledbkcolor") disabledBkColor_ = ParseColor(v).value_or(0);
  else if (n == L"disabledbordercolor") disabledBorderColor_ = ParseColor(v).value_or(0);
  else if (n == L"textpadding") textPadding_ = ParseRect(v);
  else if (n == L"align") {
    unsigned h = v.find(L"center") != std::wstring::npos ? kAlignCenter : v.find(L"right") != std::wstring::npos ? kAlignRight : kAlignLeft;
    SetTextStyleBits(kAlignMaskH, h);
    if (v.find(L"top") != std::wstring::npos) SetTextStyleBits(kAlignMaskV, kVAlignTop);
    if (v.find(L"bottom") != std::wstring::npos) SetTextStyleBits(kAlignMaskV, kVAlignBottom);
  } else if (n == L"valign") {
    SetTextStyleBits(kAlignMaskV, v == L"top" ? kVAlignTop : v == L"bottom" ? kVAlignBottom : kVAlignCenter);
  } else if (n == L"endellipsis") SetTextStyleBits(kTextEndEllipsis, ParseBool(v) ? unsigned{kTextEndEllipsis} : 0u);
  else if (n == L"multiline" || n == L"wordbreak") {
    SetTextStyleBits(kTextSingleLine | kTextWrap, ParseBool(v) ? kTextWrap : kTextSingleLine);
  } else if (n == L"underline") SetTextStyleBits(kTextUnderline, ParseBool(v) ? unsigned{kTextUnderline} : 0u);
  else if (n == L"autocalcwidth") autoCalcWidth_ = ParseBool(v);
  else if (n == L"visible") SetVisible(ParseBool(v));
  else if (n == L"enabled") SetEnabled(ParseBool(v));
  else if (n == L"mouse") mouseEnabled_ = ParseBool(v);
  Invalidate();
}

void CControlUI::ApplyAttributeList(const std::wstring& list) {
  for (auto& [name, value] : ParseAttributeList(list)) SetAttribute(name, value);
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
  if (manager_ && manager_ != manager) manager_->ReapControl(this);
  manager_ = manager;
  parent_ = parent;
}

CControlUI* CControlUI::FindControlAt(POINT pt) {
  if (!visible_ || !rect_.Contains(pt) || !mouseEnabled_) return nullptr;
  return this;
}

CControlUI* CControlUI::FindControl(const std::function<bool(CControlUI*)>& fn) {
  return fn(this) ? this : nullptr;
}

void CControlUI::DoEvent(ControlEvent&) {}

void CControlUI::DoPaint(cairo_t* cr, const RECT& dirty) {
  if (IntersectRects(dirty, rect_).IsEmpty()) return;
  cairo_save(cr);
  cairo_rectangle(cr, rect_.left, rect_.top, rect_.Width(), rect_.Height());
  cairo_clip(cr);
  PaintBkColor(cr);
  PaintBkImage(cr);
  PaintStatusImage(cr);
  PaintText(cr);
  PaintBorder(cr);
  cairo_restore(cr);
}

void CControlUI::Invalidate() {
  if (manager_) manager_->Invalidate();
}

void CControlUI::NeedUpdate() {
  if (manager_) manager_->NeedUpdate();
}

void CControlUI::PaintBkColor(cairo_t* cr) {
  if (!IsEnabled() && disabledBkColor_) return FillRect(cr, rect_, disabledBkColor_);
  if (bkColor2_ != 0 && bkColor_ != 0) FillGradient(cr, rect_, bkColor_, bkColor2_);
  else FillRect(cr, rect_, bkColor_);
}

void CControlUI::PaintBkImage(cairo_t* cr) { DrawImageAttr(cr, bkImage_); }

Color CControlUI::CurrentBorderColor() const {
  if (borderColor_ == 0 && focusBorderColor_ == 0) return 0;
  if (!IsEnabled() && disabledBorderColor_) return disabledBorderColor_;
  return (IsFocused() && focusBorderColor_) ? focusBorderColor_ : borderColor_;
}

void CControlUI::PaintBorder(cairo_t* cr) {
  Color color = CurrentBorderColor();
  if (color == 0) return;
  if (hasBorderSides_) DrawBorderSides(cr, rect_, borderSides_, color);
  else DrawBorder(cr, rect_, borderSize_, color);
}

Color CControlUI::FocusMarkColor() const {
  if (focusMarkColor_) return focusMarkColor_;
  return manager_ ? manager_->GetFocusMarkColor() : kDefaultFocusMarkColor;
}

// A frame two pixels outside the target, clear of the skin's images and borders; where the
// parents would cut it off (a button flush with its bar), two pixels inside the control.
void CControlUI::PaintFocusMark(cairo_t* cr, const RECT& visible) {
  const RECT target = FocusMarkTarget();
  const RECT outside{target.left - 2, target.top - 2, target.right + 2, target.bottom + 2};
  const RECT inside{rect_.left + 2, rect_.top + 2, rect_.right - 2, rect_.bottom - 2};
  DrawFocusMark(cr, IntersectRects(outside, visible) == outside ? outside : inside, FocusMarkColor());
}

FontInfo CControlUI::ResolveFont() const {
  if (manager_) return manager_->GetFont(font_);
  return FontInfo{};
}

RECT CControlUI::TextRect() const {
  return RECT{rect_.left + textPadding_.left, rect_.top + textPadding_.top, rect_.right - textPadding_.right,
              rect_.bottom - textPadding_.bottom};
}

bool CControlUI::DrawImageAttr(cairo_t* cr, const std::wstring& spec) { return DrawImageString(cr, rect_, spec); }

}  // namespace toolkit
