// CEditUI: a one-line text field with caret, selection, clipboard, password mask and focus
// notifications. "textchanged" is sent only for the user's edits, never for SetText.
// In password mode the text is never drawn and never copied. User-interface thread only.
#pragma once

#include "toolkit/Label.h"

namespace toolkit {

class CEditUI : public CLabelUI {
 public:
  CEditUI();
  std::wstring GetClass() const override { return L"EditUI"; }
  bool IsFocusable() const override { return IsEnabled(); }
  // The caret shows where typing goes however the field got the focus: so does its mark.
  bool ShowsFocusWhenClicked() const override { return true; }
  // A frame along the field's edge; none over a skin's focus border, which already is one.
  void PaintFocusMark(cairo_t* cr, const RECT& visible) override;

  void SetText(const std::wstring& text) override;
  void SetPasswordMode(bool on) { password_ = on; Invalidate(); }
  bool IsPasswordMode() const { return password_; }
  void SetPasswordChar(wchar_t c) { passwordChar_ = c; Invalidate(); }
  void SetMaxChar(int max) { maxChar_ = max; }
  void SetReadOnly(bool on) { readOnly_ = on; }
  bool IsReadOnly() const { return readOnly_; }
  void SetNumberOnly(bool on) { numberOnly_ = on; }
  // Selects [start, end) (end -1 = to the end).
  void SetSel(int start, int end);
  void SetSelAll() { SetSel(0, -1); }
  int GetCaret() const { return caret_; }

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void DoEvent(ControlEvent& event) override;

 protected:
  void PaintBkColor(cairo_t* cr) override;
  void PaintText(cairo_t* cr) override;
  Color CurrentBorderColor() const override;

 private:
  std::wstring DisplayText() const;
  void MaterializeText();
  int OffsetToIndex(int x) const;
  void InsertText(const std::wstring& text);
  void Paste();
  // True when `text` fits within the character limit in place of the selection.
  bool Fits(const std::wstring& text);
  bool DeleteSelection();
  void MoveCaret(int index, bool extend);
  bool OnKey(WPARAM key, LPARAM mods);
  void Changed();

  int caret_ = 0, anchor_ = 0, scrollX_ = 0, maxChar_ = 255;
  wchar_t passwordChar_ = L'\u25CF';
  Color nativeBkColor_ = 0;
  bool password_ = false, readOnly_ = false, numberOnly_ = false, selecting_ = false;
};

}  // namespace toolkit
