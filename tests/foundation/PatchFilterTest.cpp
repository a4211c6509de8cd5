// Patch filter settings: list and period tests, migration, defaults, setters.
#include "tests/foundation/ConfigFixture.h"

using PatchFilterTest = ConfigFixture;
using testsupport::ReadFile;

TEST_F(PatchFilterTest, ListTests) {
  ConfigStore s = Fresh();
  s.leakType = L"1,3";
  s.leakOSNotSelected = L",11,10";
  struct Case {
    const wchar_t* key;
    const wchar_t* value;
    bool want;
  } cases[] = {
      {L"LeakType", L"3", true},   {L"LeakType", L"0", false},  {L"LeakType", L"", true},
      {L"leaktype", L"0", false},  {L"LEAKTYPE", L"1", true},   {L"LeakType", L"03", false},
      {L"LeakOS", L"11", true},    {L"LeakOS", L"1", false},    {L"LeakOS", L"", true},
      {L"LeakLevel", L"9", true},  {L"LeakLauge", L"1", true},  {L"Unknown", L"x", true},
      {L"", L"x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(s.MatchLeakSetting(c.key, c.value), c.want) << c.key << "=" << c.value;
  s.leakOSNotSelected.clear();
  EXPECT_FALSE(s.IsLeakOSNotSelected(L"11"));
  s.leakType.clear();
  EXPECT_TRUE(s.MatchLeakType(L"4"));
}

TEST_F(PatchFilterTest, PeriodTest) {
  ConfigStore s = Fresh();
  s.leakDate = L"0";
  EXPECT_TRUE(s.MatchLeakDate(L"1999-01-01"));
  s.leakDate = L"1";
  s.beginDate = L"2021-11-01";
  s.endDate = L"2021-12-31";
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"2021-12-31", true}, {L"2021-11-01", true}, {L"2022-01-01", false},
      {L"2021-10-31", false}, {L"", true},          {L"2021-11-5", true},
  };
  for (const auto& [date, want] : cases) EXPECT_EQ(s.MatchLeakSetting(L"LeakDate", date), want) << date;
  s.leakDate = L"";  // anything but "0" applies the period
  EXPECT_FALSE(s.MatchLeakDate(L"2022-01-01"));
  EXPECT_EQ(s.GetEndMonth(), L"202112");
  s.endDate = L"2021";
  EXPECT_EQ(s.GetEndMonth(), L"");
}

TEST_F(PatchFilterTest, DefaultPeriodFollowsTheClock) {
  const struct {
    int y, m, d;
    const wchar_t* begin;
    const wchar_t* end;
  } cases[] = {{2022, 3, 1, L"2022-01-01", L"2022-03-01"},
               {2022, 3, 31, L"2022-02-01", L"2022-03-31"},
               {2022, 1, 15, L"2021-12-01", L"2022-01-15"},
               {2024, 3, 31, L"2024-02-01", L"2024-03-31"}};
  for (const auto& c : cases) {
    platform::SetClockForTesting([c] {
      platform::LocalTime t;
      t.year = c.y, t.month = c.m, t.day = c.d;
      return t;
    });
    ConfigStore s = Fresh();
    EXPECT_EQ(s.beginDate, c.begin);
    EXPECT_EQ(s.endDate, c.end);
  }
  SetIni("[LeakSetting]\nBeginDate=2020-01-01\nEndDate=2020-02-02\nLeakDate=1\n");
  ConfigStore s = Fresh();
  EXPECT_EQ(s.beginDate, L"2020-01-01");
  EXPECT_EQ(s.endDate, L"2020-02-02");
  EXPECT_EQ(s.leakDate, L"1");
}

TEST_F(PatchFilterTest, LeakOSMigration) {
  SetIni("[LeakSetting]\nLeakOS=0,2\n");
  ConfigStore s = Fresh();
  EXPECT_EQ(s.leakOSNotSelected, L"1,10,11,12,13,14,15,16,17,18,19,3,4,5,6,7,8,9,");
  EXPECT_EQ(s.ReadValue(L"LeakSetting", L"LeakOS", L"absent"), L"");
  EXPECT_EQ(ReadFile(iniFile()), "[LeakSetting]\nLeakOS=\nLeakOSNotSelected=1,10,11,12,13,14,15,16,17,18,19,3,4,5,6,7,8,9,\n");
  EXPECT_EQ(Fresh().leakOSNotSelected, s.leakOSNotSelected);
  SetIni("[LeakSetting]\nLeakOS=25,x\n");
  EXPECT_EQ(Fresh().leakOSNotSelected, L"0,1,10,11,12,13,14,15,16,17,18,19,2,3,4,5,6,7,8,9,");
}

TEST_F(PatchFilterTest, SettersWriteThrough) {
  ConfigStore s = Fresh();
  ASSERT_TRUE(s.SetLeakSetting(L"LeakType", L"0,1,3"));
  ASSERT_TRUE(s.SetLeakSetting(L"leakos", L",11,10"));
  ASSERT_TRUE(s.SetLeakSetting(L"LeakLevel", L"1"));
  EXPECT_TRUE(s.SetLeakSetting(L"Other", L"x"));
  EXPECT_EQ(s.leakType, L"0,1,3");
  ConfigStore r = Fresh();
  EXPECT_EQ(r.leakType, L"0,1,3");
  EXPECT_EQ(r.leakOSNotSelected, L",11,10");
  EXPECT_EQ(r.leakLevel, L"1");
  ASSERT_TRUE(r.SetLeakSetting(L"LeakLevel", std::nullopt));
  EXPECT_EQ(r.leakLevel, L"");
  EXPECT_EQ(r.ReadValue(L"LeakSetting", L"LeakLevel", L"absent"), L"absent");
  EXPECT_TRUE(Fresh().MatchLeakLevel(L"3"));

  ASSERT_TRUE(r.SaveLeakDates(L"1", L"2021-11-01", L"2021-12-31"));
  EXPECT_EQ(Fresh().beginDate, L"2021-11-01");
  ASSERT_TRUE(r.SaveLeakDates(L"0", L"", L""));
  EXPECT_EQ(r.leakDate, L"0");
  EXPECT_EQ(r.beginDate, L"2021-11-01");  // kept in memory
  EXPECT_EQ(r.ReadValue(L"LeakSetting", L"BeginDate", L"absent"), L"");
  EXPECT_EQ(Fresh().beginDate, L"2022-02-01");  // computed anew
  ASSERT_TRUE(r.SaveLeakDates(std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(r.ReadValue(L"LeakSetting", L"LeakDate"), L"0");
  EXPECT_EQ(r.ReadValue(L"LeakSetting", L"EndDate", L"absent"), L"absent");
}
