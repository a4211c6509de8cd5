// The user's interface language, as a Windows language id, from the locale environment
// (LC_ALL, then LC_MESSAGES, then LANG: the first one set decides). Any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// 2052 for zh_CN and zh_SG, 1028 for zh_TW, zh_HK and zh_MO, 1033 for any English locale,
// 0 for everything else (no language of the tool).
uint16_t GetUserDefaultUILanguage();

// The same mapping for one locale name such as "zh_CN.UTF-8" or "en_US@euro".
uint16_t LanguageIdFromLocale(std::string_view locale);

}  // namespace platform
