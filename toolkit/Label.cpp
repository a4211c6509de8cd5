// CLabelUI: text drawing shared by labels and buttons.
#include "toolkit/Label.h"

#include "toolkit/Render.h"

namespace toolkit {

Color CLabelUI::CurrentTextColor() const {
  if (!IsEnabled()) return disabledTextColor_ ? disabledTextColor_ : 0xFFA7A6AA;
  return textColor_ ? textColor_ : 0xFF000000;
}

void CLabelUI::PaintText(cairo_t* cr) {
  DrawText(cr, TextRect(), GetText(), ResolveFont(), CurrentTextColor(), TextStyle());
}

}  // namespace toolkit
