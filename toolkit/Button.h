// CButtonUI: a clickable label with images and text colours per state (normal, hot, pushed,
// focused, disabled). Sends "click" when the mouse is released over it or Space/Enter is pressed
// while it has the focus. User-interface thread only.
#pragma once

#include "toolkit/Label.h"

namespace toolkit {

class CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  std::wstring GetClass() const override { return L"ButtonUI"; }
  bool IsFocusable() const override { return true; }

  void SetNormalImage(const std::wstring& image) { normalImage_ = image; Invalidate(); }
  void SetHotImage(const std::wstring& image) { hotImage_ = image; Invalidate(); }
  void SetPushedImage(const std::wstring& image) { pushedImage_ = image; Invalidate(); }
  void SetDisabledImage(const std::wstring& image) { disabledImage_ = image; Invalidate(); }
  void SetForeImage(const std::wstring& image) { foreImage_ = image; Invalidate(); }
  void SetHotTextColor(Color c) { hotTextColor_ = c; }
  bool IsHot() const { return hot_; }
  bool IsPushed() const { return pushed_; }
  // A text-only button (no state images) that reads like a link.
  bool IsLinkLook() const { return normalImage_.empty() && hotImage_.empty() && bkImage_.empty() && bkColor_ == 0; }

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void DoEvent(ControlEvent& event) override;
  void SetEnabled(bool enabled) override;
  // What a click does: "click" notification (options also toggle).
  virtual void Activate();

 protected:
  void PaintBkColor(cairo_t* cr) override;
  void PaintStatusImage(cairo_t* cr) override;
  void PaintText(cairo_t* cr) override;
  // Draws the image, or the normal one faded when a disabled image is missing.
  void DrawStateImages(cairo_t* cr, const std::wstring& normal, const std::wstring& hot, const std::wstring& pushed);

  std::wstring normalImage_, hotImage_, pushedImage_, focusedImage_, disabledImage_, foreImage_;
  Color hotTextColor_ = 0, pushedTextColor_ = 0, focusedTextColor_ = 0;
  Color hotBkColor_ = 0, pushedBkColor_ = 0;
  bool hot_ = false, pushed_ = false, captured_ = false;
};

}  // namespace toolkit
