// CTextUI: wrapping, top-aligned text by default.
#include "toolkit/Text.h"

#include "toolkit/Render.h"

namespace toolkit {

CTextUI::CTextUI() { SetTextStyleBits(kTextSingleLine | kAlignMaskV, kTextWrap | kVAlignTop); }

}  // namespace toolkit
