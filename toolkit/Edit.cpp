// CEditUI: editing, caret movement, selection, clipboard and drawing.
#include "toolkit/Edit.h"

#include <algorithm>

#include "toolkit/Attributes.h"
#include "toolkit/Backend.h"
#include "toolkit/Messages.h"
#include "toolkit/PaintManager.h"
#include "toolkit/Render.h"

namespace toolkit {

CEditUI::CEditUI() { textPadding_ = RECT{4, 0, 4, 0}; }

void CEditUI::SetText(const std::wstring& text) {
  std::wstring t = maxChar_ > 0 && static_cast<int>(text.size()) > maxChar_ ? text.substr(0, static_cast<size_t>(maxChar_)) : text;
  CLabelUI::SetText(t);
  caret_ = anchor_ = static_cast<int>(text_.size());
  scrollX_ = 0;
}

void CEditUI::SetSel(int start, int end) {
  int n = static_cast<int>(text_.size());
  anchor_ = std::clamp(start, 0, n);
  caret_ = end < 0 ? n : std::clamp(end, 0, n);
  Invalidate();
}

void CEditUI::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"password") password_ = ParseBool(v);
  else if (n == L"passwordchar") passwordChar_ = v.empty() ? L'\u25CF' : v[0];
  else if (n == L"maxchar") maxChar_ = ParseInt(v, 255);
  else if (n == L"readonly") readOnly_ = ParseBool(v);
  else if (n == L"numberonly") numberOnly_ = ParseBool(v);
  else if (n == L"nativebkcolor") nativeBkColor_ = ParseColor(v).value_or(0);
  else { CLabelUI::SetAttribute(n, v); return; }
  Invalidate();
}

std::wstring CEditUI::DisplayText() const {
  std::wstring text = GetText();
  return password_ ? std::wstring(text.size(), passwordChar_) : text;
}

int CEditUI::OffsetToIndex(int x) const {
  std::vector<int> offsets = CharacterOffsets(DisplayText(), ResolveFont());
  int local = x - TextRect().left + scrollX_;
  for (size_t i = 0; i + 1 < offsets.size(); ++i) {
    if (local < (offsets[i] + offsets[i + 1]) / 2) return static_cast<int>(i);
  }
  return static_cast<int>(offsets.size()) - 1;
}

// The user edits what is shown: a text id becomes its value first, so caret and text agree.
void CEditUI::MaterializeText() {
  if (!resourceText_) return;
  std::wstring shown = GetText();
  if (shown == text_) return;
  text_ = shown;
  caret_ = anchor_ = static_cast<int>(text_.size());
}

bool CEditUI::DeleteSelection() {
  if (caret_ == anchor_) return false;
  int a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
  text_.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
  caret_ = anchor_ = a;
  return true;
}

void CEditUI::InsertText(const std::wstring& input) {
  MaterializeText();
  std::wstring text;
  for (wchar_t c : input) {
    if (c < 0x20 || c == 0x7F) continue;
    if (numberOnly_ && (c < L'0' || c > L'9')) continue;
    text.push_back(c);
  }
  bool changed = DeleteSelection();
  int room = maxChar_ > 0 ? maxChar_ - static_cast<int>(text_.size()) : static_cast<int>(text.size());
  if (room < static_cast<int>(text.size())) text.resize(static_cast<size_t>(std::max(0, room)));
  if (!text.empty()) {
    text_.insert(static_cast<size_t>(caret_), text);
    caret_ = anchor_ = caret_ + static_cast<int>(text.size());
    changed = true;
  }
  if (changed) Changed();
}

// A digits-only field takes a paste whole or not at all, and so does any field a paste of digits:
// dropping other characters, or what does not fit the field's limit, would make another number
// ("10.5" is not 105, 1000000 not 100000, port 443000 not 44300).
void CEditUI::Paste() {
  const std::wstring text = Backend::GetClipboardText();
  const bool digits = std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
  if (numberOnly_ && !digits) return;
  if ((numberOnly_ || (digits && !text.empty())) && !Fits(text)) return;
  InsertText(text);
}

bool CEditUI::Fits(const std::wstring& text) {
  if (maxChar_ <= 0) return true;
  MaterializeText();
  const size_t kept = text_.size() - static_cast<size_t>(std::abs(caret_ - anchor_));  // the selection is replaced
  return kept + text.size() <= static_cast<size_t>(maxChar_);
}

void CEditUI::Changed() {
  Invalidate();
  if (manager_) manager_->SendNotify(this, L"textchanged");
}

void CEditUI::MoveCaret(int index, bool extend) {
  caret_ = std::clamp(index, 0, static_cast<int>(text_.size()));
  if (!extend) anchor_ = caret_;
  Invalidate();
}

bool CEditUI::OnKey(WPARAM key, LPARAM mods) {
  MaterializeText();
  bool shift = mods & KEYMOD_SHIFT, ctrl = mods & KEYMOD_CTRL;
  int n = static_cast<int>(text_.size());
  if (key == VK_LEFT) MoveCaret(!shift && caret_ != anchor_ ? std::min(caret_, anchor_) : caret_ - 1, shift);
  else if (key == VK_RIGHT) MoveCaret(!shift && caret_ != anchor_ ? std::max(caret_, anchor_) : caret_ + 1, shift);
  else if (key == VK_HOME) MoveCaret(0, shift);
  else if (key == VK_END) MoveCaret(n, shift);
  else if (ctrl && key == VK_A) SetSel(0, -1);
  else if (ctrl && key == VK_C) { if (!password_ && caret_ != anchor_) Backend::SetClipboardText(text_.substr(static_cast<size_t>(std::min(caret_, anchor_)), static_cast<size_t>(std::abs(caret_ - anchor_)))); }
  else if (ctrl && key == VK_X) {
    if (password_ || readOnly_ || caret_ == anchor_) return true;
    Backend::SetClipboardText(text_.substr(static_cast<size_t>(std::min(caret_, anchor_)), static_cast<size_t>(std::abs(caret_ - anchor_))));
    DeleteSelection();
    Changed();
  } else if (ctrl && key == VK_V) { if (!readOnly_) Paste(); }
  else if (key == VK_BACK || key == VK_DELETE) {
    if (readOnly_) return true;
    if (!DeleteSelection()) {
      if (key == VK_BACK && caret_ > 0) { text_.erase(static_cast<size_t>(--caret_), 1); anchor_ = caret_; }
      else if (key == VK_DELETE && caret_ < n) text_.erase(static_cast<size_t>(caret_), 1);
      else return true;
    }
    Changed();
  } else if (key == VK_RETURN) { if (manager_) manager_->SendNotify(this, L"return"); }
  else return false;
  return true;
}

void CEditUI::DoEvent(ControlEvent& event) {
  if (!IsEnabled()) return CLabelUI::DoEvent(event);
  switch (event.kind) {
    case EventKind::ButtonDown:
      MaterializeText();
      MoveCaret(OffsetToIndex(event.pt.x), (event.lParam & KEYMOD_SHIFT) != 0);
      selecting_ = true;
      event.handled = true;
      break;
    case EventKind::DoubleClick: SetSel(0, -1); event.handled = true; break;
    case EventKind::MouseMove: if (selecting_) MoveCaret(OffsetToIndex(event.pt.x), true); break;
    case EventKind::ButtonUp: selecting_ = false; event.handled = true; break;
    case EventKind::KeyDown: event.handled = OnKey(event.wParam, event.lParam); break;
    case EventKind::Char:
      if (!readOnly_) InsertText(std::wstring(1, static_cast<wchar_t>(event.wParam)));
      event.handled = true;
      break;
    case EventKind::SetFocus:
    case EventKind::KillFocus: selecting_ = false; Invalidate(); break;
    default: CLabelUI::DoEvent(event);
  }
}

// A disabled field shows it: the skin's disabled colours, else a grey field and a grey border
// (the text is grey through the label's disabled text colour).
constexpr Color kDisabledFieldColor = 0xFFF0F0F0;
constexpr Color kDisabledBorderColor = 0xFFC4C4C4;

void CEditUI::PaintBkColor(cairo_t* cr) {
  if (!IsEnabled()) FillRect(cr, rect_, disabledBkColor_ ? disabledBkColor_ : kDisabledFieldColor);
  else if (IsFocused() && nativeBkColor_) FillRect(cr, rect_, nativeBkColor_);
  else CLabelUI::PaintBkColor(cr);
}

Color CEditUI::CurrentBorderColor() const {
  Color normal = CLabelUI::CurrentBorderColor();
  if (IsEnabled() || normal == 0 || disabledBorderColor_) return normal;
  return kDisabledBorderColor;
}

void CEditUI::PaintFocusMark(cairo_t* cr, const RECT&) {
  if (focusBorderColor_ && (borderSize_ > 0 || hasBorderSides_)) return;
  DrawBorder(cr, rect_, 1, FocusMarkColor());
}

void CEditUI::PaintText(cairo_t* cr) {
  RECT rc = TextRect();
  std::wstring shown = DisplayText();
  FontInfo font = ResolveFont();
  std::vector<int> offsets = CharacterOffsets(shown, font);
  int caretX = offsets[static_cast<size_t>(std::clamp(caret_, 0, static_cast<int>(shown.size())))];
  if (caretX - scrollX_ > rc.Width() - 2) scrollX_ = caretX - rc.Width() + 2;
  if (caretX - scrollX_ < 0) scrollX_ = caretX;
  cairo_save(cr);
  cairo_rectangle(cr, rc.left, rc.top, rc.Width(), rc.Height());
  cairo_clip(cr);
  if (IsFocused() && caret_ != anchor_) {
    int a = offsets[static_cast<size_t>(std::min(caret_, anchor_))], b = offsets[static_cast<size_t>(std::max(caret_, anchor_))];
    FillRect(cr, RECT{rc.left + a - scrollX_, rc.top + 3, rc.left + b - scrollX_, rc.bottom - 3}, 0xFFADD6FF);
  }
  RECT textRc{rc.left - scrollX_, rc.top, rc.right + 4096, rc.bottom};
  DrawText(cr, textRc, shown, font, CurrentTextColor(), (TextStyle() & ~(kAlignMaskH | kTextEndEllipsis)) | kTextSingleLine);
  if (IsFocused() && !readOnly_) {
    int h = font.size + 4;
    int top = rc.top + (rc.Height() - h) / 2;
    FillRect(cr, RECT{rc.left + caretX - scrollX_, top, rc.left + caretX - scrollX_ + 1, top + h}, 0xFF000000);
  }
  cairo_restore(cr);
}

}  // namespace toolkit
