// The main window on a real window: the language chosen at start (stored, else the user's),
// the switch from the list, the version, the DownButton stages and the one Download dialog per
// press, and screenshots in Chinese and English.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "WorkDlgHarness.h"
#include "foundation/ConfigStore.h"
#include "foundation/FileVersion.h"
#include "platform/Process.h"
#include "tests/support/TempDir.h"
#include "toolkit/TestDriver.h"
#include "ui/MainDlg.h"

namespace {

using toolkit::TestDriver;

class MainDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(uitest::EnsureSkin());
    toolkit::CResourceManager::Clear();
    ConfigStore::Instance().Load(dir.Wide("data/inst/Config.ini"));
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
  }
  void TearDown() override {
    if (main) {
      delete main;
      TestDriver::RunUntilIdle(200);
    }
    ui::WorkDlg::SetTaskStarterForTesting(nullptr);
  }
  void Open() {
    main = new ui::MainDlg();
    main->Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0);
    main->ShowWindow(true, true);
    TestDriver::RunUntilIdle(500);
  }
  int StoredLanguage() { return ConfigStore::Instance().GetLanguage(); }
  toolkit::CComboUI* Combo() {
    return dynamic_cast<toolkit::CComboUI*>(main->GetPaintManager().FindControl(L"LanguageCombo"));
  }
  std::wstring Shown(const std::wstring& name) { return TestDriver::Text(*main, name); }

  testsupport::TempDir dir;
  ui::MainDlg* main = nullptr;
};

TEST_F(MainDlgTest, FirstStartTakesTheUsersLanguageAndStoresIt) {
  setenv("LANG", "en_US.UTF-8", 1);
  Open();
  EXPECT_EQ(Combo()->GetCurSel(), 2);
  EXPECT_EQ(Shown(L"GetButton"), L"Get management center information");
  EXPECT_EQ(StoredLanguage(), 1033);
  TestDriver::Screenshot(*main, TestDriver::ScreenshotDir() + "/ui_main_en.png");
}

TEST_F(MainDlgTest, StoredLanguageWinsOverTheUsers) {
  setenv("LANG", "en_US.UTF-8", 1);
  ConfigStore::Instance().SetLanguage(1028);
  Open();
  EXPECT_EQ(Combo()->GetCurSel(), 1);
  EXPECT_EQ(StoredLanguage(), 1028);
  EXPECT_TRUE(uitest::HasHan(Shown(L"GetButton")));
}

// A first start under a language the tool has no texts for is a first start on an English
// system: English texts, "English" chosen in the list, and the same settings file ([Language]
// Value=1033). A stored id of such a language falls back the same way.
TEST_F(MainDlgTest, ALanguageWithoutTextsFallsBackToEnglish) {
  const struct { const char* locale; int stored; } cases[] = {
      {"en_US.UTF-8", -1}, {"de_DE.UTF-8", -1}, {"ja_JP.UTF-8", -1}, {"en_US.UTF-8", 1041}};
  std::string englishFile;
  for (const auto& c : cases) {
    testsupport::TempDir start;
    const std::filesystem::path ini = start.Path() / "data/inst/Config.ini";
    ConfigStore::Instance().Load(start.Wide("data/inst/Config.ini"));
    if (c.stored != -1) ConfigStore::Instance().SetLanguage(c.stored);
    toolkit::CResourceManager::Clear();
    setenv("LANG", c.locale, 1);
    Open();
    EXPECT_EQ(Combo()->GetCurSel(), 2) << c.locale;
    EXPECT_EQ(Combo()->GetText(), L"English");
    EXPECT_EQ(Shown(L"GetButton"), L"Get management center information") << c.locale;
    EXPECT_EQ(Shown(L"SettingButton"), L"Settings") << c.locale;
    EXPECT_EQ(toolkit::CResourceManager::GetTextLanguage(), 1033);
    EXPECT_EQ(StoredLanguage(), 1033) << c.locale;
    if (englishFile.empty()) {
      englishFile = testsupport::ReadFile(ini);
      EXPECT_NE(englishFile.find("[Language]"), std::string::npos);
      EXPECT_NE(englishFile.find("Value=1033"), std::string::npos);
    } else {
      EXPECT_EQ(testsupport::ReadFile(ini), englishFile) << c.locale;
    }
    if (std::string(c.locale) == "de_DE.UTF-8") {
      TestDriver::Screenshot(*main, TestDriver::ScreenshotDir() + "/ui_main_de_DE.png");
    }
    delete main;
    main = nullptr;
    TestDriver::RunUntilIdle(200);
  }
}

TEST_F(MainDlgTest, ChoosingFromTheListSwitchesEveryTextAndStoresTheChoice) {
  setenv("LANG", "zh_CN.UTF-8", 1);
  Open();
  EXPECT_EQ(Combo()->GetCurSel(), 0);
  const std::wstring chinese = Shown(L"GetButton");
  EXPECT_TRUE(uitest::HasHan(chinese));
  TestDriver::Screenshot(*main, TestDriver::ScreenshotDir() + "/ui_main_zh.png");

  Combo()->SelectItem(2, false, true);
  TestDriver::RunUntilIdle(300);
  EXPECT_EQ(Shown(L"GetButton"), L"Get management center information");
  EXPECT_EQ(Shown(L"DownButton"), L"Download data from the Internet");
  EXPECT_EQ(StoredLanguage(), 1033);

  Combo()->SelectItem(1, false, true);
  TestDriver::RunUntilIdle(300);
  EXPECT_EQ(StoredLanguage(), 1028);
  EXPECT_NE(Shown(L"GetButton"), chinese) << "traditional characters differ";
}

TEST_F(MainDlgTest, ShowsTheBuildVersion) {
  platform::SetModuleFileNameForTesting(L"");
  Open();
  uint32_t ms = 0, ls = 0;
  GetBuildVersion(ms, ls);
  const std::wstring expected = std::to_wstring(ms >> 16) + L"." + std::to_wstring(ms & 0xFFFF) + L"." +
                                std::to_wstring(ls >> 16) + L"." + std::to_wstring(ls & 0xFFFF);
  EXPECT_EQ(main->GetPaintManager().FindControl(L"VerLabel")->GetRawText(), expected);
  EXPECT_EQ(main->GetPaintManager().FindControl(L"VerText")->GetRawText(), L"ids_soft_version");
}

// Enter or Space reach a step button only while it shows the focus mark: not at the start, not
// after a click left the button focused; once Tab has marked it, Enter starts its step. Keys go
// in as SDL key events of the main window.
TEST_F(MainDlgTest, EnterStartsNoStepThroughAnUnmarkedButton) {
  setenv("LANG", "en_US.UTF-8", 1);
  uitest::BoxRecorder boxes;
  std::vector<int> tasks;
  ui::WorkDlg::SetTaskStarterForTesting([&](CLogic& engine, int task) {
    tasks.push_back(task);
    ILogicCallBack* sink = engine.sink;
    toolkit::PostTask([sink] { sink->OnLogicEvent(LogicEvent::SyncFailed, 0); });  // box, forced close
  });
  Open();
  auto press = [this](toolkit::WPARAM key, toolkit::LPARAM mods = 0) {
    EXPECT_TRUE(TestDriver::PressKey(*main, key, mods));
    TestDriver::RunUntilIdle(300);
  };
  press(toolkit::VK_RETURN);
  EXPECT_TRUE(tasks.empty()) << "nothing has the focus at the start";

  ASSERT_TRUE(TestDriver::Click(*main, L"GetButton"));
  uitest::RunUntil([&] { return !tasks.empty() && main->IsWindowVisible(); }, 5000);
  ASSERT_EQ(tasks, std::vector<int>{0});
  toolkit::CPaintManagerUI& pm = main->GetPaintManager();
  toolkit::CControlUI* get = pm.FindControl(L"GetButton");
  EXPECT_EQ(pm.GetFocus(), get) << "the click left the button focused";
  EXPECT_FALSE(pm.IsFocusShown(get));
  press(toolkit::VK_RETURN);
  press(toolkit::VK_SPACE);
  EXPECT_EQ(tasks, std::vector<int>{0}) << "a key started the sync through an unmarked button";

  press(toolkit::VK_TAB);
  press(toolkit::VK_TAB, toolkit::KEYMOD_SHIFT);
  EXPECT_TRUE(pm.IsFocusShown(get));
  press(toolkit::VK_RETURN);
  uitest::RunUntil([&] { return tasks.size() == 2 && main->IsWindowVisible(); }, 5000);
  EXPECT_EQ(tasks, (std::vector<int>{0, 0}));
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

// The first and third step buttons open their work dialog modally over the hidden main window.
TEST_F(MainDlgTest, StepButtonsOpenTheirWorkDialog) {
  uitest::BoxRecorder boxes;
  for (auto [button, task, last] : {std::tuple{L"GetButton", 0, LogicEvent::SyncFailed},
                                    std::tuple{L"UpdateButtton", 4, LogicEvent::PrepareFinished}}) {
    std::vector<int> tasks;
    bool mainHidden = false;
    ui::WorkDlg::SetTaskStarterForTesting([&, last = last](CLogic& engine, int t) {
      tasks.push_back(t);
      ILogicCallBack* sink = engine.sink;
      toolkit::PostTask([&, sink, last] {
        mainHidden = !main->IsWindowVisible();
        sink->OnLogicEvent(last, 0);  // box, forced close
      });
    });
    if (!main) Open();
    TestDriver::Click(*main, button);
    TestDriver::RunUntilIdle(500);
    EXPECT_EQ(tasks, std::vector<int>{task}) << button;
    EXPECT_TRUE(mainHidden) << button;
    EXPECT_TRUE(main->IsWindowVisible()) << button;
  }
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

// DownButton: stage 1 greys the buttons, then one Download dialog opens however fast the
// button is pressed; after it closes everything is back.
TEST_F(MainDlgTest, DownButtonStagesAndOneDialogPerPress) {
  setenv("LANG", "en_US.UTF-8", 1);
  uitest::BoxRecorder boxes;
  int downloadDialogs = 0;
  bool buttonsGreyWhileOpen = false;
  std::wstring progressWhileOpen;
  ui::WorkDlg::SetTaskStarterForTesting([&](CLogic& engine, int task) {
    if (task != 2) return;
    ++downloadDialogs;
    ILogicCallBack* sink = engine.sink;
    toolkit::PostTask([&, sink] {  // runs in the dialog's modal loop
      toolkit::CControlUI* get = main->GetPaintManager().FindControl(L"GetButton");
      buttonsGreyWhileOpen = !get->IsEnabled() && !main->IsWindowVisible();
      progressWhileOpen = main->GetPaintManager().FindControl(L"ProgressBar")->GetRawText();
      sink->OnLogicEvent(LogicEvent::CheckNotSynced, 0);  // box, forced close
    });
  });
  Open();
  TestDriver::Click(*main, L"DownButton");
  TestDriver::Click(*main, L"DownButton");
  TestDriver::Click(*main, L"DownButton");
  uitest::RunUntil([&] { return downloadDialogs > 0 && main->IsWindowVisible(); }, 5000);
  TestDriver::RunFor(300);
  EXPECT_EQ(downloadDialogs, 1);
  EXPECT_TRUE(buttonsGreyWhileOpen);
  EXPECT_EQ(progressWhileOpen, L"ids_checking_net_wait");
  EXPECT_TRUE(main->GetPaintManager().FindControl(L"GetButton")->IsEnabled());
  EXPECT_TRUE(main->GetPaintManager().FindControl(L"closebtn")->IsEnabled());
  auto* bar = dynamic_cast<toolkit::CSliderUI*>(main->GetPaintManager().FindControl(L"ProgressBar"));
  EXPECT_EQ(bar->GetRawText(), L"ids_offline_update_step");
  EXPECT_EQ(bar->GetValue(), 100);
  EXPECT_EQ(main->GetPaintManager().FindControl(L"LogoControl")->GetBkImage(), L"logo.png");
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

}  // namespace
