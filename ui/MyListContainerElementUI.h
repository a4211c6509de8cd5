// One row of the work dialog's list: the type cell (a check box with the package type, and for
// the patch row the count label and the patch-selection button after it), the version, size and
// state cells.
// Built in code, owned by the list it is added to. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/Toolkit.h"

namespace ui {

class CMyListContainerElementUI : public toolkit::CListContainerElementUI {
 public:
  // The texts may be empty. typeId and stateId are text ids; version and size show as they stand.
  CMyListContainerElementUI(int32_t rowIndex, const std::wstring& typeId, const std::wstring& version,
                            const std::wstring& sizeText, const std::wstring& stateId);
  ~CMyListContainerElementUI() override;

  std::wstring GetClass() const override { return L"MyListContainerElementUI"; }

  // Text and tooltip of a cell; nothing when the cell does not exist.
  void SetVersionText(const std::wstring& text);
  void SetSizeText(const std::wstring& text);
  void SetStateText(const std::wstring& stateId);

  // Appends the count label "n/n" to the type cell, after the type's name (once).
  void AddCountLabel(uint32_t count);
  // Appends the patch-selection button "WaitDownloadButton" to the type cell (once).
  void AddPatchButton();

  toolkit::CCheckBoxUI* GetCheckBox() const { return checkBox_; }
  toolkit::CLabelUI* GetVersionLabel() const { return versionLabel_; }
  toolkit::CLabelUI* GetSizeLabel() const { return sizeLabel_; }
  toolkit::CLabelUI* GetStateLabel() const { return stateLabel_; }
  toolkit::CLabelUI* GetCountLabel() const { return countLabel_; }
  toolkit::CButtonUI* GetPatchButton() const { return patchButton_; }
  toolkit::CHorizontalLayoutUI* GetCells() const { return cells_; }
  toolkit::CHorizontalLayoutUI* GetTypeCell() const { return typeCell_; }
  int32_t GetRowIndex() const { return rowIndex_; }

 private:
  toolkit::CLabelUI* AddLabel(const std::wstring& attributes, const std::wstring& text, bool resourceText);
  void AddSeparator();

  toolkit::CHorizontalLayoutUI* cells_ = nullptr;
  toolkit::CHorizontalLayoutUI* typeCell_ = nullptr;
  toolkit::CCheckBoxUI* checkBox_ = nullptr;
  toolkit::CLabelUI* versionLabel_ = nullptr;
  toolkit::CLabelUI* sizeLabel_ = nullptr;
  toolkit::CLabelUI* stateLabel_ = nullptr;
  std::vector<toolkit::CControlUI*> separators_;
  int32_t rowIndex_ = 0;
  toolkit::CButtonUI* patchButton_ = nullptr;
  toolkit::CLabelUI* countLabel_ = nullptr;
};

}  // namespace ui
