// Fonts as the layouts declare them (family, pixel size, bold, underline, italic) and their pango
// descriptions, with the family mapping to the fonts installed here. User-interface thread.
#pragma once

#include <pango/pango.h>

#include <string>

namespace toolkit {

struct FontInfo {
  std::wstring name = L"微软雅黑";
  int size = 12;  // pixel height
  bool bold = false;
  bool underline = false;
  bool italic = false;
};

// The fontconfig family list for a declared family name ("微软雅黑" -> Noto Sans CJK SC, ...).
std::string MapFontFamily(const std::wstring& name);

// A cached pango description for the font (owned by the cache; valid until exit).
const PangoFontDescription* FontDescription(const FontInfo& font);

}  // namespace toolkit
