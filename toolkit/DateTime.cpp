// CDateTimeUI and its month calendar.
#include "toolkit/DateTime.h"

#include <algorithm>
#include <cstdio>

#include "platform/Clock.h"
#include "toolkit/Messages.h"
#include "toolkit/PaintManager.h"
#include "toolkit/Render.h"
#include "toolkit/ResourceManager.h"

namespace toolkit {
namespace {

int DayOfWeek(int y, int m, int d) {  // 0 = Sunday (Sakamoto)
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

constexpr int kCell = 26, kHeader = 28;

// The calendar speaks the language of the interface's texts: Chinese for both Chinese languages,
// English for every other.
bool ChineseTexts() {
  const LANGID lang = CResourceManager::GetTextLanguage();
  return lang == 2052 || lang == 1028;
}

}  // namespace

std::wstring CDateTimeUI::WeekdayName(int day) {
  static const wchar_t* const chinese[] = {L"日", L"一", L"二", L"三", L"四", L"五", L"六"};
  static const wchar_t* const english[] = {L"Su", L"Mo", L"Tu", L"We", L"Th", L"Fr", L"Sa"};
  const int i = std::clamp(day, 0, 6);
  return ChineseTexts() ? chinese[i] : english[i];
}

std::wstring CDateTimeUI::MonthTitle(int year, int month) {
  static const wchar_t* const english[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                           L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
  wchar_t title[32];
  if (ChineseTexts()) std::swprintf(title, 32, L"%04d年%d月", year, month);
  else std::swprintf(title, 32, L"%ls %04d", english[std::clamp(month, 1, 12) - 1], year);
  return title;
}

// The open calendar: a title row with previous/next year and month arrows, weekday names and
// six weeks of days.
class DateTimePopup : public CControlUI {
 public:
  explicit DateTimePopup(CDateTimeUI* owner) : owner_(owner) {}
  std::wstring GetClass() const override { return L"DateTimePopupUI"; }

  void Open() {
    year_ = owner_->time_.wYear;
    month_ = owner_->time_.wMonth;
    const RECT& c = owner_->GetPos();
    int w = kCell * 7 + 2, h = kHeader * 2 + kCell * 6 + 2;
    SIZE client = manager_->GetClientSize();
    int left = std::clamp(c.left, 0, std::max(0, client.cx - w));
    int top = c.bottom + h <= client.cy ? c.bottom : std::max(0, c.top - h);
    SetPos(RECT{left, top, left + w, top + h});
  }

  void DoEvent(ControlEvent& event) override {
    if (event.kind == EventKind::KeyDown && event.wParam == VK_ESCAPE) {
      owner_->CloseDropDown();
      event.handled = true;
    }
    if (event.kind != EventKind::ButtonUp) return;
    int x = event.pt.x - rect_.left - 1, y = event.pt.y - rect_.top - 1;
    if (y < kHeader) {
      int col = x / kCell;
      if (col == 0) Step(-12);
      else if (col == 1) Step(-1);
      else if (col == 5) Step(1);
      else if (col == 6) Step(12);
      return;
    }
    if (y < kHeader * 2) return;
    int row = (y - kHeader * 2) / kCell, col = x / kCell;
    int day = row * 7 + col - DayOfWeek(year_, month_, 1) + 1;
    if (col >= 0 && col < 7 && day >= 1 && day <= CDateTimeUI::DaysInMonth(year_, month_)) {
      CDateTimeUI* owner = owner_;
      int year = year_, month = month_;
      owner->CloseDropDown();
      owner->Pick(year, month, day);
    }
  }

  void DoPaint(cairo_t* cr, const RECT&) override {
    FillRect(cr, rect_, 0xFFFFFFFF);
    FontInfo font = manager_->GetFont(owner_->GetFont());
    RECT title{rect_.left + 1, rect_.top + 1, rect_.right - 1, rect_.top + 1 + kHeader};
    FillRect(cr, title, 0xFF007FFA);
    const wchar_t* arrows[] = {L"«", L"‹", L"", L"", L"", L"›", L"»"};
    for (int i = 0; i < 7; ++i) {
      RECT cell{title.left + i * kCell, title.top, title.left + (i + 1) * kCell, title.bottom};
      DrawText(cr, cell, arrows[i], font, 0xFFFFFFFF, kAlignCenter | kVAlignCenter | kTextSingleLine);
    }
    DrawText(cr, title, CDateTimeUI::MonthTitle(year_, month_), font, 0xFFFFFFFF,
             kAlignCenter | kVAlignCenter | kTextSingleLine);
    for (int i = 0; i < 7; ++i) {
      RECT cell{rect_.left + 1 + i * kCell, title.bottom, rect_.left + 1 + (i + 1) * kCell, title.bottom + kHeader};
      DrawText(cr, cell, CDateTimeUI::WeekdayName(i), font, 0xFF808080, kAlignCenter | kVAlignCenter | kTextSingleLine);
    }
    int first = DayOfWeek(year_, month_, 1), days = CDateTimeUI::DaysInMonth(year_, month_);
    const SYSTEMTIME& t = owner_->time_;
    for (int d = 1; d <= days; ++d) {
      int slot = first + d - 1;
      int left = rect_.left + 1 + (slot % 7) * kCell, top = title.bottom + kHeader + (slot / 7) * kCell;
      RECT cell{left, top, left + kCell, top + kCell};
      bool chosen = t.wYear == year_ && t.wMonth == month_ && t.wDay == d;
      if (chosen) FillRect(cr, RECT{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2}, 0xFFCCE8FF);
      DrawText(cr, cell, std::to_wstring(d), font, 0xFF000000, kAlignCenter | kVAlignCenter | kTextSingleLine);
    }
    DrawBorder(cr, rect_, 1, 0xFFA0A0A0);
  }

 private:
  void Step(int months) {
    int index = year_ * 12 + (month_ - 1) + months;
    year_ = std::clamp(index / 12, 1601, 9999);
    month_ = index % 12 + 1;
    Invalidate();
  }
  CDateTimeUI* owner_;
  int year_ = 2000, month_ = 1;

 public:
  std::wstring Title() const { return CDateTimeUI::MonthTitle(year_, month_); }
};

CDateTimeUI::CDateTimeUI() : popup_(std::make_unique<DateTimePopup>(this)) {
  platform::LocalTime now = platform::GetLocalTime();
  SetTime(SYSTEMTIME{static_cast<uint16_t>(now.year), static_cast<uint16_t>(now.month), 0,
                     static_cast<uint16_t>(now.day)});
  text_ = FormatDate(time_);
  textPadding_ = RECT{4, 0, 20, 0};
}

CDateTimeUI::~CDateTimeUI() { CloseDropDown(); }

int CDateTimeUI::DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

std::wstring CDateTimeUI::FormatDate(const SYSTEMTIME& t) {
  wchar_t buffer[32];
  std::swprintf(buffer, 32, L"%4d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
  return buffer;
}

void CDateTimeUI::SetTime(const SYSTEMTIME& time) {
  time_ = time;
  time_.wYear = static_cast<uint16_t>(std::clamp<int>(time.wYear, 1601, 9999));
  time_.wMonth = static_cast<uint16_t>(std::clamp<int>(time.wMonth, 1, 12));
  time_.wDay = static_cast<uint16_t>(std::clamp<int>(time.wDay, 1, DaysInMonth(time_.wYear, time_.wMonth)));
  time_.wDayOfWeek = static_cast<uint16_t>(DayOfWeek(time_.wYear, time_.wMonth, time_.wDay));
  Invalidate();
}

void CDateTimeUI::Pick(int year, int month, int day) {
  SetTime(SYSTEMTIME{static_cast<uint16_t>(year), static_cast<uint16_t>(month), 0, static_cast<uint16_t>(day)});
  SetText(FormatDate(time_));
  if (manager_) manager_->SendNotify(this, L"datetimechanged");
}

std::wstring CDateTimeUI::GetShownMonthTitle() const { return IsDropped() ? popup_->Title() : std::wstring(); }

bool CDateTimeUI::IsDropped() const { return manager_ && manager_->GetOverlay() == popup_.get(); }

void CDateTimeUI::DropDown() {
  if (!manager_ || !IsEnabled()) return;
  popup_->SetManager(manager_, this);
  popup_->Open();
  manager_->SetOverlay(popup_.get());
}

void CDateTimeUI::CloseDropDown() {
  if (IsDropped()) manager_->SetOverlay(nullptr);
}

void CDateTimeUI::SetEnabled(bool enabled) {
  if (!enabled) CloseDropDown();
  CLabelUI::SetEnabled(enabled);
}

void CDateTimeUI::DoEvent(ControlEvent& event) {
  if (IsEnabled() && event.kind == EventKind::ButtonDown) {
    event.handled = true;
    if (IsDropped()) CloseDropDown();
    else DropDown();
    return;
  }
  CLabelUI::DoEvent(event);
}

void CDateTimeUI::PaintStatusImage(cairo_t* cr) {
  if (borderColor_ == 0) DrawBorder(cr, rect_, 1, IsEnabled() ? 0xFFA0A0A0 : 0xFFCCCCCC);
  DrawDropArrow(cr, rect_);
}

}  // namespace toolkit
