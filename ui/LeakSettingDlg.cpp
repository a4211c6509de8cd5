// Patch filter settings dialog; see LeakSettingDlg.h.
#include "ui/LeakSettingDlg.h"

#include <ctime>
#include <map>
#include <vector>

#include "foundation/ConfigStore.h"
#include "foundation/Logger.h"
#include "foundation/StringUtil.h"
#include "ui/MsgDlg.h"

namespace ui {
namespace {

constexpr const wchar_t* kOsKey = L"LeakOS";
// The groups in which one box at least must stay checked, in key order.
const std::map<std::wstring, const wchar_t*> kLeakGroupPrompts = {
    {L"LeakLevel", L"ids_select_at_least_one_patch_level"},
    {L"LeakType", L"ids_select_at_least_one_patch_type"}};

// Splits a box's user data "key:values" at its first ':'; false (logged) without one.
bool SplitUserData(const toolkit::CCheckBoxUI* box, std::wstring& key, std::wstring& values) {
  const std::wstring data = box->GetUserData();
  const size_t colon = data.find(L':');
  if (colon == std::wstring::npos) {
    Logger::Write(LogLevel::Error, L"CheckBox:[%s] User Data is error,please check xml", box->GetText());
    return false;
  }
  key = data.substr(0, colon);
  values = data.substr(colon + 1);
  return true;
}

std::wstring KeyOf(const toolkit::CCheckBoxUI* box) {
  const std::wstring data = box->GetUserData();
  const size_t colon = data.find(L':');
  return colon == std::wstring::npos ? std::wstring() : data.substr(0, colon);
}

}  // namespace

toolkit::SYSTEMTIME ParseDate(const std::wstring& text) {
  std::vector<std::wstring> pieces;
  SplitString(text, pieces, L"-");
  toolkit::SYSTEMTIME time{};
  if (pieces.size() >= 3) {
    time.wYear = static_cast<uint16_t>(ParseLeadingInt(pieces[0]));
    time.wMonth = static_cast<uint16_t>(ParseLeadingInt(pieces[1]));
    time.wDay = static_cast<uint16_t>(ParseLeadingInt(pieces[2]));
    return time;
  }
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  time.wYear = static_cast<uint16_t>(utc.tm_year + 1900);
  time.wMonth = static_cast<uint16_t>(utc.tm_mon + 1);
  time.wDayOfWeek = static_cast<uint16_t>(utc.tm_wday);
  time.wDay = static_cast<uint16_t>(utc.tm_mday);
  time.wHour = static_cast<uint16_t>(utc.tm_hour);
  time.wMinute = static_cast<uint16_t>(utc.tm_min);
  time.wSecond = static_cast<uint16_t>(utc.tm_sec);
  return time;
}

const toolkit::NotifyMap& LeakSettingDlg::GetMessageMap() const {
  static const toolkit::NotifyMap map = {
      toolkit::MapNotify(L"click", &LeakSettingDlg::OnClick),
      toolkit::MapNotify(L"selectchanged", &LeakSettingDlg::OnSelectChanged)};
  return map;
}

toolkit::CCheckBoxUI* LeakSettingDlg::BoxAt(int n) {
  toolkit::CControlUI* container = m_pm.FindControl(L"LeskSetting");
  if (container == nullptr) return nullptr;
  return dynamic_cast<toolkit::CCheckBoxUI*>(m_pm.FindSubControlByClass(container, L"CheckBoxUI", n));
}

void LeakSettingDlg::LoadBox(toolkit::CCheckBoxUI* box) {
  box->SetCheck(false);
  std::wstring key, values;
  if (!SplitUserData(box, key, values)) return;
  std::vector<std::wstring> pieces;
  SplitString(values, pieces, L",");
  const ConfigStore& store = ConfigStore::Instance();
  for (const std::wstring& value : pieces) {
    const bool r = store.MatchLeakSetting(key, value);
    box->SetCheck(key == kOsKey ? !r : r);
  }
}

void LeakSettingDlg::InitWindow() {
  minButton_ = FindAs<toolkit::CButtonUI>(L"minbtn");
  closeButton_ = FindAs<toolkit::CButtonUI>(L"closebtn");
  osBox_ = FindAs<toolkit::CCheckBoxUI>(L"OS_CheckBox");
  for (int n = 0; toolkit::CCheckBoxUI* box = BoxAt(n); ++n) LoadBox(box);

  const ConfigStore& store = ConfigStore::Instance();
  const std::pair<const wchar_t*, const std::wstring*> pickers[] = {{L"LeakBeginDate", &store.beginDate},
                                                                    {L"LeakEndDate", &store.endDate}};
  for (const auto& [name, date] : pickers) {
    auto* picker = FindAs<toolkit::CDateTimeUI>(name);
    if (picker == nullptr) continue;
    picker->SetTime(ParseDate(*date));
    // The picker holds a real date; show that one, so what is shown is what a save stores.
    picker->SetText(toolkit::CDateTimeUI::FormatDate(picker->GetTime()));
  }
  auto* all = FindAs<toolkit::COptionUI>(L"LeakAllDate");
  auto* fixed = FindAs<toolkit::COptionUI>(L"LeakFixedDate");
  if (store.leakDate == L"1") {
    if (fixed != nullptr) fixed->Selected(true);
    EnableDates(true);
  } else {
    if (all != nullptr) all->Selected(true);
    EnableDates(false);
  }
  UpdateOsBox();
}

void LeakSettingDlg::EnableDates(bool enable) {
  for (const wchar_t* name : {L"LeakBeginDate", L"LeakEndDate"}) {
    if (auto* picker = m_pm.FindControl(name)) picker->SetEnabled(enable);
  }
}

// "OS_CheckBox" is checked exactly when one operating-system box at least is checked.
void LeakSettingDlg::UpdateOsBox() {
  if (osBox_ == nullptr) return;
  bool any = false;
  for (int n = 1; toolkit::CCheckBoxUI* box = BoxAt(n); ++n) {
    if (KeyOf(box) != kOsKey) break;
    if (box->GetCheck()) {
      any = true;
      break;
    }
  }
  osBox_->SetCheck(any, false);
}

void LeakSettingDlg::SetAllOsBoxes(bool check) {
  for (int n = 1; toolkit::CCheckBoxUI* box = BoxAt(n); ++n) {
    if (KeyOf(box) != kOsKey) break;
    box->SetCheck(check);
  }
}

void LeakSettingDlg::OnSelectChanged(toolkit::TNotifyUI& msg) {
  const std::wstring& name = msg.pSender->GetName();
  auto* option = dynamic_cast<toolkit::COptionUI*>(msg.pSender);
  if (name == L"LeakAllDate") {
    if (option != nullptr && option->IsSelected()) EnableDates(false);
  } else if (name == L"LeakFixedDate") {
    if (option != nullptr && option->IsSelected()) EnableDates(true);
  } else {
    UpdateOsBox();
  }
}

void LeakSettingDlg::OnClick(toolkit::TNotifyUI& msg) {
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"SaveButtton") {
    if (SaveSettings()) Close(1);
  } else if (name == L"CancelButtton") {
    Close(1);
  } else if (name == L"OS_CheckBox" && osBox_ != nullptr) {
    // The click comes before the box changes its own state: the new state is the opposite.
    SetAllOsBoxes(!osBox_->GetCheck());
  }
  DialogBase::OnClick(msg);
}

bool LeakSettingDlg::SavePeriod() {
  ConfigStore& store = ConfigStore::Instance();
  auto* all = FindAs<toolkit::COptionUI>(L"LeakAllDate");
  auto* fixed = FindAs<toolkit::COptionUI>(L"LeakFixedDate");
  if (all != nullptr && all->IsSelected() && !store.SaveLeakDates(L"0", L"", L"")) return WriteFailed();
  if (fixed == nullptr || !fixed->IsSelected()) return true;
  auto* beginPicker = FindAs<toolkit::CDateTimeUI>(L"LeakBeginDate");
  auto* endPicker = FindAs<toolkit::CDateTimeUI>(L"LeakEndDate");
  if (beginPicker == nullptr || endPicker == nullptr) return false;
  // The pickers hold real dates only; their dates are stored, never a malformed text.
  const std::wstring begin = toolkit::CDateTimeUI::FormatDate(beginPicker->GetTime());
  const std::wstring end = toolkit::CDateTimeUI::FormatDate(endPicker->GetTime());
  if (CompareNumberLists(begin, end, L"-", L"-") > 0) {
    ShowMsgDlg(GetHWND(), MsgDlgType::Error, L"ids_setting_error", L"ids_patch_time_period_setting_error");
    return false;
  }
  return store.SaveLeakDates(L"1", begin, end) || WriteFailed();
}

// A write of the settings file failed: said in a box, and the dialog stays open.
bool LeakSettingDlg::WriteFailed() {
  Logger::Write(LogLevel::Error, L"patch filter not saved: the settings file could not be written");
  ShowMsgDlg(GetHWND(), MsgDlgType::Error, L"ids_setting_error", L"ids_settings_not_written");
  return false;
}

bool LeakSettingDlg::SaveSettings() {
  if (!SavePeriod()) return false;
  std::map<std::wstring, std::wstring> lists = {{kOsKey, L""}};
  for (int n = 0; toolkit::CCheckBoxUI* box = BoxAt(n); ++n) {
    std::wstring key, values;
    if (!SplitUserData(box, key, values)) continue;
    if ((key == kOsKey) == box->GetCheck()) continue;  // systems count when unchecked, the rest when checked
    auto entry = lists.find(key);
    if (entry == lists.end()) {
      lists.emplace(key, values);
    } else {
      entry->second += L",";
      entry->second += values;
    }
  }
  for (const auto& [key, prompt] : kLeakGroupPrompts) {
    if (lists.count(key) != 0) continue;
    ShowMsgDlg(GetHWND(), MsgDlgType::Error, L"ids_setting_error", prompt);
    return false;
  }
  ConfigStore& store = ConfigStore::Instance();
  bool written = true;
  for (const auto& [key, text] : lists) {
    if (key == kOsKey) {
      store.leakOSNotSelected = text;
      written = store.WriteValue(L"LeakSetting", L"LeakOSNotSelected", text) && written;
    } else {
      written = store.SetLeakSetting(key, text) && written;
    }
  }
  return written || WriteFailed();
}

}  // namespace ui
