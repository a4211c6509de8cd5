// One row of the selected-patches view: the patch number, name, description and release date
// as plain labels. Built in code, owned by the list it is added to. User-interface thread only.
#pragma once

#include <string>

#include "toolkit/Toolkit.h"

namespace ui {

class MySelectedPatchListUI : public toolkit::CListContainerElementUI {
 public:
  MySelectedPatchListUI(const std::wstring& kbid, const std::wstring& name, const std::wstring& description,
                        const std::wstring& date);
  ~MySelectedPatchListUI() override;

  std::wstring GetClass() const override { return L"MySelectedPatchListUI"; }

  toolkit::CLabelUI* GetKbidLabel() const { return kbidLabel_; }
  toolkit::CLabelUI* GetNameLabel() const { return nameLabel_; }
  toolkit::CLabelUI* GetDescriptionLabel() const { return descriptionLabel_; }
  toolkit::CLabelUI* GetDateLabel() const { return dateLabel_; }

 private:
  toolkit::CHorizontalLayoutUI* cells_ = nullptr;
  toolkit::CLabelUI* kbidLabel_ = nullptr;
  toolkit::CLabelUI* nameLabel_ = nullptr;
  toolkit::CLabelUI* descriptionLabel_ = nullptr;
  toolkit::CLabelUI* dateLabel_ = nullptr;
};

}  // namespace ui
