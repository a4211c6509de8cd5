// CTextUI: a multi-line label whose text wraps (Chinese and English alike). User-interface thread only.
#pragma once

#include "toolkit/Label.h"

namespace toolkit {

class CTextUI : public CLabelUI {
 public:
  CTextUI();
  std::wstring GetClass() const override { return L"TextUI"; }
};

}  // namespace toolkit
