// Helpers of the user-interface tests: the skin installed once per process, a window built from
// any layout file, a bounded wait that keeps the message loop running, and a walk of a window's
// controls. User-interface (test main) thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "ui/DialogBase.h"

namespace uitest {

// Installs the linked skin into the toolkit once; true when it is there.
bool EnsureSkin();

// A window built from the layout `skin`, without handlers of its own.
class SkinWindow : public ui::DialogBase {
 public:
  explicit SkinWindow(std::wstring skin) : skin(std::move(skin)) {}
  std::wstring GetSkinFile() override { return skin; }
  toolkit::CPaintManagerUI& Manager() { return m_pm; }

 private:
  std::wstring skin;
};

// Runs the message loop until `done` is true or `maxMs` passed; the final value of `done`.
bool RunUntil(const std::function<bool()>& done, int maxMs);

// A settings path under `dir` that no write can create, not even as root: its folder is a file.
std::wstring UnwritableSettingsPath(testsupport::TempDir& dir);

// Every control of the tree under `root`, `root` included.
std::vector<toolkit::CControlUI*> AllControls(toolkit::CControlUI* root);

bool HasHan(const std::wstring& text);

}  // namespace uitest
