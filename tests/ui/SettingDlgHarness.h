// Support for the settings and proxy test dialog tests: a temporary settings file, a test CA, an
// emulated center over TLS on 127.0.0.1 that the settings trust, and a settings dialog on a real
// window (offscreen). User-interface (test main) thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "WorkDlgHarness.h"
#include "tests/peers/center/CenterEmulator.h"
#include "tests/peers/testserver/TestCa.h"
#include "tests/support/TempDir.h"
#include "toolkit/WindowRegistry.h"
#include "ui/SettingDlg.h"

namespace uitest {

// Gives tests access to the dialog's notification handlers' controls.
class SettingDlgUnderTest : public ui::SettingDlg {
 public:
  toolkit::CPaintManagerUI& Manager() { return m_pm; }
  bool IsClosed() const { return !toolkit::WindowRegistry::IsAlive(GetHWND()); }
};

class SettingDlgFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Stores the center's address and port (and an asset) before the dialog opens.
  void StoreCenter(const std::wstring& oid = L"", const std::wstring& id = L"");
  void Open();
  void Close();
  bool WaitQueryDone(int ms = 20000);
  // Sets a field's text as the code would (no notifications).
  void SetField(const std::wstring& name, const std::wstring& text);
  std::wstring Text(const std::wstring& name);
  std::wstring Raw(const std::wstring& name);
  bool Enabled(const std::wstring& name);
  bool Selected(const std::wstring& name);
  toolkit::CComboUI* Combo();
  std::wstring Setting(const std::wstring& section, const std::wstring& key);
  std::wstring CenterPort() const { return std::to_wstring(center->Port()); }

  static std::optional<testpeer::TestCa> ca;
  static testsupport::TempDir* caDir;
  testsupport::TempDir dir;
  std::unique_ptr<peers::CenterEmulator> center;
  SettingDlgUnderTest* dlg = nullptr;
  BoxRecorder boxes;
};

}  // namespace uitest
