// Work list row; see MyListContainerElementUI.h.
#include "ui/MyListContainerElementUI.h"

#include "foundation/Format.h"

namespace ui {

namespace {

constexpr const wchar_t* kEvenRow =
    L"height=\"30\" bordersize=\"0\" bordercolor=\"#FFF9F9F9\" bkcolor=\"#FFF9F9F9\"";
constexpr const wchar_t* kOddRow =
    L"height=\"30\" bordersize=\"0\" bordercolor=\"#FFFFFFFF\" bkcolor=\"#FFFFFFFF\"";
// The type cell holds the check box and, on the patch row, the count and the patch button after
// the type's name, so the state cell keeps its whole width for the state text in every language.
constexpr const wchar_t* kTypeCell = L"width=\"178\" padding=\"15, 0, 0, 0\"";
constexpr const wchar_t* kCheckBox =
    L"endellipsis=\"true\" font=\"3\" textcolor=\"#FF000000\" "
    L"hottextcolor=\"#FF000000\" selectedtextcolor=\"#FF000000\" disabledtextcolor=\"#FF000000\" "
    L"textpadding=\"20,2,0,0\" align=\"left\" "
    L"selectedimage=\"file='checkbox_image.png' source='14,0,28,14' dest='0,8,16,24'\" "
    L"normalimage=\"file='checkbox_image.png' source='0,0,14,14' dest='0,8,16,24'\"";
constexpr const wchar_t* kVersion =
    L"width=\"100\" font=\"3\" textcolor=\"#FF000000\" padding=\"10, 0, 0, 0\"";
constexpr const wchar_t* kSize = L"width=\"96\" font=\"3\" textcolor=\"#FF000000\" padding=\"10, 0, 0, 0\"";
constexpr const wchar_t* kState =
    L"endellipsis=\"true\" font=\"3\" textcolor=\"#FF000000\" padding=\"10, 0, 0, 0\"";
constexpr const wchar_t* kCount =
    L"autocalcwidth=\"true\" font=\"3\" textcolor=\"#FF000000\" padding=\"4, 0, 0, 0\"";

void SetCell(toolkit::CControlUI* cell, const std::wstring& text) {
  if (cell == nullptr) return;
  cell->SetText(text);
  cell->SetToolTip(text);
}

}  // namespace

CMyListContainerElementUI::CMyListContainerElementUI(int32_t rowIndex, const std::wstring& typeId,
                                                     const std::wstring& version,
                                                     const std::wstring& sizeText,
                                                     const std::wstring& stateId)
    : rowIndex_(rowIndex) {
  ApplyAttributeList(rowIndex % 2 == 0 ? kEvenRow : kOddRow);
  cells_ = new toolkit::CHorizontalLayoutUI();
  typeCell_ = new toolkit::CHorizontalLayoutUI();
  typeCell_->ApplyAttributeList(kTypeCell);

  checkBox_ = new toolkit::CCheckBoxUI();
  checkBox_->SetResourceText(true);
  checkBox_->SetUserData(typeId);
  checkBox_->ApplyAttributeList(kCheckBox);
  checkBox_->SetFont(3);
  SetCell(checkBox_, typeId);
  checkBox_->SetCheck(true, false);
  typeCell_->Add(checkBox_);
  cells_->Add(typeCell_);

  AddSeparator();
  versionLabel_ = AddLabel(kVersion, version, false);
  AddSeparator();
  sizeLabel_ = AddLabel(kSize, sizeText, false);
  AddSeparator();
  stateLabel_ = AddLabel(kState, stateId, true);
  Add(cells_);
}

CMyListContainerElementUI::~CMyListContainerElementUI() = default;

toolkit::CLabelUI* CMyListContainerElementUI::AddLabel(const std::wstring& attributes,
                                                      const std::wstring& text, bool resourceText) {
  auto* label = new toolkit::CLabelUI();
  if (resourceText) label->SetResourceText(true);
  label->ApplyAttributeList(attributes);
  SetCell(label, text);
  cells_->Add(label);
  return label;
}

void CMyListContainerElementUI::AddSeparator() {
  auto* separator = new toolkit::CControlUI();
  separator->ApplyAttributeList(L"width=\"1\"");
  cells_->Add(separator);
  separators_.push_back(separator);
}

void CMyListContainerElementUI::SetVersionText(const std::wstring& text) { SetCell(versionLabel_, text); }
void CMyListContainerElementUI::SetSizeText(const std::wstring& text) { SetCell(sizeLabel_, text); }
void CMyListContainerElementUI::SetStateText(const std::wstring& stateId) { SetCell(stateLabel_, stateId); }

void CMyListContainerElementUI::AddCountLabel(uint32_t count) {
  if (countLabel_ != nullptr) return;
  std::wstring text = FormatW(L"%u/%u", count, count);
  countLabel_ = new toolkit::CLabelUI();
  countLabel_->ApplyAttributeList(kCount);
  SetCell(countLabel_, text);
  typeCell_->Add(countLabel_);
}

void CMyListContainerElementUI::AddPatchButton() {
  if (patchButton_ != nullptr) return;
  patchButton_ = new toolkit::CButtonUI();
  patchButton_->SetResourceText(true);
  patchButton_->SetName(L"WaitDownloadButton");
  patchButton_->SetToolTip(L"ids_patch_selection");
  patchButton_->SetBkImage(L"wait_download.png");
  patchButton_->SetFixedWidth(16);
  patchButton_->SetFixedHeight(16);
  patchButton_->ApplyAttributeList(L"padding=\"4, 7, 4, 0\"");
  typeCell_->Add(patchButton_);
}

}  // namespace ui
