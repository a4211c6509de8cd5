// The language switch on the text table: files by language id, marked controls taking the new
// texts, unmarked ones (the language list) keeping theirs, and unknown languages loading nothing.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/Text.h"
#include "toolkit/TestDriver.h"
#include "ui/Language.h"

namespace {

using uitest::SkinWindow;

class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(uitest::EnsureSkin()); }
  void TearDown() override {
    for (SkinWindow* w : windows) w->Close(0);
    uitest::RunUntil([] { return false; }, 30);
    for (SkinWindow* w : windows) delete w;
  }
  SkinWindow* Open(const wchar_t* skin) {
    auto* w = new SkinWindow(skin);
    windows.push_back(w);
    EXPECT_TRUE(w->Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0));
    return w;
  }
  std::vector<SkinWindow*> windows;
};

TEST_F(LanguageTest, FileNamesByLanguageId) {
  EXPECT_EQ(ui::LanguageFileName(2052), L"orvlineupd_cn.xml");
  EXPECT_EQ(ui::LanguageFileName(1028), L"orvlineupd_tn.xml");
  EXPECT_EQ(ui::LanguageFileName(1033), L"orvlineupd_en.xml");
  for (int other : {0, 1041, 2053, -1}) {
    EXPECT_EQ(ui::LanguageFileName(other), L"");
    EXPECT_FALSE(ui::LoadLanguage(other));
  }
}

TEST_F(LanguageTest, SimplifiedThenEnglishLeavesNoChineseOnMarkedControls) {
  SkinWindow* main = Open(L"UIMainDlg.xml");
  ASSERT_TRUE(ui::SwitchLanguage(ui::kLangSimplifiedChinese, main));
  auto* step = main->Manager().FindControl(L"GetButton");
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->GetText(), L"获取管理中心信息");
  ASSERT_TRUE(ui::SwitchLanguage(ui::kLangEnglish, main));
  int marked = 0;
  for (toolkit::CControlUI* c : uitest::AllControls(main->Manager().GetRoot())) {
    if (!c->IsResourceText()) continue;
    ++marked;
    EXPECT_FALSE(uitest::HasHan(c->GetText())) << c->GetName() << ": " << platform::WideToUtf8(c->GetText());
    EXPECT_FALSE(uitest::HasHan(c->GetToolTip())) << c->GetName();
  }
  EXPECT_GE(marked, 6);
  // The language list keeps every language's own name.
  EXPECT_EQ(main->Manager().FindControl(L"Chinese_c")->GetText(), L"中文(简体)");
  EXPECT_EQ(main->Manager().FindControl(L"Chinese_t")->GetText(), L"中文(繁體)");
  EXPECT_EQ(main->Manager().FindControl(L"English_u")->GetText(), L"English");
}

TEST_F(LanguageTest, WindowsOpenedLaterUseTheCurrentLanguage) {
  ASSERT_TRUE(ui::LoadLanguage(ui::kLangTraditionalChinese));
  EXPECT_EQ(toolkit::CResourceManager::GetTextLanguage(), 1028);
  SkinWindow* settings = Open(L"UISettingDlg.xml");
  EXPECT_EQ(settings->Manager().FindControl(L"ControlPortEdit")->GetText(), L"請輸入服務接入埠");
  ASSERT_TRUE(ui::LoadLanguage(ui::kLangEnglish));
  SkinWindow* work = Open(L"UIWorkDlg.xml");
  EXPECT_EQ(work->Manager().FindControl(L"StatusButton")->GetText(), L"Download");
}

TEST_F(LanguageTest, WithoutALanguageFileMarkedControlsShowTheirIds) {
  toolkit::CResourceManager::Clear();
  SkinWindow* main = Open(L"UIMainDlg.xml");
  EXPECT_EQ(main->Manager().FindControl(L"GetButton")->GetText(), L"ids_get_server_info");
  // The version label is marked too, and shows a version number as it stands.
  auto* version = main->Manager().FindControl(L"VerLabel");
  version->SetText(L"1.0.0.1");
  EXPECT_EQ(version->GetText(), L"1.0.0.1");
  ASSERT_TRUE(ui::LoadLanguage(ui::kLangEnglish));
}

}  // namespace
