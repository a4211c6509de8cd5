// Settings dialog test support; see SettingDlgHarness.h.
#include "SettingDlgHarness.h"

#include "UiTestSupport.h"
#include "foundation/ConfigStore.h"
#include "platform/Text.h"
#include "tests/support/TestSettings.h"
#include "toolkit/TestDriver.h"
#include "ui/Language.h"

namespace uitest {

std::optional<testpeer::TestCa> SettingDlgFixture::ca;
testsupport::TempDir* SettingDlgFixture::caDir = nullptr;

void SettingDlgFixture::SetUpTestSuite() {
  if (caDir == nullptr) {
    caDir = new testsupport::TempDir();  // kept for the whole run
    ca = testpeer::TestCa::Create(caDir->Path());
  }
}

void SettingDlgFixture::SetUp() {
  ASSERT_TRUE(EnsureSkin());
  ASSERT_TRUE(ca.has_value()) << "test CA could not be made";
  testsupport::UseTemporaryModuleFolder();
  ConfigStore& store = ConfigStore::Instance();
  store.Load(dir.Wide("data/inst/Config.ini"));
  store.proxy = ProxySettings{};
  store.addr.clear();
  store.port.clear();
  store.oid.clear();
  store.id.clear();
  ASSERT_TRUE(store.WriteValue(L"ControlSetting", L"CenterCaFile", platform::Utf8ToWide(ca->caCert)));
  store.SetLanguage(ui::kLangEnglish);
  ASSERT_TRUE(ui::LoadLanguage(ui::kLangEnglish));
  center = std::make_unique<peers::CenterEmulator>(ca->serverCert, ca->serverKey);
  ASSERT_TRUE(center->Start());
}

void SettingDlgFixture::TearDown() {
  Close();
  if (center) center->Stop();
}

void SettingDlgFixture::StoreCenter(const std::wstring& oid, const std::wstring& id) {
  ASSERT_TRUE(ConfigStore::Instance().SaveCenter(L"127.0.0.1", CenterPort(), oid, id));
}

void SettingDlgFixture::Open() {
  dlg = new SettingDlgUnderTest();
  ASSERT_TRUE(dlg->Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0));
  dlg->ShowWindow(true, true);
  toolkit::TestDriver::RunUntilIdle(500);
}

void SettingDlgFixture::Close() {
  if (dlg == nullptr) return;
  WaitQueryDone();  // the worker uses the dialog until its done message
  delete dlg;
  dlg = nullptr;
  toolkit::TestDriver::RunUntilIdle(200);
}

bool SettingDlgFixture::WaitQueryDone(int ms) {
  return RunUntil([this] { return dlg == nullptr || !dlg->IsQuerying(); }, ms);
}

void SettingDlgFixture::SetField(const std::wstring& name, const std::wstring& text) {
  auto* edit = dynamic_cast<toolkit::CEditUI*>(dlg->Manager().FindControl(name));
  ASSERT_NE(edit, nullptr) << platform::WideToUtf8(name);
  edit->SetResourceText(false);
  edit->SetText(text);
}

std::wstring SettingDlgFixture::Text(const std::wstring& name) { return toolkit::TestDriver::Text(*dlg, name); }

std::wstring SettingDlgFixture::Raw(const std::wstring& name) {
  toolkit::CControlUI* c = dlg->Manager().FindControl(name);
  return c ? c->GetRawText() : L"<missing>";
}

bool SettingDlgFixture::Enabled(const std::wstring& name) {
  toolkit::CControlUI* c = dlg->Manager().FindControl(name);
  return c != nullptr && c->IsEnabled();
}

bool SettingDlgFixture::Selected(const std::wstring& name) {
  auto* o = dynamic_cast<toolkit::COptionUI*>(dlg->Manager().FindControl(name));
  return o != nullptr && o->IsSelected();
}

toolkit::CComboUI* SettingDlgFixture::Combo() {
  return dynamic_cast<toolkit::CComboUI*>(dlg->Manager().FindControl(L"AssetsCombo"));
}

std::wstring SettingDlgFixture::Setting(const std::wstring& section, const std::wstring& key) {
  return ConfigStore::Instance().ReadValue(section, key, L"<missing>");
}

}  // namespace uitest
