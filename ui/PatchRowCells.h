// Cells shared by the two patch list rows: a text label that shows its text as tool tip too, and
// the one-pixel separator between cells. User-interface thread only.
#pragma once

#include <string>

#include "toolkit/Toolkit.h"

namespace ui {

// Appends a label built from `attributes` that shows `text` (and shows it as tool tip too).
toolkit::CLabelUI* AddPatchCell(toolkit::CHorizontalLayoutUI* cells, const wchar_t* attributes,
                                const std::wstring& text);
// Appends the one-pixel separator between two cells.
void AddPatchSeparator(toolkit::CHorizontalLayoutUI* cells);

}  // namespace ui
