// Points the executable's folder (and so data/inst/Config.ini and the log) at a temporary folder
// that lives until the process ends, so test binaries running in parallel never share settings.
// Call before the first use of the settings store.
#pragma once

#include <string>

#include "foundation/ConfigStore.h"
#include "platform/Text.h"
#include "tests/support/TempDir.h"

namespace testsupport {

inline const TempDir& UseTemporaryModuleFolder() {
  static TempDir folder;  // removed at process exit
  static const bool pointed = [] {
    folder.PointExecutableHere("orv-test-program");
    return true;
  }();
  (void)pointed;
  return folder;
}

// Sets one key of the process's settings store.
inline void SetSetting(const wchar_t* section, const wchar_t* key, const std::string& utf8Value) {
  UseTemporaryModuleFolder();
  const std::wstring value = platform::Utf8ToWide(utf8Value);
  ConfigStore::Instance().WriteValue(section, key, value);
}

}  // namespace testsupport
