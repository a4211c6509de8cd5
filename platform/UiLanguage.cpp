// Locale names to language ids.
#include "platform/UiLanguage.h"

#include <cstdlib>
#include <string>

namespace platform {

uint16_t LanguageIdFromLocale(std::string_view locale) {
  // Language and territory only: drop ".codeset" and "@modifier"; accept "zh-CN" as well.
  std::string name(locale.substr(0, locale.find_first_of(".@")));
  for (char& c : name)
    if (c == '-') c = '_';
  const std::string language = name.substr(0, name.find('_'));
  const std::string territory = name.find('_') == std::string::npos ? "" : name.substr(name.find('_') + 1);
  if (language == "zh") {
    if (territory == "CN" || territory == "SG") return 2052;
    if (territory == "TW" || territory == "HK" || territory == "MO") return 1028;
    return 0;
  }
  if (language == "en") return 1033;
  return 0;
}

uint16_t GetUserDefaultUILanguage() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) return LanguageIdFromLocale(value);
  }
  return 0;
}

}  // namespace platform
