// The proxy test dialog on a real window: through real tinyproxy to a plain-HTTP check page on
// 127.0.0.1, a dead proxy port, a check page that does not answer 200; opened from the settings
// dialog with the values being edited; screenshots of both dialogs in Chinese and English.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "SettingDlgHarness.h"
#include "UiTestSupport.h"
#include "foundation/ConfigStore.h"
#include "platform/Text.h"
#include "tests/peers/testserver/TestServer.h"
#include "tests/support/ProxyProcess.h"
#include "toolkit/TestDriver.h"
#include "toolkit/WindowRegistry.h"
#include "ui/Language.h"
#include "ui/TestproxyDlg.h"

namespace {

using toolkit::TestDriver;
using Clock = std::chrono::steady_clock;

// The tip's text id and the close button's state of a proxy test dialog.
std::wstring Tip(ui::TestProxyDlg& dialog) {
  toolkit::CControlUI* c = dialog.GetPaintManager().FindControl(L"TipLabel");
  return c ? c->GetRawText() : L"<missing>";
}
bool CloseEnabled(ui::TestProxyDlg& dialog) {
  toolkit::CControlUI* c = dialog.GetPaintManager().FindControl(L"closebtn");
  return c && c->IsEnabled();
}

// A port on 127.0.0.1 where nothing listens (bound by the system, then released).
int DeadPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

class TestProxyDlgTest : public uitest::SettingDlgFixture {
 protected:
  void SetUp() override {
    SettingDlgFixture::SetUp();
    checkPage.SetFile("/status.html", "ok");
    checkPage.SetResponse("/missing.html", 404, "gone");
    ASSERT_TRUE(checkPage.Start());
    SetCheckPage("/status.html");
    ASSERT_TRUE(proxy.StartHttp(dir.Path()));
  }
  void TearDown() override {
    ui::TestProxyDlg::SetStartDelayForTesting(0);
    proxy.Stop();
    checkPage.Stop();
    SettingDlgFixture::TearDown();
  }
  void SetCheckPage(const std::string& path) {
    ConfigStore::Instance().WriteValue(L"ProxySetting", L"CheckUrl", platform::Utf8ToWide(checkPage.Url(path)));
  }
  // Runs a test dialog for `record` without parent until its result shows; its tip text id.
  std::wstring RunDirect(const ProxySettings& record, const std::string& screenshot = "") {
    ui::TestProxyDlg test;
    test.proxy = record;
    EXPECT_TRUE(test.Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0));
    test.ShowWindow(true, true);
    // The result is a posted message: until the loop runs, the dialog can only be waiting.
    EXPECT_EQ(Tip(test), L"ids_test_proxy_please_wait");
    EXPECT_FALSE(CloseEnabled(test));
    uitest::RunUntil([&] { return Tip(test) != L"ids_test_proxy_please_wait"; }, 60000);
    EXPECT_TRUE(CloseEnabled(test));
    if (!screenshot.empty()) TestDriver::Screenshot(test, TestDriver::ScreenshotDir() + "/" + screenshot);
    return Tip(test);
  }
  static ProxySettings HttpProxy(int port) {
    ProxySettings p;
    p.Type = static_cast<int32_t>(ProxyType::Http);
    p.Port = port;
    SetProxyText(p.Server, "127.0.0.1");
    return p;
  }

  testpeer::TestServer checkPage;
  testsupport::ProxyProcess proxy;
};

TEST_F(TestProxyDlgTest, ResultFollowsWhatTheProxyAnswers) {
  ui::TestProxyDlg::SetStartDelayForTesting(50);
  struct Case {
    const char* name;
    int port;
    const char* page;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {"tinyproxy reaches the page", proxy.Port(), "/status.html", L"ids_test_proxy_success"},
      {"page answers 404 through the proxy", proxy.Port(), "/missing.html", L"ids_test_proxy_failed"},
      {"nothing listens at the proxy port", DeadPort(), "/status.html", L"ids_test_proxy_failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetCheckPage(c.page);
    checkPage.ClearRequests();
    EXPECT_EQ(RunDirect(HttpProxy(c.port)), c.expected);
    if (c.port == proxy.Port()) {
      const auto seen = checkPage.Requests(c.page);
      ASSERT_EQ(seen.size(), 1u);  // the request went through tinyproxy
      EXPECT_NE(seen[0].Header("Via"), "");
    }
  }
}

// Opens the settings dialog's proxy test with the edited (unsaved) values; from inside the modal
// loop, watches the test dialog until its result, then closes it.
TEST_F(TestProxyDlgTest, SettingsDialogTestsTheEditedProxyAfterTwoSeconds) {
  Open();
  ASSERT_TRUE(TestDriver::Click(*dlg, L"CustomProxyOPtion"));
  SetField(L"ProxyAddrEdit", L"127.0.0.1");
  SetField(L"ProxyPortEdit", std::to_wstring(proxy.Port()));
  std::wstring firstTip, finalTip;
  bool closeWasDisabled = false, settingsVisible = false;
  Clock::duration elapsed{};
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + std::chrono::seconds(60);
  std::function<void()> watch = [&] {
    ui::TestProxyDlg* test = nullptr;
    for (toolkit::HWND h : toolkit::WindowRegistry::All()) {
      if (auto* t = dynamic_cast<ui::TestProxyDlg*>(toolkit::WindowRegistry::Lookup(h))) test = t;
    }
    if (test != nullptr && firstTip.empty()) {
      firstTip = Tip(*test);
      closeWasDisabled = !CloseEnabled(*test);
      settingsVisible = dlg->IsWindowVisible();
      TestDriver::Screenshot(*test, TestDriver::ScreenshotDir() + "/ui_testproxy_wait_en.png");
    }
    if (test != nullptr && Tip(*test) != L"ids_test_proxy_please_wait") {
      elapsed = Clock::now() - start;
      finalTip = Tip(*test);
      TestDriver::Screenshot(*test, TestDriver::ScreenshotDir() + "/ui_testproxy_en.png");
      TestDriver::Click(*test, L"closebtn");
      return;
    }
    if (Clock::now() > deadline) {
      if (test) TestDriver::Click(*test, L"closebtn");
      return;
    }
    ::usleep(10000);
    toolkit::PostTask([&] { watch(); });
  };
  toolkit::PostTask([&] { watch(); });
  ASSERT_TRUE(TestDriver::Click(*dlg, L"TestProxyButton"));  // returns when the test dialog closed
  EXPECT_EQ(firstTip, L"ids_test_proxy_please_wait");
  EXPECT_TRUE(closeWasDisabled);
  EXPECT_TRUE(settingsVisible);
  EXPECT_EQ(finalTip, L"ids_test_proxy_success");
  EXPECT_GE(elapsed, std::chrono::milliseconds(2000));
  EXPECT_FALSE(dlg->IsClosed());
  EXPECT_EQ(Setting(L"ProxySetting", L"Type"), L"<missing>");  // nothing of the test is stored
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TestProxyDlgTest, ScreenshotsInChinese) {
  ASSERT_TRUE(ui::LoadLanguage(ui::kLangSimplifiedChinese));
  ConfigStore::Instance().SetLanguage(ui::kLangSimplifiedChinese);
  Open();
  EXPECT_EQ(Text(L"ControlAddrEdit"), L"请输入管理中心的IP地址或域名");
  ASSERT_TRUE(TestDriver::Click(*dlg, L"CustomProxyOPtion"));
  SetField(L"ProxyAddrEdit", L"127.0.0.1");
  SetField(L"ProxyPortEdit", L"3128");
  SetField(L"ProxyPWEdit", L"secret");
  TestDriver::RunUntilIdle(200);
  TestDriver::Screenshot(*dlg, TestDriver::ScreenshotDir() + "/ui_setting_cn.png");
  ui::TestProxyDlg::SetStartDelayForTesting(50);
  EXPECT_EQ(RunDirect(HttpProxy(proxy.Port()), "ui_testproxy_cn.png"), L"ids_test_proxy_success");
  EXPECT_TRUE(uitest::HasHan(toolkit::CResourceManager::GetText(L"ids_test_proxy_success")));
}

}  // namespace
