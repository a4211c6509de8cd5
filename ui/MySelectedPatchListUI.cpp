// Selected-patches row; see MySelectedPatchListUI.h.
#include "ui/MySelectedPatchListUI.h"

#include "ui/PatchRowCells.h"

namespace ui {
namespace {

constexpr const wchar_t* kKbidCell =
    L"width=\"136\" endellipsis=\"true\" font=\"3\" textcolor=\"#FF000000\" align=\"center\"";
constexpr const wchar_t* kTextCell =
    L"width=\"140\" endellipsis=\"true\" font=\"3\" textcolor=\"#FF000000\" padding=\"10, 0, 0, 0\"";
constexpr const wchar_t* kDateCell =
    L"font=\"3\" endellipsis=\"true\" textcolor=\"#FF000000\" align=\"center\"";

}  // namespace

MySelectedPatchListUI::MySelectedPatchListUI(const std::wstring& kbid, const std::wstring& name,
                                             const std::wstring& description, const std::wstring& date) {
  cells_ = new toolkit::CHorizontalLayoutUI();
  kbidLabel_ = AddPatchCell(cells_, kKbidCell, kbid);
  kbidLabel_->SetFont(3);
  AddPatchSeparator(cells_);
  nameLabel_ = AddPatchCell(cells_, kTextCell, name);
  AddPatchSeparator(cells_);
  descriptionLabel_ = AddPatchCell(cells_, kTextCell, description);
  AddPatchSeparator(cells_);
  dateLabel_ = AddPatchCell(cells_, kDateCell, date);
  Add(cells_);
}

MySelectedPatchListUI::~MySelectedPatchListUI() = default;

}  // namespace ui
