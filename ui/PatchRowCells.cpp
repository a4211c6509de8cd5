// Cells shared by the patch list rows; see PatchRowCells.h.
#include "ui/PatchRowCells.h"

namespace ui {

toolkit::CLabelUI* AddPatchCell(toolkit::CHorizontalLayoutUI* cells, const wchar_t* attributes,
                                const std::wstring& text) {
  auto* label = new toolkit::CLabelUI();
  label->ApplyAttributeList(attributes);
  label->SetText(text);
  label->SetToolTip(text);
  cells->Add(label);
  return label;
}

void AddPatchSeparator(toolkit::CHorizontalLayoutUI* cells) {
  auto* separator = new toolkit::CControlUI();
  separator->ApplyAttributeList(L"width=\"1\"");
  cells->Add(separator);
}

}  // namespace ui
