// The settings dialog on a real window against an emulated center over TLS: opening from the
// stored settings, placeholders, the asset query and its failures, validation on save, the
// stored values and the interface version, and the proxy options.
#include <gtest/gtest.h>

#include <vector>

#include "SettingDlgHarness.h"
#include "UiTestSupport.h"
#include "foundation/ConfigStore.h"
#include "platform/Text.h"
#include "toolkit/Backend.h"
#include "toolkit/TestDriver.h"
#include "toolkit/WindowRegistry.h"
#include "ui/Language.h"
#include "ui/MainDlg.h"
#include "ui/SettingDlgTexts.h"

namespace {

using toolkit::TestDriver;
using uitest::SeenBox;

constexpr int kError = 1;

class SettingDlgTest : public uitest::SettingDlgFixture {};

TEST(SettingDlgPortTest, AcceptsOnlyDecimalPortsUpTo65535) {
  for (const wchar_t* good : {L"0", L"1", L"443", L"65535", L"00080", L"0000000000065535"}) {
    EXPECT_TRUE(ui::SettingDlg::IsValidPort(good)) << platform::WideToUtf8(good);
  }
  for (const wchar_t* bad : {L"", L"65536", L"99999999999999999999", L"-1", L"+1", L" 1", L"1 ", L"8a", L"０"}) {
    EXPECT_FALSE(ui::SettingDlg::IsValidPort(bad)) << platform::WideToUtf8(bad);
  }
}

TEST_F(SettingDlgTest, OpeningWithoutSettingsShowsPlaceholdersAndStoresTheDefaultSize) {
  Open();
  EXPECT_EQ(Text(L"ControlAddrEdit"), L"Please enter the IP address or domain name of the management center");
  EXPECT_EQ(Text(L"ControlPortEdit"), L"Please enter the service access port");
  auto* addr = dynamic_cast<toolkit::CEditUI*>(dlg->Manager().FindControl(L"ControlAddrEdit"));
  EXPECT_EQ(addr->GetTextColor(), 0xFFD9D9D9u);
  EXPECT_FALSE(Enabled(L"SearchButton"));
  EXPECT_FALSE(Enabled(L"AssetsCombo"));
  EXPECT_EQ(Combo()->GetBkColor(), 0xFFF9F9F9u);
  EXPECT_EQ(Setting(L"TheMaxDateSize", L"MaxSize"), L"1024");  // written on opening, before any save
  EXPECT_EQ(Text(L"ExperienceDate"), L"1024");
  EXPECT_TRUE(Selected(L"NoProxyOPtion"));
  EXPECT_FALSE(Enabled(L"TestProxyButton"));
}

TEST_F(SettingDlgTest, OpeningShowsTheStoredCenterAssetAndSize) {
  StoreCenter(L"org1", L"asset1");
  ConfigStore::Instance().SetMaxDataSize(L"2048");
  Open();
  EXPECT_EQ(Text(L"ControlAddrEdit"), L"127.0.0.1");
  EXPECT_EQ(Text(L"ControlPortEdit"), CenterPort());
  EXPECT_TRUE(Enabled(L"SearchButton"));
  EXPECT_TRUE(Enabled(L"AssetsCombo"));
  EXPECT_EQ(Combo()->GetCurSel(), 1);
  EXPECT_EQ(Combo()->GetText(), L"Oid:org1 Id:asset1");
  EXPECT_EQ(Text(L"ExperienceDate"), L"2048");
}

TEST_F(SettingDlgTest, StoredProxyFillsTheCustomFields) {
  struct Case {
    int32_t type;
    int32_t port;
    const wchar_t* option;  // the proxy choice shown
    const wchar_t* kind;    // the kind option shown, or null
    const wchar_t* portText;
  };
  const std::vector<Case> cases = {
      {2, 8080, L"CustomProxyOPtion", L"HTTPProxyOption", L"8080"},
      {3, 1080, L"CustomProxyOPtion", L"SOCKSProxyOption", L"1080"},
      {2, -1, L"CustomProxyOPtion", L"HTTPProxyOption", L""},
      {1, 8080, L"IEProxyOPtion", nullptr, L""},
      {7, 8080, L"NoProxyOPtion", nullptr, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ProxySettings proxy;
    proxy.Type = c.type;
    proxy.Port = c.port;
    SetProxyText(proxy.Server, "proxy.example");
    SetProxyText(proxy.User, "user");
    SetProxyText(proxy.Pwd, "secret");
    ConfigStore::Instance().proxy = proxy;
    Open();
    EXPECT_TRUE(Selected(c.option));
    const bool custom = c.kind != nullptr;
    if (custom) {
      EXPECT_TRUE(Selected(c.kind));
      EXPECT_EQ(Text(L"ProxyAddrEdit"), L"proxy.example");
      auto* pw = dynamic_cast<toolkit::CEditUI*>(dlg->Manager().FindControl(L"ProxyPWEdit"));
      EXPECT_TRUE(pw->IsPasswordMode());
    } else {
      EXPECT_EQ(Text(L"ProxyAddrEdit"), L"");
    }
    EXPECT_EQ(Text(L"ProxyPortEdit"), c.portText);
    EXPECT_EQ(Enabled(L"ProxyAddrEdit"), custom);
    EXPECT_EQ(Enabled(L"TestProxyButton"), custom);
    Close();
  }
}

TEST_F(SettingDlgTest, ProxyChoiceEnablesTheCustomGroupAndPicksHttp) {
  Open();
  const std::vector<std::wstring> group = {L"HTTPProxyOption", L"SOCKSProxyOption", L"ProxyAddrEdit",
                                           L"ProxyPortEdit",   L"ProxyUserEdit",    L"ProxyPWEdit",
                                           L"ProxyDomainEdit", L"TestProxyButton"};
  ASSERT_TRUE(TestDriver::Click(*dlg, L"CustomProxyOPtion"));
  TestDriver::RunUntilIdle(200);
  for (const auto& name : group) EXPECT_TRUE(Enabled(name)) << platform::WideToUtf8(name);
  EXPECT_TRUE(Selected(L"HTTPProxyOption"));
  ASSERT_TRUE(TestDriver::Click(*dlg, L"SOCKSProxyOption"));
  ASSERT_TRUE(TestDriver::Click(*dlg, L"IEProxyOPtion"));
  TestDriver::RunUntilIdle(200);
  for (const auto& name : group) EXPECT_FALSE(Enabled(name)) << platform::WideToUtf8(name);
  ASSERT_TRUE(TestDriver::Click(*dlg, L"CustomProxyOPtion"));
  EXPECT_TRUE(Selected(L"SOCKSProxyOption"));  // a kind already chosen stays
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SettingDlgTest, TypingEnablesSearchOnlyForRealValuesAndClearsTheAssets) {
  StoreCenter(L"org1", L"asset1");
  Open();
  ASSERT_EQ(Combo()->GetCount(), 2);
  // Focus empties the field; typing a new address drops the assets found for the old one.
  ASSERT_TRUE(TestDriver::Click(*dlg, L"ControlAddrEdit"));
  TestDriver::Key(*dlg, toolkit::VK_BACK);
  EXPECT_EQ(Combo()->GetCount(), 1);
  EXPECT_EQ(Combo()->GetCurSel(), 0);
  SetField(L"ControlAddrEdit", L"");
  ASSERT_TRUE(TestDriver::TypeText(*dlg, L"ControlAddrEdit", L"10.0.0.1"));
  EXPECT_TRUE(Enabled(L"SearchButton"));
  // The port field left empty shows its placeholder again, and search is off.
  ASSERT_TRUE(TestDriver::Click(*dlg, L"ControlPortEdit"));
  SetField(L"ControlPortEdit", L"");
  ASSERT_TRUE(TestDriver::TypeText(*dlg, L"ControlPortEdit", L"1"));
  TestDriver::Key(*dlg, toolkit::VK_BACK);
  EXPECT_FALSE(Enabled(L"SearchButton"));
  ASSERT_TRUE(TestDriver::Click(*dlg, L"ExperienceDate"));
  EXPECT_EQ(Text(L"ControlPortEdit"), L"Please enter the service access port");
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SettingDlgTest, LeavingThePortFieldWithABadPortWarnsAndRestoresThePlaceholder) {
  Open();
  ASSERT_TRUE(TestDriver::TypeText(*dlg, L"ControlPortEdit", L"70000"));
  ASSERT_TRUE(TestDriver::Click(*dlg, L"ExperienceDate"));
  TestDriver::RunUntilIdle(500);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0], (SeenBox{kError, L"ids_setting_error", L"ids_please_set_valid_port"}));
  EXPECT_EQ(Text(L"ControlPortEdit"), L"Please enter the service access port");

  ASSERT_TRUE(TestDriver::Click(*dlg, L"CustomProxyOPtion"));
  ASSERT_TRUE(TestDriver::TypeText(*dlg, L"ProxyPortEdit", L"8x"));
  ASSERT_TRUE(TestDriver::Click(*dlg, L"ExperienceDate"));
  TestDriver::RunUntilIdle(500);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].detail, L"ids_please_set_valid_port");
  EXPECT_EQ(Text(L"ProxyPortEdit"), L"");
}

// The experience-data size limit takes digits only while it is typed: letters, "-", ".", blanks
// and full-width digits never get in (Save would refuse them only later).
TEST_F(SettingDlgTest, SizeLimitFieldTakesDigitsOnly) {
  Open();
  const struct { const wchar_t* typed; const wchar_t* kept; } cases[] = {
      {L"abc", L""}, {L"-512", L"512"}, {L"1.5", L"15"}, {L"2 048", L"2048"}, {L"1e3", L"13"}, {L"１２", L""}};
  for (const auto& c : cases) {
    SetField(L"ExperienceDate", L"");
    ASSERT_TRUE(TestDriver::Click(*dlg, L"ExperienceDate"));
    ASSERT_TRUE(TestDriver::TypeChars(*dlg, c.typed));
    EXPECT_EQ(Text(L"ExperienceDate"), c.kept) << platform::WideToUtf8(c.typed);
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

// A paste into the size limit (6 characters) is taken whole when it is all digits and fits, else
// refused whole: the field keeps what it held (and its selection), never a number stitched from the
// pasted one's digits or cut to fit.
TEST_F(SettingDlgTest, SizeLimitFieldTakesAPasteOfDigitsWholeOrNotAtAll) {
  Open();
  const struct { const wchar_t* held; bool selectAll; const wchar_t* pasted; const wchar_t* after; } cases[] = {
      {L"20", false, L"48", L"2048"},    {L"20", true, L"512", L"512"},    {L"", false, L"10.5", L""},
      {L"20", false, L"1e3", L"20"},     {L"20", true, L"-1", L"20"},      {L"20", true, L"-7.5 MB", L"20"},
      {L"20", false, L"1 024", L"20"},   {L"20", false, L"１２", L"20"},   {L"20", false, L"64\n", L"20"},
      {L"1024", true, L"1000000", L"1024"},  {L"20", false, L"12345", L"20"},  {L"", false, L"4096000", L""},
      {L"2", false, L"1234", L"21234"},      {L"1024", true, L"10240", L"10240"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.pasted));
    SetField(L"ExperienceDate", c.held);
    ASSERT_TRUE(TestDriver::Click(*dlg, L"ExperienceDate"));
    ASSERT_TRUE(TestDriver::PressKey(*dlg, toolkit::VK_END));
    if (c.selectAll) {
      ASSERT_TRUE(TestDriver::PressKey(*dlg, toolkit::VK_A, toolkit::KEYMOD_CTRL));
    }
    toolkit::Backend::SetClipboardText(c.pasted);
    ASSERT_TRUE(TestDriver::PressKey(*dlg, toolkit::VK_V, toolkit::KEYMOD_CTRL));
    EXPECT_EQ(Text(L"ExperienceDate"), c.after);
    // What was selected before a refused paste is still selected: typing replaces it.
    ASSERT_TRUE(TestDriver::TypeChars(*dlg, L"7"));
    EXPECT_EQ(Text(L"ExperienceDate"), c.selectAll && std::wstring(c.after) == c.held ? L"7" : std::wstring(c.after) + L"7");
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

// The center port takes letters while typed (leaving the field checks it), but a port pasted as
// digits is taken whole or not at all: 443000 must not become port 44300.
TEST_F(SettingDlgTest, APortPastedAsDigitsIsNeverCutToFit) {
  Open();
  const struct { const wchar_t* held; bool selectAll; const wchar_t* pasted; const wchar_t* after; } cases[] = {
      {L"", false, L"443000", L""},  {L"44", false, L"3000", L"44"},  {L"443", true, L"8443000", L"443"},
      {L"44", false, L"300", L"44300"},  {L"443", true, L"8443", L"8443"},
  };
  ASSERT_TRUE(TestDriver::Click(*dlg, L"ControlPortEdit"));  // the placeholder goes, the 5-character limit holds
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.pasted));
    ASSERT_TRUE(TestDriver::PressKey(*dlg, toolkit::VK_A, toolkit::KEYMOD_CTRL));
    ASSERT_TRUE(TestDriver::PressKey(*dlg, toolkit::VK_BACK));
    ASSERT_TRUE(TestDriver::TypeChars(*dlg, c.held));
    if (c.selectAll) {
      ASSERT_TRUE(TestDriver::PressKey(*dlg, toolkit::VK_A, toolkit::KEYMOD_CTRL));
    }
    toolkit::Backend::SetClipboardText(c.pasted);
    ASSERT_TRUE(TestDriver::PressKey(*dlg, toolkit::VK_V, toolkit::KEYMOD_CTRL));
    EXPECT_EQ(Text(L"ControlPortEdit"), c.after);
  }
}

TEST_F(SettingDlgTest, QueryListsEveryAssetAndSaveStoresTheChosenOne) {
  center->State().SetOrganisations({{"org1", {{"org1", "a1"}, {"org1", "a2"}}},
                                    {"org2", {}},
                                    {"org3", {{"org3", "b1"}}}});
  StoreCenter();
  Open();
  ASSERT_TRUE(TestDriver::Click(*dlg, L"SearchButton"));
  EXPECT_FALSE(Enabled(L"SaveButton"));
  EXPECT_TRUE(Enabled(L"closebtn"));  // a close stops the query
  EXPECT_EQ(Raw(L"QueryTipLabel"), L"ids_querying_center_please_wait");
  ASSERT_TRUE(WaitQueryDone());
  EXPECT_EQ(Raw(L"QueryTipLabel"), L"ids_enter_ip_port_check_mark");
  EXPECT_TRUE(boxes.boxes.empty());
  ASSERT_EQ(Combo()->GetCount(), 4);
  EXPECT_EQ(Combo()->GetCurSel(), 1);
  EXPECT_EQ(Combo()->GetText(), L"Oid:org1 Id:a1");
  EXPECT_TRUE(Enabled(L"AssetsCombo"));
  EXPECT_EQ(Combo()->GetBkColor(), 0xFFFFFFFFu);
  for (const auto& name : {L"SaveButton", L"CancelButton", L"closebtn", L"SearchButton"}) EXPECT_TRUE(Enabled(name));
  TestDriver::Screenshot(*dlg, TestDriver::ScreenshotDir() + "/ui_setting_en.png");

  Combo()->SelectItem(3, false);
  SetField(L"ExperienceDate", L" 02048 ");
  ASSERT_TRUE(TestDriver::Click(*dlg, L"SaveButton"));
  EXPECT_TRUE(uitest::RunUntil([this] { return dlg->IsClosed(); }, 10000));
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(Setting(L"ControlSetting", L"Addr"), L"127.0.0.1");
  EXPECT_EQ(Setting(L"ControlSetting", L"Port"), CenterPort());
  EXPECT_EQ(Setting(L"ControlSetting", L"Oid"), L"org3");
  EXPECT_EQ(Setting(L"ControlSetting", L"Id"), L"b1");
  EXPECT_EQ(Setting(L"TheMaxDateSize", L"MaxSize"), L"2048");  // the number, as it reads back
  EXPECT_EQ(Setting(L"ProxySetting", L"Type"), L"0");
  EXPECT_EQ(Setting(L"TesselInterfaceVer", L"InterfaceVer"), L"V3");
  EXPECT_EQ(ConfigStore::Instance().oid, L"org3");
  EXPECT_EQ(center->State().CountRequests(peers::CenterEndpoint::InterfaceProbe), 1u);
}

TEST_F(SettingDlgTest, QueryFailuresShowTheirBoxesInOrder) {
  struct Case {
    const char* name;
    std::function<void(peers::CenterState&)> arrange;
    std::vector<SeenBox> expected;
  };
  const SeenBox orgFailed{kError, L"ids_get_oid_id_failed", L"ids_check_server_port"};
  const SeenBox netError{kError, L"ids_net_error", L"ids_check_net_connect"};
  const SeenBox noAsset{kError, L"ids_interface_error", L"ids_please_try_again"};
  const std::vector<Case> cases = {
      {"organisations refused",
       [](peers::CenterState& s) { s.SetFault(peers::CenterEndpoint::Organisations, {500, "no"}); },
       {orgFailed}},
      {"organisations not JSON",
       [](peers::CenterState& s) { s.SetFault(peers::CenterEndpoint::Organisations, {200, "{orgs"}); },
       {noAsset}},
      {"no organisations", [](peers::CenterState& s) { s.SetOrganisations({}); }, {noAsset}},
      {"every asset request fails",
       [](peers::CenterState& s) {
         s.SetOrganisations({{"o1", {{"o1", "a"}}}, {"o2", {{"o2", "b"}}}});
         s.SetFault(peers::CenterEndpoint::Assets, {500, "down"});
       },
       {netError, netError, noAsset}},
      {"ids that are no folder names",
       [](peers::CenterState& s) { s.SetOrganisations({{"o1", {{"..", "a"}, {"o1", "x/y"}, {"o1", ""}}}}); },
       {noAsset}},
      {"organisation id that is no path segment",
       [](peers::CenterState& s) { s.SetOrganisations({{"../org", {{"o1", "a"}}}, {"a?b", {{"o1", "a"}}}}); },
       {noAsset}},
  };
  StoreCenter(L"old", L"asset");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    center->State().ClearFault(peers::CenterEndpoint::Organisations);
    center->State().ClearFault(peers::CenterEndpoint::Assets);
    c.arrange(center->State());
    boxes.boxes.clear();
    Open();
    ASSERT_TRUE(TestDriver::Click(*dlg, L"SearchButton"));
    ASSERT_TRUE(WaitQueryDone());
    EXPECT_EQ(boxes.boxes, c.expected);
    EXPECT_EQ(Combo()->GetCount(), 1);  // the stored asset is gone too
    EXPECT_EQ(Combo()->GetCurSel(), 0);
    EXPECT_TRUE(Enabled(L"SearchButton"));
    EXPECT_TRUE(Enabled(L"closebtn"));
    Close();
  }
}

struct SaveCase {
  const char* name;
  const wchar_t* addr;   // null: the placeholder stays
  const wchar_t* port;   // null: the placeholder stays
  const wchar_t* oid;    // null: no asset chosen
  const wchar_t* size;
  const wchar_t* proxyServer;  // null: no proxy; else the custom HTTP proxy
  const wchar_t* proxyPort;
  const wchar_t* detail;       // the refusal, or null when the save succeeds
  const wchar_t* storedAddr;   // [ControlSetting] Addr and Oid afterwards
  const wchar_t* storedOid;
};

TEST_F(SettingDlgTest, SaveRefusesInvalidFieldsAndKeepsWhatWasWrittenBefore) {
  const std::wstring port = CenterPort();
  const wchar_t* p = port.c_str();
  const wchar_t* none = L"<missing>";
  const std::wstring longServer(100, L'代');  // 100 characters, 300 UTF-8 bytes: over the field's 254
  const std::vector<SaveCase> cases = {
      {"address placeholder", nullptr, nullptr, nullptr, L"1024", nullptr, nullptr, L"ids_server_ip_cannot_null", none, none},
      {"port placeholder", L"127.0.0.1", nullptr, nullptr, L"1024", nullptr, nullptr, L"ids_server_port_cannot_null", none, none},
      {"no asset", L"127.0.0.1", p, nullptr, L"1024", nullptr, nullptr, L"ids_server_mark_cannot_null", L"127.0.0.1", none},
      {"asset id no folder name", L"127.0.0.1", p, L"..", L"1024", nullptr, nullptr, L"ids_server_mark_cannot_null", L"127.0.0.1", none},
      {"size 99", L"127.0.0.1", p, L"o1", L"99", nullptr, nullptr, L"ids_please_set_valid_int32", L"127.0.0.1", L"o1"},
      {"size 102401", L"127.0.0.1", p, L"o1", L"102401", nullptr, nullptr, L"ids_please_set_valid_int32", L"127.0.0.1", L"o1"},
      {"size empty", L"127.0.0.1", p, L"o1", L"", nullptr, nullptr, L"ids_please_set_valid_int32", L"127.0.0.1", L"o1"},
      {"size ends in a letter", L"127.0.0.1", p, L"o1", L"1024a", nullptr, nullptr, L"ids_please_set_valid_int32", L"127.0.0.1", L"o1"},
      {"size with a fraction", L"127.0.0.1", p, L"o1", L"100.5", nullptr, nullptr, L"ids_please_set_valid_int32", L"127.0.0.1", L"o1"},
      {"size as an exponent", L"127.0.0.1", p, L"o1", L"1.0e5", nullptr, nullptr, L"ids_please_set_valid_int32", L"127.0.0.1", L"o1"},
      {"proxy without server", L"127.0.0.1", p, L"o1", L"1024", L"", L"3128", L"ids_proxy_server_no_null", L"127.0.0.1", L"o1"},
      {"proxy without port", L"127.0.0.1", p, L"o1", L"1024", L"127.0.0.1", L"", L"ids_proxy_port_error", L"127.0.0.1", L"o1"},
      {"proxy server longer than its field", L"127.0.0.1", p, L"o1", L"1024", longServer.c_str(), L"3128", L"ids_proxy_server_too_long", L"127.0.0.1", L"o1"},
      {"proxy port too big", L"127.0.0.1", p, L"o1", L"1024", L"127.0.0.1", L"65536", L"ids_proxy_port_error", L"127.0.0.1", L"o1"},
      {"smallest size", L"127.0.0.1", p, L"o1", L"100", nullptr, nullptr, nullptr, L"127.0.0.1", L"o1"},
      {"largest size", L"127.0.0.1", p, L"o1", L"102400", L"127.0.0.1", L"3128", nullptr, L"127.0.0.1", L"o1"},
  };
  int n = 0;
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigStore& store = ConfigStore::Instance();
    store.Load(dir.Wide("case" + std::to_string(++n) + "/Config.ini"));
    store.addr.clear();
    store.port.clear();
    store.oid.clear();
    store.id.clear();
    store.proxy = ProxySettings{};
    store.WriteValue(L"ControlSetting", L"CenterCaFile", platform::Utf8ToWide(ca->caCert));
    store.SetLanguage(ui::kLangEnglish);
    boxes.boxes.clear();
    Open();
    if (c.addr) SetField(L"ControlAddrEdit", c.addr);
    if (c.port) SetField(L"ControlPortEdit", c.port);
    if (c.oid) {
      dlg->AddAsset(c.oid, L"a1");
      Combo()->SelectItem(1, false);
    }
    SetField(L"ExperienceDate", c.size);
    if (c.proxyServer) {
      ASSERT_TRUE(TestDriver::Click(*dlg, L"CustomProxyOPtion"));
      SetField(L"ProxyAddrEdit", c.proxyServer);
      SetField(L"ProxyPortEdit", c.proxyPort);
      SetField(L"ProxyUserEdit", L"user");
      SetField(L"ProxyPWEdit", L"secret");
    }
    ASSERT_TRUE(TestDriver::Click(*dlg, L"SaveButton"));
    TestDriver::RunUntilIdle(500);
    if (!c.detail) {
      EXPECT_TRUE(uitest::RunUntil([this] { return dlg->IsClosed(); }, 10000));
    }
    if (c.detail) {
      EXPECT_EQ(boxes.boxes, (std::vector<SeenBox>{{kError, L"ids_setting_error", c.detail}}));
      EXPECT_FALSE(dlg->IsClosed());
      EXPECT_EQ(Setting(L"TesselInterfaceVer", L"InterfaceVer"), none);
    } else {
      EXPECT_TRUE(boxes.boxes.empty());
      EXPECT_TRUE(dlg->IsClosed());
      EXPECT_EQ(Setting(L"TheMaxDateSize", L"MaxSize"), c.size);
      EXPECT_EQ(Setting(L"TesselInterfaceVer", L"InterfaceVer"), L"V3");
    }
    EXPECT_EQ(Setting(L"ControlSetting", L"Addr"), c.storedAddr);
    EXPECT_EQ(Setting(L"ControlSetting", L"Oid"), c.storedOid);
    if (!c.detail && c.proxyServer) {
      EXPECT_EQ(Setting(L"ProxySetting", L"Type"), L"2");
      EXPECT_EQ(Setting(L"ProxySetting", L"Port"), c.proxyPort);
      EXPECT_EQ(Setting(L"ProxySetting", L"User"), L"user");
      EXPECT_NE(Setting(L"ProxySetting", L"Pwd"), L"secret");  // never stored in the clear
      EXPECT_STREQ(store.proxy.Pwd, "secret");
    }
    Close();
  }
}

TEST_F(SettingDlgTest, WithoutAKnownLanguageThePlaceholderIsNeverStoredAsAnAddress) {
  ConfigStore::Instance().SetLanguage(5);  // no placeholder pair for it
  Open();
  EXPECT_FALSE(Enabled(L"SearchButton"));
  ASSERT_TRUE(TestDriver::Click(*dlg, L"SaveButton"));
  TestDriver::RunUntilIdle(300);
  EXPECT_EQ(boxes.boxes, (std::vector<SeenBox>{{kError, L"ids_setting_error", L"ids_server_ip_cannot_null"}}));
  EXPECT_EQ(Setting(L"ControlSetting", L"Addr"), L"<missing>");
}

TEST_F(SettingDlgTest, SaveStoresV2WhenTheCenterHasNoV3PacketInterface) {
  center->State().SetFault(peers::CenterEndpoint::InterfaceProbe, {404, "no such interface"});
  StoreCenter(L"o1", L"a1");
  Open();
  ASSERT_TRUE(TestDriver::Click(*dlg, L"SaveButton"));
  EXPECT_TRUE(uitest::RunUntil([this] { return dlg->IsClosed(); }, 10000));
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(Setting(L"TesselInterfaceVer", L"InterfaceVer"), L"V2");
  EXPECT_EQ(center->State().CountRequests(peers::CenterEndpoint::InterfaceProbe), 3u);
}

TEST_F(SettingDlgTest, CancelAndCloseStoreNothing) {
  StoreCenter(L"o1", L"a1");
  for (const wchar_t* button : {L"CancelButton", L"closebtn"}) {
    Open();
    SetField(L"ControlAddrEdit", L"10.9.9.9");
    ASSERT_TRUE(TestDriver::Click(*dlg, button));
    TestDriver::RunUntilIdle(500);
    EXPECT_TRUE(dlg->IsClosed());
    EXPECT_EQ(Setting(L"ControlSetting", L"Addr"), L"127.0.0.1");
    EXPECT_EQ(Setting(L"TesselInterfaceVer", L"InterfaceVer"), L"<missing>");
    Close();
  }
}

TEST(SettingDlgSizeTest, AcceptsDigitsOnlyFrom100To102400) {
  const std::vector<std::pair<const wchar_t*, int64_t>> good = {
      {L"100", 100}, {L"102400", 102400}, {L" 2048 ", 2048}, {L"\t0300", 300}, {L"000000000000000000000100", 100}};
  for (const auto& [text, value] : good) EXPECT_EQ(ui::ParseMaxSize(text), value) << platform::WideToUtf8(text);
  for (const wchar_t* bad : {L"", L"  ", L"99", L"102401", L"1e3", L"1.0e5", L"1000.0", L"+200", L"-200", L"2 048",
                             L"0x100", L"２００", L"99999999999999999999999"}) {
    EXPECT_FALSE(ui::ParseMaxSize(bad).has_value()) << platform::WideToUtf8(bad);
  }
}

TEST_F(SettingDlgTest, MainWindowOpensTheDialogModallyAndHidesMeanwhile) {
  auto* main = new ui::MainDlg();
  ASSERT_TRUE(main->Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0));
  main->ShowWindow(true, true);
  TestDriver::RunUntilIdle(300);
  bool found = false, mainHidden = false;
  toolkit::PostTask([&] {
    for (toolkit::HWND h : toolkit::WindowRegistry::All()) {
      auto* settings = dynamic_cast<ui::SettingDlg*>(toolkit::WindowRegistry::Lookup(h));
      if (settings == nullptr) continue;
      found = true;
      mainHidden = !main->IsWindowVisible();
      TestDriver::Click(*settings, L"CancelButton");
    }
  });
  ASSERT_TRUE(TestDriver::Click(*main, L"SettingButton"));  // returns when the dialog closed
  EXPECT_TRUE(found);
  EXPECT_TRUE(mainHidden);
  EXPECT_TRUE(main->IsWindowVisible());
  delete main;
  TestDriver::RunUntilIdle(200);
}

}  // namespace
