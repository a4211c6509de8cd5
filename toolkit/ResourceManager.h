// The process-wide text table: text ids and their values from language files in the skin archive.
// Controls marked as resource text resolve their ids here each time they are drawn or read.
// User-interface thread for LoadLanguage/ReloadText; GetText is guarded and may be called anywhere.
#pragma once

#include <string>

#include "toolkit/Types.h"

namespace toolkit {

class CResourceManager {
 public:
  // Reads a language file (root "Res", elements "Text" with "id" and "value") from the archive and
  // merges it: known ids take the new value, new ids are added, nothing is removed.
  static bool LoadLanguage(const std::wstring& file);
  // Redraws every window so that resource-text controls show the current table.
  static void ReloadText();
  // The value of an id, or the id itself when the table has none.
  static std::wstring GetText(const std::wstring& id);
  static bool HasText(const std::wstring& id);
  static void Clear();
  // The language the texts are in; picks the Traditional Chinese font variant for 1028.
  static void SetTextLanguage(LANGID lang);
  static LANGID GetTextLanguage();
};

}  // namespace toolkit
