// CLabelUI: a control that shows one line of text (resource text, alignment, padding, ellipsis,
// optionally fitted width). User-interface thread only.
#pragma once

#include "toolkit/Control.h"

namespace toolkit {

class CLabelUI : public CControlUI {
 public:
  std::wstring GetClass() const override { return L"LabelUI"; }

 protected:
  void PaintText(cairo_t* cr) override;
  Color CurrentTextColor() const;
};

}  // namespace toolkit
