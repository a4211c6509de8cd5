// Language id from the locale environment; see Locale.h.
#include "platform/Locale.h"

#include <cstdlib>
#include <string>

namespace platform {
namespace {

struct LangEntry {
  const char* language;
  uint16_t id;
};

constexpr LangEntry kOtherLanguages[] = {
    {"ja", 1041}, {"ko", 1042}, {"de", 1031}, {"fr", 1036}, {"ru", 1049}, {"es", 3082},
};

}  // namespace

uint16_t LanguageIdFromLocale(std::string_view locale) {
  // Cut the codeset (".UTF-8") and modifier ("@euro").
  size_t cut = locale.find_first_of(".@");
  if (cut != std::string_view::npos) locale = locale.substr(0, cut);
  if (locale == "C" || locale == "POSIX") return kLangEnglish;
  size_t sep = locale.find_first_of("_-");
  std::string_view language = locale.substr(0, sep);
  std::string_view territory = sep == std::string_view::npos ? "" : locale.substr(sep + 1);
  if (language == "zh") {
    if (territory == "CN" || territory == "SG") return kLangSimplifiedChinese;
    if (territory == "TW" || territory == "HK" || territory == "MO") return kLangTraditionalChinese;
    return kLangNeutral;
  }
  if (language == "en") return kLangEnglish;
  for (const LangEntry& e : kOtherLanguages) {
    if (language == e.language) return e.id;
  }
  return kLangNeutral;
}

uint16_t GetUserDefaultUILanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return LanguageIdFromLocale(value);
  }
  return kLangEnglish;
}

}  // namespace platform
