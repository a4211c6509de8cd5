// CControlUI: the base of every control: name, texts (plain or text ids), position and size in
// its parent's layout, colours, background image, border, font and text style, and the hooks that
// containers, the paint manager and the concrete controls override. User-interface thread only.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>

#include "toolkit/Fonts.h"
#include "toolkit/Types.h"

namespace toolkit {

class CPaintManagerUI;

enum class EventKind {
  MouseEnter, MouseLeave, MouseMove, ButtonDown, ButtonUp, DoubleClick, ScrollWheel,
  KeyDown, Char, SetFocus, KillFocus,
};

// An input event delivered to one control. `handled` tells the manager to stop looking further.
struct ControlEvent {
  explicit ControlEvent(EventKind k, POINT p = POINT{}, WPARAM w = 0, LPARAM l = 0) : kind(k), pt(p), wParam(w), lParam(l) {}
  EventKind kind = EventKind::MouseMove;
  POINT pt;
  WPARAM wParam = 0;  // key code, character or wheel delta (positive = up)
  LPARAM lParam = 0;  // key modifiers
  bool handled = false;
};

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  virtual std::wstring GetClass() const { return L"ControlUI"; }

  const std::wstring& GetName() const { return name_; }
  void SetName(const std::wstring& name) { name_ = name; }
  // The shown text: the table's value of the id for a resource-text control.
  virtual std::wstring GetText() const;
  virtual void SetText(const std::wstring& text);
  const std::wstring& GetRawText() const { return text_; }
  std::wstring GetToolTip() const;
  void SetToolTip(const std::wstring& text) { tooltip_ = text; }
  const std::wstring& GetUserData() const { return userData_; }
  void SetUserData(const std::wstring& data) { userData_ = data; }
  bool IsResourceText() const { return resourceText_; }
  void SetResourceText(bool on);
  std::uintptr_t GetTag() const { return tag_; }
  void SetTag(std::uintptr_t tag) { tag_ = tag; }

  virtual void SetVisible(bool visible);
  bool IsVisible() const { return visible_; }
  // Visible itself and every parent visible.
  bool IsReallyVisible() const;
  virtual void SetEnabled(bool enabled);
  bool IsEnabled() const { return enabled_; }
  bool IsMouseEnabled() const { return mouseEnabled_; }
  virtual bool IsFocusable() const { return false; }
  bool IsFocused() const;
  void SetFocus();
  // A control that shows its focus mark also when a mouse click gave it the focus (edits).
  virtual bool ShowsFocusWhenClicked() const { return false; }
  // The focus mark's colour ("focusmarkcolor"); 0 = the window's.
  void SetFocusMarkColor(Color c) { focusMarkColor_ = c; Invalidate(); }
  // Draws the keyboard focus mark; the paint manager calls it over the drawn tree while it shows
  // this control's focus, clipped to `visible` (what the control's parents show of the window).
  virtual void PaintFocusMark(cairo_t* cr, const RECT& visible);

  void SetBkColor(Color c);
  Color GetBkColor() const { return bkColor_; }
  void SetBkImage(const std::wstring& image);
  const std::wstring& GetBkImage() const { return bkImage_; }
  void SetBorderColor(Color c);
  void SetBorderSize(int size);
  void SetFont(int id);
  int GetFont() const { return font_; }
  void SetTextColor(Color c);
  Color GetTextColor() const { return textColor_; }
  void SetDisabledTextColor(Color c) { disabledTextColor_ = c; Invalidate(); }
  void SetTextPadding(const RECT& rc) { textPadding_ = rc; Invalidate(); }

  // Layout.
  const RECT& GetPos() const { return rect_; }
  virtual void SetPos(const RECT& rc);
  int GetFixedWidth() const { return fixedWidth_; }
  int GetFixedHeight() const { return fixedHeight_; }
  void SetFixedWidth(int w);
  void SetFixedHeight(int h);
  const RECT& GetPadding() const { return padding_; }
  void SetPadding(const RECT& rc);
  bool IsFloat() const { return float_; }
  const RECT& GetFloatPos() const { return floatPos_; }
  int GetMinWidth() const { return minWidth_; }
  int GetMaxWidth() const { return maxWidth_; }
  int GetMinHeight() const { return minHeight_; }
  int GetMaxHeight() const { return maxHeight_; }
  // The size this control asks for (0 in a dimension = take what the layout gives).
  virtual SIZE EstimateSize(SIZE available);

  // Attributes, as written in layouts or in code ("width=\"100\" font=\"3\"").
  virtual void SetAttribute(const std::wstring& name, const std::wstring& value);
  void ApplyAttributeList(const std::wstring& list);

  CPaintManagerUI* GetManager() const { return manager_; }
  CControlUI* GetParent() const { return parent_; }
  virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent);

  // The deepest visible control at a window point that takes the mouse, or nullptr.
  virtual CControlUI* FindControlAt(POINT pt);
  // Walks this control and its descendants in order; stops when fn returns true and returns that control.
  virtual CControlUI* FindControl(const std::function<bool(CControlUI*)>& fn);

  virtual void DoEvent(ControlEvent& event);
  virtual void DoPaint(cairo_t* cr, const RECT& dirty);
  void Invalidate();
  void NeedUpdate();

 protected:
  virtual void PaintBkColor(cairo_t* cr);
  virtual void PaintBkImage(cairo_t* cr);
  virtual void PaintStatusImage(cairo_t*) {}
  virtual void PaintText(cairo_t*) {}
  virtual void PaintBorder(cairo_t* cr);
  // What the focus mark goes around (the whole control; an option's text).
  virtual RECT FocusMarkTarget() const { return rect_; }
  Color FocusMarkColor() const;
  // The border colour for the current state (focused, disabled); 0 = no border.
  virtual Color CurrentBorderColor() const;
  FontInfo ResolveFont() const;
  unsigned TextStyle() const { return textStyle_; }
  void SetTextStyleBits(unsigned clear, unsigned set) { textStyle_ = (textStyle_ & ~clear) | set; }
  RECT TextRect() const;
  bool DrawImageAttr(cairo_t* cr, const std::wstring& spec);

  CPaintManagerUI* manager_ = nullptr;
  CControlUI* parent_ = nullptr;
  std::wstring name_, text_, tooltip_, userData_, bkImage_;
  RECT rect_;
  RECT padding_;
  RECT floatPos_;
  RECT textPadding_;
  RECT borderSides_;
  int fixedWidth_ = 0, fixedHeight_ = 0;
  int minWidth_ = 0, maxWidth_ = 99999, minHeight_ = 0, maxHeight_ = 99999;
  int font_ = -1;
  int borderSize_ = 0;
  Color bkColor_ = 0, bkColor2_ = 0, borderColor_ = 0, focusBorderColor_ = 0;
  Color textColor_ = 0, disabledTextColor_ = 0;
  Color disabledBkColor_ = 0, disabledBorderColor_ = 0;  // the skin's disabled look (0 = none given)
  Color focusMarkColor_ = 0;
  unsigned textStyle_ = 0;
  std::uintptr_t tag_ = 0;
  bool visible_ = true, enabled_ = true, mouseEnabled_ = true, float_ = false;
  bool resourceText_ = false, autoCalcWidth_ = false, hasBorderSides_ = false;
};

}  // namespace toolkit
