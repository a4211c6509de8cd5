// Helpers of the user-interface tests.
#include "UiTestSupport.h"

#include <chrono>
#include <fstream>

#include "toolkit/TestDriver.h"
#include "ui/SkinSetup.h"

namespace uitest {

bool EnsureSkin() {
  static const bool installed = ui::InstallSkin();
  return installed;
}

bool RunUntil(const std::function<bool()>& done, int maxMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    toolkit::TestDriver::RunFor(10);
  }
  return true;
}

std::wstring UnwritableSettingsPath(testsupport::TempDir& dir) {
  std::ofstream(dir.Path() / "not-a-folder") << "x";
  return dir.Wide("not-a-folder/Config.ini");
}

std::vector<toolkit::CControlUI*> AllControls(toolkit::CControlUI* root) {
  std::vector<toolkit::CControlUI*> all;
  if (!root) return all;
  root->FindControl([&](toolkit::CControlUI* c) {
    all.push_back(c);
    return false;
  });
  return all;
}

bool HasHan(const std::wstring& text) {
  for (wchar_t c : text)
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF)) return true;
  return false;
}

}  // namespace uitest
