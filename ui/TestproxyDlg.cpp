// The proxy test dialog; see TestproxyDlg.h.
#include "ui/TestproxyDlg.h"

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "foundation/HttpClient.h"
#include "foundation/Logger.h"

namespace ui {
namespace {

constexpr int kDefaultStartDelayMs = 2000;
std::atomic<int> startDelayMs{kDefaultStartDelayMs};

}  // namespace

void TestProxyDlg::SetStartDelayForTesting(int ms) { startDelayMs.store(ms > 0 ? ms : kDefaultStartDelayMs); }

void TestProxyDlg::InitWindow() {
  tipLabel_ = FindAs<toolkit::CLabelUI>(L"TipLabel");
  if (tipLabel_) tipLabel_->SetText(L"ids_test_proxy_please_wait");
  closeButton_ = FindAs<toolkit::CButtonUI>(L"closebtn");
  if (closeButton_) closeButton_->SetEnabled(false);
  try {
    // The worker gets the window handle and its own copy of the record, nothing else of this
    // dialog: a dialog closed early is simply gone when the result is posted.
    std::thread(&TestProxyDlg::TestProxyThreadProc, GetHWND(), proxy).detach();
  } catch (const std::system_error& e) {
    Logger::WriteA(LogLevel::Error, "proxy test thread not created: %s", e.what());
    toolkit::PostMessage(GetHWND(), WM_PROXY_TEST_RESULT, 0, 0);
  }
}

void TestProxyDlg::TestProxyThreadProc(toolkit::HWND window, ProxySettings proxy) {
  std::this_thread::sleep_for(std::chrono::milliseconds(startDelayMs.load()));
  const bool usable = HttpClient::Instance().TestProxy(&proxy);
  toolkit::PostMessage(window, WM_PROXY_TEST_RESULT, usable ? 1 : 0, 0);
}

toolkit::LRESULT TestProxyDlg::HandleCustomMessage(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM,
                                                   bool& handled) {
  if (msg == WM_PROXY_TEST_RESULT) {
    if (tipLabel_) tipLabel_->SetText(w == 1 ? L"ids_test_proxy_success" : L"ids_test_proxy_failed");
    if (closeButton_) closeButton_->SetEnabled(true);
  }
  handled = false;
  return 0;
}

void TestProxyDlg::OnClick(toolkit::TNotifyUI& msg) { DialogBase::OnClick(msg); }

const toolkit::NotifyMap& TestProxyDlg::GetMessageMap() const {
  static const toolkit::NotifyMap map = {toolkit::MapNotify(L"click", &TestProxyDlg::OnClick)};
  return map;
}

}  // namespace ui
