// CListLabelElementUI: one text item of a combo box's list. User-interface thread only.
#pragma once

#include "toolkit/Label.h"

namespace toolkit {

class CListLabelElementUI : public CLabelUI {
 public:
  std::wstring GetClass() const override { return L"ListLabelElementUI"; }
  // "selected" in a layout: the combo selects this item when it is added.
  bool WantsSelection() const { return wantsSelection_; }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 private:
  bool wantsSelection_ = false;
};

}  // namespace toolkit
