// Language files and the language switch.
#include "ui/Language.h"

#include "foundation/Logger.h"

namespace ui {

std::wstring LanguageFileName(int langId) {
  switch (langId) {
    case kLangSimplifiedChinese: return L"orvlineupd_cn.xml";
    case kLangTraditionalChinese: return L"orvlineupd_tn.xml";
    case kLangEnglish: return L"orvlineupd_en.xml";
    default: return L"";
  }
}

bool LoadLanguage(int langId) {
  const std::wstring file = LanguageFileName(langId);
  if (file.empty()) return false;
  if (!toolkit::CResourceManager::LoadLanguage(file)) {
    Logger::Write(LogLevel::Error, L"cannot load the language file %s", file);
    return false;
  }
  toolkit::CResourceManager::SetTextLanguage(static_cast<toolkit::LANGID>(langId));
  return true;
}

bool SwitchLanguage(int langId, toolkit::WindowImplBase* window) {
  if (!LoadLanguage(langId)) return false;
  toolkit::CResourceManager::ReloadText();
  if (window) window->GetPaintManager().Invalidate();
  return true;
}

}  // namespace ui
