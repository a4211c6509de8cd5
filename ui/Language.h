// The tool's three languages and the switch between them on the toolkit's text table.
// User-interface thread only.
#pragma once

#include <string>

#include "toolkit/Toolkit.h"

namespace ui {

inline constexpr int kLangSimplifiedChinese = 2052;
inline constexpr int kLangTraditionalChinese = 1028;
inline constexpr int kLangEnglish = 1033;

// The language file of a language id: "orvlineupd_cn.xml", "orvlineupd_tn.xml",
// "orvlineupd_en.xml"; empty for any other id.
std::wstring LanguageFileName(int langId);

// Loads the language's file into the text table (replacing the values of its ids) and picks the
// matching Chinese font variant. False, with nothing changed, for another id or a failed load.
bool LoadLanguage(int langId);

// Switches the language while windows are open: loads it, has every marked control take its
// text anew and redraws `window` whole. False, with nothing changed, when it cannot be loaded.
bool SwitchLanguage(int langId, toolkit::WindowImplBase* window);

}  // namespace ui
