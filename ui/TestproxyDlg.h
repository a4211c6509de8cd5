// The proxy test dialog: tests the custom proxy being edited in the settings dialog (before it
// is saved) on a worker thread two seconds after it opens, and shows whether it is usable.
// User-interface thread, except TestProxyThreadProc, which only posts WM_PROXY_TEST_RESULT.
#pragma once

#include <string>

#include "foundation/ProxySettings.h"
#include "toolkit/Toolkit.h"
#include "ui/DialogBase.h"
#include "ui/WindowMessages.h"

namespace ui {

class TestProxyDlg : public DialogBase {
 public:
  TestProxyDlg() = default;

  // The worker's body: waits, tests `proxy` (its own copy) and posts the result to `window`.
  static void TestProxyThreadProc(toolkit::HWND window, ProxySettings proxy);

  // The wait before the test (2 s). Tests may shorten it; 0 or less restores the default.
  static void SetStartDelayForTesting(int ms);

  // The proxy to test; the opener fills it right after constructing the dialog.
  ProxySettings proxy;

 protected:
  std::wstring GetSkinFile() override { return L"UITestProxyDlg.xml"; }
  void InitWindow() override;
  void OnClick(toolkit::TNotifyUI& msg) override;
  const toolkit::NotifyMap& GetMessageMap() const override;
  toolkit::LRESULT HandleCustomMessage(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM l,
                                       bool& handled) override;

 private:
  toolkit::CLabelUI* tipLabel_ = nullptr;
  toolkit::CButtonUI* closeButton_ = nullptr;
};

}  // namespace ui
