// Screenshots of the three patch dialogs in Simplified Chinese and English, with sample patches,
// saved under the screenshot folder's "patchdlg" folder for people to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include "PatchDlgFixture.h"
#include "tests/support/TestSettings.h"
#include "toolkit/TestDriver.h"
#include "ui/Language.h"
#include "ui/LeakSettingDlg.h"
#include "ui/PathSelectedDlg.h"

namespace {

using toolkit::TestDriver;

void Shoot(toolkit::WindowImplBase& window, const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(TestDriver::ScreenshotDir()) / "patchdlg";
  std::filesystem::create_directories(dir);
  TestDriver::RunUntilIdle(300);
  const std::string path = (dir / (name + ".png")).string();
  EXPECT_TRUE(TestDriver::Screenshot(window, path)) << path;
  EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
}

class PatchDlgScreenshots : public uitest::PatchDlgFixture {};

TEST_F(PatchDlgScreenshots, ThreeDialogsInChineseAndEnglish) {
  testsupport::UseTemporaryModuleFolder();
  MakePatches({{"KB5008212", true, 1}, {"KB5007186", false, 1}, {"KB5006670", true, 1}, {"KB890830", true, 1}});
  for (auto& entry : harness->Engine().patchList) {
    entry.second.name = L"2021-12 累积更新 " + std::wstring(entry.first.begin(), entry.first.end());
    entry.second.description = L"Security update for Windows 10 Version 21H1 for x64-based Systems";
  }
  const std::pair<int, const char*> languages[] = {{ui::kLangSimplifiedChinese, "cn"}, {ui::kLangEnglish, "en"}};
  for (const auto& [lang, tag] : languages) {
    ASSERT_TRUE(ui::LoadLanguage(lang));
    OpenFilter();
    Shoot(*filter, std::string("PatchFilterDlg_") + tag);

    ui::PatchSlectedDlg selected(&filter->Rows());
    selected.Create(filter->GetHWND(), ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, ui::kExStyleAppDialog);
    selected.ShowWindow(true, true);
    Shoot(selected, std::string("PatchSlectedDlg_") + tag);
    selected.Close(0);
    TestDriver::RunUntilIdle(200);
    filter->Close(0);
    TestDriver::RunUntilIdle(200);
    filter.reset();

    ui::LeakSettingDlg leak;
    leak.Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, ui::kExStyleAppDialog);
    leak.ShowWindow(true, true);
    Shoot(leak, std::string("LeakSettingDlg_") + tag);
    leak.Close(0);
    TestDriver::RunUntilIdle(200);
  }
}

}  // namespace
