// CHorizontalLayoutUI: places its children left to right: fixed widths first, the others share
// the rest; a child with a height sits at the top plus its padding. User-interface thread only.
#pragma once

#include "toolkit/Container.h"

namespace toolkit {

class CHorizontalLayoutUI : public CContainerUI {
 public:
  std::wstring GetClass() const override { return L"HorizontalLayoutUI"; }
  void SetPos(const RECT& rc) override;
};

}  // namespace toolkit
