// Selected-patches view; see PathSelectedDlg.h.
#include "ui/PathSelectedDlg.h"

#include "foundation/Logger.h"
#include "ui/MySelectedPatchListUI.h"

namespace ui {
namespace {

// The "no data" line: one text line of its own height, 20 pixels below the header; a height left
// to the layout would shrink to nothing under a margin taller than the list.
constexpr const wchar_t* kEmptyLine =
    L"width=\"272\" height=\"30\" endellipsis=\"true\" font=\"3\" textcolor=\"#FF000000\" padding=\"272,20,0,0\"";

std::wstring TextOf(const toolkit::CControlUI* control) {
  return control != nullptr ? control->GetText() : std::wstring();
}

}  // namespace

PatchSlectedDlg::PatchSlectedDlg(const std::vector<MyPatchFilterListUI*>* sourceRows) : sourceRows_(sourceRows) {}

void PatchSlectedDlg::InitWindow() {
  list_ = FindAs<toolkit::CListUI>(L"DataListSelected");
  if (list_ == nullptr) {
    Logger::Write(LogLevel::Error, L"the selected-patches list is missing from %s", GetSkinFile());
    return;
  }
  size_t shown = 0;
  if (sourceRows_ != nullptr) {
    for (const MyPatchFilterListUI* row : *sourceRows_) {
      toolkit::CCheckBoxUI* check = row->GetCheckBox();
      if (check == nullptr || !check->GetCheck()) continue;
      auto* item = new MySelectedPatchListUI(check->GetText(), TextOf(row->GetNameLabel()),
                                             TextOf(row->GetDescriptionLabel()), TextOf(row->GetDateLabel()));
      item->ApplyAttributeList(PatchRowAttributes(shown));
      list_->Add(item);
      ++shown;
    }
  }
  if (shown == 0) {
    auto* empty = new toolkit::CLabelUI();
    empty->SetResourceText(true);
    empty->ApplyAttributeList(kEmptyLine);
    empty->SetText(L"ids_no_data_now");
    list_->Add(empty);
  }
}

void PatchSlectedDlg::OnClick(toolkit::TNotifyUI& msg) {
  if (msg.pSender->GetName() == L"Selectedclosebtn") Close(1);
  DialogBase::OnClick(msg);
}

toolkit::LRESULT PatchSlectedDlg::OnClose(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM l, bool& handled) {
  if (list_ != nullptr) list_->RemoveAll();
  list_ = nullptr;
  return DialogBase::OnClose(msg, w, l, handled);
}

}  // namespace ui
