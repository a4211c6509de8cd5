// Selected-patches row; see MySelectedPatchListUI.h.
#include "ui/MySelectedPatchListUI.h"

namespace ui {
namespace {

constexpr const wchar_t* kKbidCell =
    L"width=\"136\" endellipsis=\"true\" font=\"3\" textcolor=\"#FF000000\" align=\"center\"";
constexpr const wchar_t* kTextCell =
    L"width=\"140\" endellipsis=\"true\" font=\"3\" textcolor=\"#FF000000\" padding=\"10, 0, 0, 0\"";
constexpr const wchar_t* kDateCell =
    L"font=\"3\" endellipsis=\"true\" textcolor=\"#FF000000\" align=\"center\"";

toolkit::CLabelUI* AddLabel(toolkit::CHorizontalLayoutUI* cells, const wchar_t* attributes,
                            const std::wstring& text) {
  auto* label = new toolkit::CLabelUI();
  label->ApplyAttributeList(attributes);
  label->SetText(text);
  label->SetToolTip(text);
  cells->Add(label);
  return label;
}

void AddSeparator(toolkit::CHorizontalLayoutUI* cells) {
  auto* separator = new toolkit::CControlUI();
  separator->ApplyAttributeList(L"width=\"1\"");
  cells->Add(separator);
}

}  // namespace

MySelectedPatchListUI::MySelectedPatchListUI(const std::wstring& kbid, const std::wstring& name,
                                             const std::wstring& description, const std::wstring& date) {
  cells_ = new toolkit::CHorizontalLayoutUI();
  kbidLabel_ = AddLabel(cells_, kKbidCell, kbid);
  kbidLabel_->SetFont(3);
  AddSeparator(cells_);
  nameLabel_ = AddLabel(cells_, kTextCell, name);
  AddSeparator(cells_);
  descriptionLabel_ = AddLabel(cells_, kTextCell, description);
  AddSeparator(cells_);
  dateLabel_ = AddLabel(cells_, kDateCell, date);
  Add(cells_);
}

MySelectedPatchListUI::~MySelectedPatchListUI() = default;

}  // namespace ui
