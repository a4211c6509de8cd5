// The user's interface language as a Windows-style language id, taken from the locale
// environment (LC_ALL, then LC_MESSAGES, then LANG: the first one set and not empty).
// Any thread; reads the environment on every call.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

constexpr uint16_t kLangSimplifiedChinese = 2052;
constexpr uint16_t kLangTraditionalChinese = 1028;
constexpr uint16_t kLangEnglish = 1033;
constexpr uint16_t kLangNeutral = 0;

// Language id of a locale name such as "zh_CN.UTF-8" or "en_GB@euro": zh_CN and zh_SG give 2052,
// zh_TW, zh_HK and zh_MO 1028, any English (and the C/POSIX locale, whose messages are English)
// 1033; a few other common languages their usual ids (ja 1041, ko 1042, de 1031, fr 1036,
// ru 1049, es 3082); anything else 0.
uint16_t LanguageIdFromLocale(std::string_view locale);

// The language id of the current environment; 1033 when none of the variables is set.
uint16_t GetUserDefaultUILanguage();

}  // namespace platform
