// One row of the patch selection list: a check box with the patch number, then the name,
// description and release date cells. Built in code, owned by the list it is added to.
// User-interface thread only.
#pragma once

#include <string>

#include "toolkit/Toolkit.h"

namespace ui {

class MyPatchFilterListUI : public toolkit::CListContainerElementUI {
 public:
  MyPatchFilterListUI(const std::wstring& kbid, const std::wstring& name, const std::wstring& description,
                      const std::wstring& date, bool checked);
  ~MyPatchFilterListUI() override;

  std::wstring GetClass() const override { return L"MyPatchFilterListUI"; }

  toolkit::CCheckBoxUI* GetCheckBox() const { return checkBox_; }
  toolkit::CLabelUI* GetNameLabel() const { return nameLabel_; }
  toolkit::CLabelUI* GetDescriptionLabel() const { return descriptionLabel_; }
  toolkit::CLabelUI* GetDateLabel() const { return dateLabel_; }

 private:
  toolkit::CHorizontalLayoutUI* cells_ = nullptr;
  toolkit::CCheckBoxUI* checkBox_ = nullptr;
  toolkit::CLabelUI* nameLabel_ = nullptr;
  toolkit::CLabelUI* descriptionLabel_ = nullptr;
  toolkit::CLabelUI* dateLabel_ = nullptr;
  bool checked_ = false;
};

// The background attributes of the n-th list row (0-based): grey for the 1st, 3rd, ...,
// white for the others, as in the work list.
const wchar_t* PatchRowAttributes(size_t n);

}  // namespace ui
