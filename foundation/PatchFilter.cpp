// The patch-filter members of ConfigStore: loading with the LeakOS migration and
// the date defaults, the list and period tests, and the setters.
#include <algorithm>
#include <vector>

#include "foundation/ConfigStore.h"
#include "foundation/Format.h"
#include "foundation/StringUtil.h"
#include "platform/Clock.h"
#include "platform/Text.h"

namespace {

// Section of the settings store that every value in this file is read from and written to.
constexpr wchar_t kLeak[] = L"LeakSetting";

// Days since 1970-01-01 of a civil date, and back (H. Hinnant's algorithms).
int64_t DaysFromCivil(int y, int m, int d) {
  // Counts years from March, so the leap day falls at the end of a year. Traced for 1970-01-01: y
  // becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil: it shifts the epoch to a March-based year zero, finds the 400-year
// era, and then finds the year, month and day within it.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Matches only whole comma-separated pieces, so "1" is not found in "10,11".
bool ListHas(std::wstring_view list, std::wstring_view value) {
  std::vector<std::wstring> pieces;
  SplitString(list, pieces, L",");
  return std::find(pieces.begin(), pieces.end(), value) != pieces.end();
}

// An empty value or an empty list matches anything, so an unset filter lets everything through.
bool MatchList(std::wstring_view list, std::wstring_view value) {
  return value.empty() || list.empty() || ListHas(list, value);
}

// LeakOS (chosen systems) → the excluded ones, each followed by ",", ids in text order.
std::wstring MigrateLeakOS(std::wstring_view leakOS) {
  // The ids 0 to 19 are sorted as text: 0, 1, 10 to 19, then 2 to 9. For LeakOS "1,3" the result
  // is "0,10,11,12,13,14,15,16,17,18,19,2,4,5,6,7,8,9,".
  std::vector<std::wstring> ids;
  for (int i = 0; i < 20; ++i) ids.push_back(std::to_wstring(i));
  std::sort(ids.begin(), ids.end());
  std::wstring out;
  for (const auto& osId : ids)
    if (!ListHas(leakOS, osId)) out += osId + L",";
  return out;
}

}  // namespace

void ConfigStore::LoadLeakSettings() {
  const std::wstring leakOS = ReadValue(kLeak, L"LeakOS");
  // Converts a stored LeakOS once. Clearing it means later loads take the else branch and read
  // LeakOSNotSelected.
  if (!leakOS.empty()) {
    leakOSNotSelected = MigrateLeakOS(leakOS);
    WriteValue(kLeak, L"LeakOS", L"");
    WriteValue(kLeak, L"LeakOSNotSelected", leakOSNotSelected);
  } else {
    leakOSNotSelected = ReadValue(kLeak, L"LeakOSNotSelected");
  }
  leakType = ReadValue(kLeak, L"LeakType");
  leakLauge = ReadValue(kLeak, L"LeakLauge");
  leakLevel = ReadValue(kLeak, L"LeakLevel");
  // "0" turns the date filter off (see MatchLeakDate).
  leakDate = ReadValue(kLeak, L"LeakDate", L"0");
  const platform::LocalTime now = platform::GetLocalTime();
  beginDate = ReadValue(kLeak, L"BeginDate");
  if (beginDate.empty()) {
    int y = 0, m = 0, d = 0;
    // Goes back 31 days and then takes the first day of that month. On day 15 of any month this
    // gives day 01 of the month before.
    CivilFromDays(DaysFromCivil(now.year, now.month, now.day) - 31, y, m, d);
    beginDate = FormatW(L"%4d-%02d-01", y, m);
  }
  endDate = ReadValue(kLeak, L"EndDate");
  if (endDate.empty()) endDate = FormatW(L"%4d-%02d-%02d", now.year, now.month, now.day);
}

bool ConfigStore::MatchLeakType(std::wstring_view value) const { return MatchList(leakType, value); }
bool ConfigStore::MatchLeakLauge(std::wstring_view value) const { return MatchList(leakLauge, value); }
bool ConfigStore::MatchLeakLevel(std::wstring_view value) const { return MatchList(leakLevel, value); }

// An empty id counts as not selected.
bool ConfigStore::IsLeakOSNotSelected(std::wstring_view osId) const {
  return osId.empty() || ListHas(leakOSNotSelected, osId);
}

bool ConfigStore::MatchLeakDate(std::wstring_view date) const {
  // When the filter is on, both bounds are inclusive: the date passes when it is at least
  // beginDate and at most endDate.
  if (date.empty() || leakDate == L"0") return true;
  if (CompareNumberLists(date, beginDate, L"-", L"-") < 0) return false;
  return CompareNumberLists(date, endDate, L"-", L"-") <= 0;
}

// Keys are compared without regard to case. Unknown keys always match.
bool ConfigStore::MatchLeakSetting(std::wstring_view key, std::wstring_view value) const {
  if (platform::EqualsNoCase(key, L"LeakOS")) return IsLeakOSNotSelected(value);
  if (platform::EqualsNoCase(key, L"LeakType")) return MatchLeakType(value);
  if (platform::EqualsNoCase(key, L"LeakLauge")) return MatchLeakLauge(value);
  if (platform::EqualsNoCase(key, L"LeakLevel")) return MatchLeakLevel(value);
  if (platform::EqualsNoCase(key, L"LeakDate")) return MatchLeakDate(value);
  return true;
}

std::wstring ConfigStore::GetEndMonth() const {
  std::vector<std::wstring> pieces;
  SplitString(endDate, pieces, L"-");
  // Joins the first two "-" pieces of endDate, for example "2024" and "05" into "202405". It
  // returns "" when there are fewer than two pieces.
  return pieces.size() < 2 ? std::wstring() : pieces[0] + pieces[1];
}

bool ConfigStore::SetLeakSetting(std::wstring_view key, OptText value) {
  std::wstring* field = nullptr;
  const wchar_t* stored = nullptr;
  // The LeakOS key writes the value as given into the excluded list, with no migration.
  if (platform::EqualsNoCase(key, L"LeakOS")) field = &leakOSNotSelected, stored = L"LeakOSNotSelected";
  else if (platform::EqualsNoCase(key, L"LeakType")) field = &leakType, stored = L"LeakType";
  else if (platform::EqualsNoCase(key, L"LeakLauge")) field = &leakLauge, stored = L"LeakLauge";
  else if (platform::EqualsNoCase(key, L"LeakLevel")) field = &leakLevel, stored = L"LeakLevel";
  // An unknown key changes nothing and reports success.
  if (!field) return true;
  *field = value ? std::wstring(*value) : std::wstring();
  return WriteValue(kLeak, stored, value);
}

bool ConfigStore::SaveLeakDates(OptText newLeakDate, OptText newBeginDate, OptText newEndDate) {
  // An absent or empty date flag becomes "0", which turns the filter off.
  leakDate = (newLeakDate && !newLeakDate->empty()) ? std::wstring(*newLeakDate) : L"0";
  if (newBeginDate && !newBeginDate->empty()) beginDate = *newBeginDate;
  if (newEndDate && !newEndDate->empty()) endDate = *newEndDate;
  bool ok = WriteValue(kLeak, L"LeakDate", leakDate);
  // ok is put after each write, so every write is still attempted after one fails.
  ok = WriteValue(kLeak, L"BeginDate", newBeginDate) && ok;
  return WriteValue(kLeak, L"EndDate", newEndDate) && ok;
}
