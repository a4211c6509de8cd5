// The patch filter settings dialog on a real window (offscreen) over a settings file in a
// temporary folder: what it shows for stored values, its group rules, and what Save writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "UiTestSupport.h"
#include "PatchDlgFixture.h"
#include "WorkDlgHarness.h"
#include "foundation/ConfigStore.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSettings.h"
#include "toolkit/TestDriver.h"
#include "ui/Language.h"
#include "ui/LeakSettingDlg.h"
#include "ui/SettingDlg.h"

namespace {

using toolkit::TestDriver;
using uitest::SeenBox;

constexpr const wchar_t* kAllOsExcluded = L",11,10,9,8,7,5,4,3,2,1,0,17,18,12,13,14,15,16,6,19";
constexpr int kOsBoxes = 20;  // boxes 1..20 of the filter container

class LeakSettingDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(uitest::EnsureSkin());
    testsupport::UseTemporaryModuleFolder();
    ASSERT_TRUE(ui::LoadLanguage(ui::kLangEnglish));
  }
  void TearDown() override { CloseDialog(); }

  // Loads the store from a fresh file holding `leakSection` (lines of [LeakSetting]) and opens
  // the dialog.
  void Open(const std::string& leakSection) {
    CloseDialog();
    const std::filesystem::path ini = dir.Path() / "Config.ini";
    std::ofstream(ini) << "[LeakSetting]\n" << leakSection;
    Store().Load(dir.Wide("Config.ini"));
    Reopen();
  }
  // Opens the dialog on what the store holds now.
  void Reopen() {
    CloseDialog();
    dlg = std::make_unique<ui::LeakSettingDlg>();
    dlg->Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, ui::kExStyleAppDialog);
    dlg->ShowWindow(true, true);
    TestDriver::RunUntilIdle(300);
  }
  void CloseDialog() {
    if (dlg && toolkit::IsWindow(dlg->GetHWND())) dlg->Close(0);
    TestDriver::RunUntilIdle(200);
    dlg.reset();
  }
  bool Closed() const { return !toolkit::IsWindow(dlg->GetHWND()); }
  static ConfigStore& Store() { return ConfigStore::Instance(); }
  std::wstring File(const wchar_t* key) const { return Store().ReadValue(L"LeakSetting", key, L"<missing>"); }

  toolkit::CCheckBoxUI* Box(int n) {
    toolkit::CPaintManagerUI& pm = dlg->GetPaintManager();
    return dynamic_cast<toolkit::CCheckBoxUI*>(
        pm.FindSubControlByClass(pm.FindControl(L"LeskSetting"), L"CheckBoxUI", n));
  }
  // The check state of every box, as a text of 1 and 0 in container order.
  std::string Checks() {
    std::string out;
    for (int n = 0; toolkit::CCheckBoxUI* box = Box(n); ++n) out += box->GetCheck() ? '1' : '0';
    return out;
  }
  void SetBoxes(int from, int to, bool check) {
    for (int n = from; n <= to; ++n) Box(n)->SetCheck(check);
  }
  void Save() {
    ASSERT_TRUE(TestDriver::Click(*dlg, L"SaveButtton"));
    TestDriver::RunUntilIdle(300);
  }
  void SetPeriod(const wchar_t* begin, const wchar_t* end) {
    auto* fixed = dynamic_cast<toolkit::COptionUI*>(TestDriver::Find(*dlg, L"LeakFixedDate"));
    fixed->Selected(true);
    for (auto [name, date] : {std::pair{L"LeakBeginDate", begin}, std::pair{L"LeakEndDate", end}}) {
      auto* picker = dynamic_cast<toolkit::CDateTimeUI*>(TestDriver::Find(*dlg, name));
      picker->SetTime(ui::ParseDate(date));
      picker->SetText(date);
    }
  }

  testsupport::TempDir dir;
  uitest::BoxRecorder boxes;
  std::unique_ptr<ui::LeakSettingDlg> dlg;
};

// What the dialog shows for stored values (29 boxes: OS master, 20 systems, 4 types, 4 levels).
TEST_F(LeakSettingDlgTest, OpensWithTheStoredFilter) {
  struct Case {
    const char* section;
    const char* checks;
  };
  const Case cases[] = {
      {"LeakOSNotSelected=,11,10\n", "10011111111111111111111111111"},
      // The master box follows the systems, whatever LeakType holds for 0.
      {"LeakType=1\nLeakLevel=0,3\n", "11111111111111111111110001001"},
      {"LeakOSNotSelected=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19\nLeakType=0\n",
       "00000000000000000000000001111"},
  };
  for (const Case& c : cases) {
    Open(c.section);
    EXPECT_EQ(Checks(), c.checks) << c.section;
  }
}

TEST_F(LeakSettingDlgTest, MasterBoxFollowsAndDrivesTheSystems) {
  Open("");
  ASSERT_TRUE(Box(0)->GetCheck());
  SetBoxes(1, kOsBoxes, false);
  EXPECT_FALSE(Box(0)->GetCheck());
  Box(5)->SetCheck(true);
  EXPECT_TRUE(Box(0)->GetCheck());

  SetBoxes(1, kOsBoxes, true);
  ASSERT_TRUE(TestDriver::Click(*dlg, L"OS_CheckBox"));
  TestDriver::RunUntilIdle(200);
  EXPECT_EQ(Checks().substr(0, 21), std::string(21, '0'));
  EXPECT_EQ(Checks().substr(21), std::string(8, '1'));
  ASSERT_TRUE(TestDriver::Click(*dlg, L"OS_CheckBox"));
  TestDriver::RunUntilIdle(200);
  EXPECT_EQ(Checks(), std::string(29, '1'));
}

// Save writes the lists in box order; a reopened dialog shows what was saved.
TEST_F(LeakSettingDlgTest, SaveWritesTheListsAndRoundTrips) {
  Open("");
  Save();
  EXPECT_TRUE(Closed());
  EXPECT_EQ(File(L"LeakOSNotSelected"), L"");
  EXPECT_EQ(File(L"LeakType"), L"0,1,3,2,4");
  EXPECT_EQ(File(L"LeakLevel"), L"0,1,2,3");

  Reopen();
  ASSERT_TRUE(TestDriver::Click(*dlg, L"OS_CheckBox"));  // no system at all
  Box(23)->SetCheck(false);                              // not IE
  Box(26)->SetCheck(false);                              // not important
  Save();
  EXPECT_TRUE(Closed());
  EXPECT_EQ(File(L"LeakOSNotSelected"), kAllOsExcluded);
  EXPECT_EQ(Store().leakOSNotSelected, kAllOsExcluded);
  EXPECT_EQ(File(L"LeakType"), L"1,3,4");
  EXPECT_EQ(File(L"LeakLevel"), L"0,2,3");
  EXPECT_EQ(Store().leakType, L"1,3,4");

  // A fresh load of the file shows the same boxes.
  Store().Load(dir.Wide("Config.ini"));
  Reopen();
  EXPECT_EQ(Checks(), std::string(21, '0') + "1101" + "1011");

  // LeakType 1 alone: the master box opens checked and a save adds 0.
  Open("LeakType=1\n");
  Save();
  EXPECT_EQ(File(L"LeakType"), L"0,1");
}

TEST_F(LeakSettingDlgTest, EmptyGroupsAreRefused) {
  Open("LeakDate=0\n");
  SetBoxes(0, 28, false);
  Save();
  EXPECT_FALSE(Closed());
  ASSERT_EQ(boxes.boxes.size(), 1u);  // the level message only
  EXPECT_EQ(boxes.boxes[0], (SeenBox{1, L"ids_setting_error", L"ids_select_at_least_one_patch_level"}));
  Box(25)->SetCheck(true);
  Save();
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1], (SeenBox{1, L"ids_setting_error", L"ids_select_at_least_one_patch_type"}));
  EXPECT_FALSE(Closed());
  EXPECT_EQ(File(L"LeakType"), L"<missing>");  // the lists were not written
}

// A settings file that cannot be written: for the period and for the lists, the save says so
// in a box and the dialog stays open.
TEST_F(LeakSettingDlgTest, ASaveWhoseWritesFailSaysSoAndStaysOpen) {
  for (bool fixedPeriod : {false, true}) {
    SCOPED_TRACE(fixedPeriod ? "fixed period" : "all dates");
    Open("LeakDate=0\n");
    if (fixedPeriod) SetPeriod(L"2021-12-01", L"2021-12-02");
    Store().Load(uitest::UnwritableSettingsPath(dir));
    boxes.boxes.clear();
    Save();
    EXPECT_EQ(boxes.boxes, (std::vector<SeenBox>{{1, L"ids_setting_error", L"ids_settings_not_written"}}));
    EXPECT_FALSE(Closed());
  }
}

TEST_F(LeakSettingDlgTest, PeriodIsSavedOnlyWhenValid) {
  struct Case {
    const wchar_t* begin;
    const wchar_t* end;
    bool saved;
  };
  const Case cases[] = {{L"2021-12-01", L"2021-12-01", true},
                        {L"2021-12-02", L"2021-12-01", false},
                        {L"2020-02-29", L"2021-01-31", true}};
  for (const Case& c : cases) {
    Open("LeakDate=0\nBeginDate=2020-01-01\nEndDate=2020-01-31\n");
    const size_t before = boxes.boxes.size();
    SetPeriod(c.begin, c.end);
    Save();
    EXPECT_EQ(Closed(), c.saved) << c.begin;
    if (c.saved) {
      EXPECT_EQ(File(L"LeakDate"), L"1");
      EXPECT_EQ(File(L"BeginDate"), c.begin);
      EXPECT_EQ(File(L"EndDate"), c.end);
      EXPECT_EQ(Store().beginDate, c.begin);
    } else {
      ASSERT_EQ(boxes.boxes.size(), before + 1);
      EXPECT_EQ(boxes.boxes.back(), (SeenBox{1, L"ids_setting_error", L"ids_patch_time_period_setting_error"}));
      EXPECT_EQ(File(L"LeakDate"), L"0");
      EXPECT_EQ(File(L"BeginDate"), L"2020-01-01");
    }
  }
}

// Stored dates that are no real dates open as real ones, and a save stores real dates only.
TEST_F(LeakSettingDlgTest, MalformedStoredDatesBecomeRealDates) {
  Open("LeakDate=1\nBeginDate=2021-02-30\nEndDate=2021-13-45\n");
  EXPECT_EQ(TestDriver::Text(*dlg, L"LeakBeginDate"), L"2021-02-28");
  EXPECT_EQ(TestDriver::Text(*dlg, L"LeakEndDate"), L"2021-12-31");
  Save();
  EXPECT_TRUE(Closed());
  EXPECT_EQ(File(L"BeginDate"), L"2021-02-28");
  EXPECT_EQ(File(L"EndDate"), L"2021-12-31");
}

TEST_F(LeakSettingDlgTest, AllDatesOptionAndUnknownLeakDate) {
  // A value other than 0 and 1 opens with "all dates" and the pickers disabled.
  Open("LeakDate=2\nBeginDate=2021-03-01\nEndDate=2021-03-31\n");
  EXPECT_TRUE(dynamic_cast<toolkit::COptionUI*>(TestDriver::Find(*dlg, L"LeakAllDate"))->IsSelected());
  EXPECT_FALSE(TestDriver::Find(*dlg, L"LeakBeginDate")->IsEnabled());
  EXPECT_FALSE(TestDriver::Find(*dlg, L"LeakEndDate")->IsEnabled());
  ASSERT_TRUE(TestDriver::Click(*dlg, L"LeakFixedDate"));
  TestDriver::RunUntilIdle(200);
  EXPECT_TRUE(TestDriver::Find(*dlg, L"LeakBeginDate")->IsEnabled());
  ASSERT_TRUE(TestDriver::Click(*dlg, L"LeakAllDate"));
  TestDriver::RunUntilIdle(200);
  EXPECT_FALSE(TestDriver::Find(*dlg, L"LeakEndDate")->IsEnabled());

  // Saving "all dates" writes 0 and empty dates while the period stays in memory.
  Save();
  EXPECT_TRUE(Closed());
  EXPECT_EQ(File(L"LeakDate"), L"0");
  EXPECT_EQ(File(L"BeginDate"), L"");
  EXPECT_EQ(File(L"EndDate"), L"");
  EXPECT_EQ(Store().beginDate, L"2021-03-01");
  EXPECT_EQ(Store().endDate, L"2021-03-31");
}

// The release period's calendar names the month and the weekdays in the interface language: the
// weekday row drawn in English is not the Chinese one. Screenshots: calendar/UILeakSettingDlg_*.
TEST_F(LeakSettingDlgTest, TheCalendarSpeaksTheInterfaceLanguage) {
  const struct { int lang; const char* tag; const wchar_t* title; const wchar_t* sunday; } cases[] = {
      {ui::kLangEnglish, "en", L"Jan 2021", L"Su"},
      {ui::kLangSimplifiedChinese, "cn", L"2021年1月", L"日"},
      {ui::kLangTraditionalChinese, "tn", L"2021年1月", L"日"}};
  std::map<std::string, std::vector<uint32_t>> weekdayRows;
  const std::filesystem::path shots = std::filesystem::path(TestDriver::ScreenshotDir()) / "calendar";
  std::filesystem::create_directories(shots);
  for (const auto& c : cases) {
    ASSERT_TRUE(ui::LoadLanguage(c.lang));
    Open("LeakDate=1\nBeginDate=2021-01-15\nEndDate=2021-03-31\n");
    ASSERT_TRUE(TestDriver::Click(*dlg, L"LeakBeginDate"));
    auto* picker = dynamic_cast<toolkit::CDateTimeUI*>(TestDriver::Find(*dlg, L"LeakBeginDate"));
    ASSERT_TRUE(picker->IsDropped()) << c.tag;
    EXPECT_EQ(picker->GetShownMonthTitle(), c.title) << c.tag;
    EXPECT_EQ(toolkit::CDateTimeUI::WeekdayName(0), c.sunday) << c.tag;
    EXPECT_EQ(toolkit::CDateTimeUI::WeekdayName(6), std::wstring(c.lang == ui::kLangEnglish ? L"Sa" : L"六"));
    toolkit::CPaintManagerUI& pm = dlg->GetPaintManager();
    ASSERT_TRUE(TestDriver::Screenshot(*dlg, (shots / ("UILeakSettingDlg_" + std::string(c.tag) + ".png")).string()));
    const toolkit::RECT calendar = pm.GetOverlay()->GetPos();
    cairo_surface_t* surface = pm.GetSurface();
    for (int y = calendar.top + 30; y < calendar.top + 56; ++y) {  // the weekday row, below the title
      const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                          y * cairo_image_surface_get_stride(surface));
      weekdayRows[c.tag].insert(weekdayRows[c.tag].end(), row + calendar.left, row + calendar.right);
    }
  }
  EXPECT_NE(weekdayRows["en"], weekdayRows["cn"]);
  EXPECT_NE(weekdayRows["en"], weekdayRows["tn"]);
  ASSERT_TRUE(ui::LoadLanguage(ui::kLangEnglish));
}

TEST_F(LeakSettingDlgTest, CancelAndCloseWriteNothing) {
  for (const wchar_t* button : {L"CancelButtton", L"closebtn"}) {
    Open("LeakType=1\n");
    SetBoxes(0, 28, false);
    ASSERT_TRUE(TestDriver::Click(*dlg, button));
    TestDriver::RunUntilIdle(200);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(File(L"LeakType"), L"1");
    EXPECT_EQ(File(L"LeakOSNotSelected"), L"<missing>");
    EXPECT_TRUE(boxes.boxes.empty());
  }
}

// The settings dialog's patch filter button opens the dialog modally, hiding the settings meanwhile.
TEST_F(LeakSettingDlgTest, SettingsButtonOpensTheDialog) {
  Open("LeakType=1\n");
  CloseDialog();
  ui::SettingDlg settings;
  settings.Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, ui::kExStyleAppDialog);
  settings.ShowWindow(true, true);
  TestDriver::RunUntilIdle(300);
  bool opened = false, settingsHidden = false;
  uitest::WhenOpen<ui::LeakSettingDlg>([](ui::LeakSettingDlg&) { return true; },
                                       [&](ui::LeakSettingDlg& leak) {
                                         opened = true;
                                         settingsHidden = !settings.IsWindowVisible();
                                         TestDriver::Click(leak, L"SaveButtton");
                                       });
  ASSERT_TRUE(TestDriver::Click(settings, L"LeakSettingButton"));
  TestDriver::RunUntilIdle(300);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(settingsHidden);
  EXPECT_TRUE(settings.IsWindowVisible());
  EXPECT_EQ(File(L"LeakType"), L"0,1");
  settings.Close(0);
  TestDriver::RunUntilIdle(200);
}

TEST(LeakSettingParseDate, PiecesOrToday) {
  const toolkit::SYSTEMTIME t = ui::ParseDate(L"2021-3-5");
  EXPECT_EQ(t.wYear, 2021);
  EXPECT_EQ(t.wMonth, 3);
  EXPECT_EQ(t.wDay, 5);
  EXPECT_EQ(t.wHour, 0);
  const toolkit::SYSTEMTIME today = ui::ParseDate(L"2021-03");
  EXPECT_GE(today.wYear, 2024);
}

}  // namespace
