// Font family mapping and cached pango font descriptions.
#include "toolkit/Fonts.h"

#include <map>
#include <tuple>

#include "platform/Text.h"
#include "toolkit/ResourceManager.h"

namespace toolkit {

std::string MapFontFamily(const std::wstring& name) {
  bool traditional = CResourceManager::GetTextLanguage() == 1028;
  std::string cjk = traditional ? "Noto Sans CJK TC" : "Noto Sans CJK SC";
  if (name == L"微软雅黑" || name == L"Microsoft YaHei" || name == L"宋体" || name == L"SimSun" ||
      name.empty()) {
    return cjk + ",WenQuanYi Micro Hei,Liberation Sans,sans-serif";
  }
  if (name == L"Helvetica" || name == L"Arial" || name == L"Tahoma" || name == L"Verdana") {
    return "Liberation Sans," + cjk + ",WenQuanYi Micro Hei,sans-serif";
  }
  return platform::WideToUtf8(name) + "," + cjk + ",WenQuanYi Micro Hei,sans-serif";
}

const PangoFontDescription* FontDescription(const FontInfo& font) {
  using Key = std::tuple<std::wstring, int, bool, bool, LANGID>;
  static auto* cache = new std::map<Key, PangoFontDescription*>();  // kept until exit
  Key key{font.name, font.size, font.bold, font.italic, CResourceManager::GetTextLanguage()};
  auto it = cache->find(key);
  if (it != cache->end()) return it->second;
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, MapFontFamily(font.name).c_str());
  pango_font_description_set_absolute_size(desc, (font.size > 0 ? font.size : 12) * PANGO_SCALE);
  pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  cache->emplace(key, desc);
  return desc;
}

}  // namespace toolkit

#if defined(__SANITIZE_ADDRESS__)
// Under LeakSanitizer: fontconfig keeps the font patterns it matched for pango in process-wide
// caches that it never frees. Every program that draws text through the toolkit would report
// them, so the toolkit names them once here (linked in with the font code). On an X display SDL
// opens a D-Bus connection for the whole process that libdbus keeps until exit: named too.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif
