// COptionUI: a button with a selected state. Options of one group (per window) are exclusive.
// A click sends "click" first, then changes the selection; "selectchanged" is sent only when the
// selection really changes (by the user or by code), and in a group only by the option that
// becomes selected. User-interface thread only.
#pragma once

#include "toolkit/Button.h"

namespace toolkit {

class COptionUI : public CButtonUI {
 public:
  COptionUI();
  std::wstring GetClass() const override { return L"OptionUI"; }

  bool IsSelected() const { return selected_; }
  virtual void Selected(bool selected, bool notify = true);
  const std::wstring& GetGroup() const { return group_; }
  void SetGroup(const std::wstring& group) { group_ = group; }
  void SetSelectedImage(const std::wstring& image) { selectedImage_ = image; Invalidate(); }
  const std::wstring& GetSelectedImage() const { return selectedImage_; }
  void SetSelectedTextColor(Color c) { selectedTextColor_ = c; Invalidate(); }

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
  void Activate() override;

 protected:
  void PaintBkColor(cairo_t* cr) override;
  void PaintStatusImage(cairo_t* cr) override;
  void PaintText(cairo_t* cr) override;
  RECT FocusMarkTarget() const override;

  std::wstring group_, selectedImage_, selectedHotImage_, selectedPushedImage_;
  Color selectedTextColor_ = 0, selectedBkColor_ = 0;
  bool selected_ = false;
};

}  // namespace toolkit
