// CVerticalLayoutUI: stacks its children top to bottom: fixed heights first, the others share the
// rest; scrolls when the content is taller than the layout. User-interface thread only.
#pragma once

#include <vector>

#include "toolkit/Container.h"

namespace toolkit {

class CVerticalLayoutUI : public CContainerUI {
 public:
  std::wstring GetClass() const override { return L"VerticalLayoutUI"; }
  void SetPos(const RECT& rc) override;

 private:
  struct Column {
    std::vector<SIZE> sizes;
    int fixed = 0;       // heights, paddings and spacing of the fixed children
    int adjustable = 0;  // children that share what is left
  };
  Column Measure(const RECT& area) const;
  void Place(const RECT& area, const Column& column);
};

}  // namespace toolkit
