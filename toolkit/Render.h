// Drawing primitives on a cairo context: colours, borders, skin images (source, dest, 9-slice,
// fade) and pango text (alignment, wrapping, ellipsis). User-interface thread.
#pragma once

#include <cairo.h>

#include <string>

#include "toolkit/Attributes.h"
#include "toolkit/Fonts.h"
#include "toolkit/Types.h"

namespace toolkit {

enum TextFlags : unsigned {
  kAlignLeft = 0,
  kAlignCenter = 1,
  kAlignRight = 2,
  kAlignMaskH = 3,
  kVAlignTop = 0,
  kVAlignCenter = 4,
  kVAlignBottom = 8,
  kAlignMaskV = 12,
  kTextSingleLine = 16,
  kTextEndEllipsis = 32,
  kTextWrap = 64,
  kTextUnderline = 128,
};

void FillRect(cairo_t* cr, const RECT& rc, Color color);
void FillGradient(cairo_t* cr, const RECT& rc, Color top, Color bottom);
// A border `size` pixels wide inside rc; sides (l,t,r,b widths) when `sides` is not empty.
void DrawBorder(cairo_t* cr, const RECT& rc, int size, Color color);
void DrawBorderSides(cairo_t* cr, const RECT& rc, const RECT& sides, Color color);
// The keyboard focus mark: a dotted 1-pixel frame along the inside of rc.
inline constexpr Color kDefaultFocusMarkColor = 0xFF1F2329;
void DrawFocusMark(cairo_t* cr, const RECT& rc, Color color);
// The small grey drop-down arrow near the right end of rc, for boxes without a skin image.
void DrawDropArrow(cairo_t* cr, const RECT& rc);

// Draws an image spec for a control occupying `rc`. False when the image is missing.
bool DrawImage(cairo_t* cr, const RECT& rc, const ImageSpec& spec);
bool DrawImageString(cairo_t* cr, const RECT& rc, const std::wstring& spec);

void DrawText(cairo_t* cr, const RECT& rc, const std::wstring& text, const FontInfo& font, Color color,
              unsigned flags);
// The pixel size of a text; maxWidth > 0 wraps at that width.
SIZE MeasureText(const std::wstring& text, const FontInfo& font, int maxWidth = 0);
// x offset of each character boundary (size text.size() + 1), for the caret of edits.
std::vector<int> CharacterOffsets(const std::wstring& text, const FontInfo& font);

}  // namespace toolkit
