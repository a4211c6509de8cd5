// CCheckBoxUI: an option without a group, read and set as checked. User-interface thread only.
#pragma once

#include "toolkit/Option.h"

namespace toolkit {

class CCheckBoxUI : public COptionUI {
 public:
  std::wstring GetClass() const override { return L"CheckBoxUI"; }
  bool GetCheck() const { return IsSelected(); }
  void SetCheck(bool check, bool notify = true) { Selected(check, notify); }
};

}  // namespace toolkit
