// The modal opening shared by the dialogs: the opener hidden only when asked and shown again,
// the close code handed back, and a clean failure for a window that cannot be built.
#include <gtest/gtest.h>

#include <memory>

#include "UiTestSupport.h"
#include "toolkit/TestDriver.h"
#include "ui/Language.h"

namespace {

// A dialog that, once its modal loop runs, records whether the opener is visible and closes.
class ProbeDialog : public uitest::SkinWindow {
 public:
  ProbeDialog(toolkit::CWindowWnd* opener, bool* openerVisible)
      : SkinWindow(L"UITestProxyDlg.xml"), opener(opener), openerVisible(openerVisible) {}
  void InitWindow() override {
    toolkit::PostTask([this] {
      *openerVisible = opener->IsWindowVisible();
      Close(7);
    });
  }

 private:
  toolkit::CWindowWnd* opener;
  bool* openerVisible;
};

TEST(DialogBase, RunModalHidesTheOpenerOnlyWhenAskedAndReturnsTheCloseCode) {
  ASSERT_TRUE(uitest::EnsureSkin());
  ASSERT_TRUE(ui::LoadLanguage(ui::kLangEnglish));
  uitest::SkinWindow opener(L"UIMainDlg.xml");
  ASSERT_TRUE(opener.Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0));
  opener.ShowWindow(true, true);
  for (bool hide : {true, false}) {
    bool visibleMeanwhile = !hide;
    auto dialog = std::make_unique<ProbeDialog>(&opener, &visibleMeanwhile);
    EXPECT_EQ(ui::RunModal(std::move(dialog), opener.GetHWND(), ui::kExStyleAppDialog, hide ? &opener : nullptr), 7u);
    EXPECT_EQ(visibleMeanwhile, !hide);
    EXPECT_TRUE(opener.IsWindowVisible());
  }
  opener.Close(0);
  uitest::RunUntil([] { return false; }, 30);
}

TEST(DialogBase, RunModalOfAMissingSkinReturnsZeroAtOnce) {
  ASSERT_TRUE(uitest::EnsureSkin());
  EXPECT_EQ(ui::RunModal(std::make_unique<uitest::SkinWindow>(L"NoSuchDlg.xml"), nullptr, 0), 0u);
  EXPECT_EQ(ui::RunModal(nullptr, nullptr, 0), 0u);
}

}  // namespace
