// CScrollBarUI: the vertical scroll bar of a container, drawn from the skin's images (two
// buttons, thumb, rail grip and background, each with normal/hot/pushed/disabled states).
// User-interface thread only.
#pragma once

#include "toolkit/Control.h"

namespace toolkit {

class CContainerUI;

class CScrollBarUI : public CControlUI {
 public:
  CScrollBarUI();
  std::wstring GetClass() const override { return L"ScrollBarUI"; }
  void SetOwner(CContainerUI* owner) { owner_ = owner; }
  void SetScrollRange(int range, int page);
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void DoEvent(ControlEvent& event) override;
  void DoPaint(cairo_t* cr, const RECT& dirty) override;
  // Width of a vertical bar.
  int Thickness() const { return fixedWidth_ > 0 ? fixedWidth_ : 16; }

 private:
  enum Part { kButton1, kButton2, kThumb, kRail, kBk, kPartCount };
  enum State { kNormal, kHot, kPushed, kDisabled, kStateCount };
  RECT PartRect(Part part) const;
  void PaintPart(cairo_t* cr, Part part, const RECT& rc);

  CContainerUI* owner_ = nullptr;
  std::wstring images_[kPartCount][kStateCount];
  bool showButton1_ = true, showButton2_ = true;
  int range_ = 0, page_ = 0;
  int hotPart_ = -1, pushedPart_ = -1;
  int dragStartY_ = 0, dragStartPos_ = 0;
};

}  // namespace toolkit
