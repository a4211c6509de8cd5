// The settings dialog's workers and failures on a real window against an emulated center over
// TLS: a stalled asset query or interface probe runs on its worker, says that it works and is
// stopped by Cancel or close; over-long proxy texts, unwritable settings and a refused
// certificate are told in words.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "SettingDlgHarness.h"
#include "UiTestSupport.h"
#include "foundation/ConfigStore.h"
#include "platform/Text.h"
#include "toolkit/TestDriver.h"

namespace {

using toolkit::TestDriver;
using uitest::SeenBox;

constexpr int kError = 1;

class SettingDlgWorkerTest : public uitest::SettingDlgFixture {};

// A center whose certificate the settings' CA file does not vouch for: the box says that the
// certificate was refused, not that the address or port may be wrong.
TEST_F(SettingDlgWorkerTest, RefusedCenterCertificateIsSaidAsSuch) {
  StoreCenter();
  ASSERT_TRUE(ConfigStore::Instance().WriteValue(L"ControlSetting", L"CenterCaFile", std::nullopt));
  Open();
  ASSERT_TRUE(TestDriver::Click(*dlg, L"SearchButton"));
  ASSERT_TRUE(WaitQueryDone());
  EXPECT_EQ(boxes.boxes, (std::vector<SeenBox>{{kError, L"ids_get_oid_id_failed", L"ids_center_certificate_refused"}}));
}

// A center that never answers: the tip line says the dialog is working, and Cancel or the close
// button end the query at once, without a box, leaving the stored settings alone.
TEST_F(SettingDlgWorkerTest, CancelOrCloseStopsAStalledQueryAtOnce) {
  center->State().SetFault(peers::CenterEndpoint::Organisations, {200, R"({"orgs":["o1"]})", 1, false, 4000});
  StoreCenter(L"old", L"asset");
  for (const wchar_t* button : {L"CancelButton", L"closebtn", L"<escape>"}) {
    SCOPED_TRACE(platform::WideToUtf8(button));
    boxes.boxes.clear();
    Open();
    ASSERT_TRUE(TestDriver::Click(*dlg, L"SearchButton"));
    TestDriver::RunUntilIdle(200);
    EXPECT_TRUE(dlg->IsQuerying());
    EXPECT_EQ(Text(L"QueryTipLabel"), L"Asking the management center for its IDs, please wait (Cancel stops)");
    if (std::wstring(button) == L"CancelButton") {
      TestDriver::Screenshot(*dlg, TestDriver::ScreenshotDir() + "/ui_setting_querying_en.png");
    }
    if (std::wstring(button) == L"<escape>") {
      dlg->Close(0);  // the window manager's or the keyboard's close
    } else {
      ASSERT_TRUE(TestDriver::Click(*dlg, button));
    }
    // Closed long before the stalled answer (4 s) could have come.
    EXPECT_TRUE(uitest::RunUntil([this] { return dlg->IsClosed(); }, 1000));
    EXPECT_FALSE(dlg->IsQuerying());
    Close();
  }
  TestDriver::RunFor(1500);  // the stopped workers end (their request is cut) and find no dialog
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(Setting(L"ControlSetting", L"Oid"), L"old");
}

// The interface probe after a save runs on a worker: the window keeps answering, says that it
// works, and Cancel leaves at once with nothing more written.
TEST_F(SettingDlgWorkerTest, SaveProbeRunsOnAWorkerAndCancelStopsIt) {
  center->State().SetFault(peers::CenterEndpoint::InterfaceProbe, {200, "{}", 1, false, 3000});
  StoreCenter(L"o1", L"a1");
  Open();
  ASSERT_TRUE(TestDriver::Click(*dlg, L"SaveButton"));
  EXPECT_TRUE(dlg->IsProbing()) << "the click returned while the probe still waits";
  TestDriver::RunUntilIdle(200);
  EXPECT_TRUE(dlg->IsProbing());
  EXPECT_FALSE(dlg->IsClosed());
  EXPECT_FALSE(Enabled(L"SaveButton"));
  EXPECT_EQ(Raw(L"QueryTipLabel"), L"ids_saving_center_please_wait");
  ASSERT_TRUE(TestDriver::Click(*dlg, L"CancelButton"));
  EXPECT_TRUE(uitest::RunUntil([this] { return dlg->IsClosed(); }, 1000));
  Close();
  TestDriver::RunFor(1500);  // the stopped worker ends and writes nothing
  EXPECT_EQ(Setting(L"TesselInterfaceVer", L"InterfaceVer"), L"<missing>");
  EXPECT_EQ(Setting(L"ControlSetting", L"Id"), L"a1");  // the fields were saved before the probe
  EXPECT_TRUE(boxes.boxes.empty());
}

// Each text of the custom proxy that is over its field's 254 bytes is named in its own box.
TEST_F(SettingDlgWorkerTest, OverlongProxyTextsAreCalledTooLong) {
  const std::wstring tooLong(100, L'代');  // within the field's 254 characters, 300 UTF-8 bytes
  const std::vector<std::pair<const wchar_t*, const wchar_t*>> cases = {
      {L"ProxyAddrEdit", L"ids_proxy_server_too_long"},
      {L"ProxyUserEdit", L"ids_proxy_user_too_long"},
      {L"ProxyPWEdit", L"ids_proxy_password_too_long"},
      {L"ProxyDomainEdit", L"ids_proxy_domain_too_long"}};
  StoreCenter(L"o1", L"a1");
  for (const auto& [field, detail] : cases) {
    SCOPED_TRACE(platform::WideToUtf8(field));
    boxes.boxes.clear();
    Open();
    ASSERT_TRUE(TestDriver::Click(*dlg, L"CustomProxyOPtion"));
    SetField(L"ProxyAddrEdit", L"127.0.0.1");
    SetField(L"ProxyPortEdit", L"3128");
    SetField(field, tooLong);
    ASSERT_TRUE(TestDriver::Click(*dlg, L"SaveButton"));
    TestDriver::RunUntilIdle(300);
    EXPECT_EQ(boxes.boxes, (std::vector<SeenBox>{{kError, L"ids_setting_error", detail}}));
    EXPECT_FALSE(dlg->IsClosed());
    Close();
  }
}

// A settings file that cannot be written: the save says so and the dialog stays open.
TEST_F(SettingDlgWorkerTest, ASaveWhoseWritesFailSaysSoAndStaysOpen) {
  StoreCenter(L"o1", L"a1");
  Open();
  ConfigStore::Instance().Load(uitest::UnwritableSettingsPath(dir));
  ASSERT_TRUE(TestDriver::Click(*dlg, L"SaveButton"));
  TestDriver::RunUntilIdle(500);
  EXPECT_EQ(boxes.boxes, (std::vector<SeenBox>{{kError, L"ids_setting_error", L"ids_settings_not_written"}}));
  EXPECT_FALSE(dlg->IsClosed());
  EXPECT_FALSE(dlg->IsProbing());
}

}  // namespace
