// Patch selection row; see MyPatchFilterListUI.h.
#include "ui/MyPatchFilterListUI.h"

#include "ui/PatchRowCells.h"

namespace ui {
namespace {

constexpr const wchar_t* kGreyRow =
    L"height=\"30\" bordersize=\"0\" bordercolor=\"#FFF9F9F9\" bkcolor=\"#FFF9F9F9\"";
constexpr const wchar_t* kWhiteRow =
    L"height=\"30\" bordersize=\"0\" bordercolor=\"#FFFFFFFF\" bkcolor=\"#FFFFFFFF\"";
constexpr const wchar_t* kCheckBox =
    L"font=\"3\" endellipsis=\"true\" width=\"120\" padding=\"5, 0, 0, 0\" textcolor=\"#FF000000\" "
    L"hottextcolor=\"#FF000000\" selectedtextcolor=\"#FF000000\" disabledtextcolor=\"#FF000000\" "
    L"textpadding=\"20,2,0,0\" align=\"left\" "
    L"selectedimage=\"file='checkbox_image.png' source='14,0,28,14' dest='0,8,16,24'\" "
    L"normalimage=\"file='checkbox_image.png' source='0,0,14,14' dest='0,8,16,24'\"";
constexpr const wchar_t* kTextCell =
    L"width=\"140\" endellipsis=\"true\" font=\"3\" textcolor=\"#FF000000\" padding=\"10, 0, 0, 0\"";
constexpr const wchar_t* kDateCell =
    L"font=\"3\" endellipsis=\"true\" textcolor=\"#FF000000\" padding=\"30, 0, 0, 0\"";

void SetCell(toolkit::CControlUI* cell, const std::wstring& text) {
  cell->SetText(text);
  cell->SetToolTip(text);
}

}  // namespace

const wchar_t* PatchRowAttributes(size_t n) { return n % 2 == 0 ? kGreyRow : kWhiteRow; }

MyPatchFilterListUI::MyPatchFilterListUI(const std::wstring& kbid, const std::wstring& name,
                                         const std::wstring& description, const std::wstring& date,
                                         bool checked)
    : checked_(checked) {
  cells_ = new toolkit::CHorizontalLayoutUI();
  checkBox_ = new toolkit::CCheckBoxUI();
  checkBox_->SetName(L"checkbox");
  checkBox_->ApplyAttributeList(kCheckBox);
  checkBox_->SetFont(3);
  SetCell(checkBox_, kbid);
  checkBox_->SetCheck(checked_, false);
  cells_->Add(checkBox_);
  AddPatchSeparator(cells_);
  nameLabel_ = AddPatchCell(cells_, kTextCell, name);
  AddPatchSeparator(cells_);
  descriptionLabel_ = AddPatchCell(cells_, kTextCell, description);
  AddPatchSeparator(cells_);
  dateLabel_ = AddPatchCell(cells_, kDateCell, date);
  Add(cells_);
}

MyPatchFilterListUI::~MyPatchFilterListUI() = default;

}  // namespace ui
