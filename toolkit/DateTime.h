// CDateTimeUI: shows a date as "%4d-%02d-%02d"; a click opens a month calendar drawn inside the
// window, so only real dates can be picked; its weekday and month names follow the interface
// language. A pick sets the date and the text and sends "datetimechanged". User-interface thread only.
#pragma once

#include <memory>

#include "toolkit/Label.h"

namespace toolkit {

class DateTimePopup;

class CDateTimeUI : public CLabelUI {
 public:
  CDateTimeUI();
  ~CDateTimeUI() override;
  std::wstring GetClass() const override { return L"DateTimeUI"; }
  bool IsFocusable() const override { return IsEnabled(); }

  // Takes a date (clamped to a real one); the text is left as it is.
  void SetTime(const SYSTEMTIME& time);
  const SYSTEMTIME& GetTime() const { return time_; }
  bool IsDropped() const;
  void DropDown();
  void CloseDropDown();
  void SetEnabled(bool enabled) override;
  void DoEvent(ControlEvent& event) override;

  static int DaysInMonth(int year, int month);
  static std::wstring FormatDate(const SYSTEMTIME& time);
  // The calendar's texts in the interface language (the text table's language): weekday 0 =
  // Sunday ("Su" / "日") and the month title ("Dec 2026" / "2026年12月").
  static std::wstring WeekdayName(int day);
  static std::wstring MonthTitle(int year, int month);
  // The month title of the open calendar; empty while it is closed.
  std::wstring GetShownMonthTitle() const;

 protected:
  void PaintStatusImage(cairo_t* cr) override;

 private:
  friend class DateTimePopup;
  void Pick(int year, int month, int day);
  std::unique_ptr<DateTimePopup> popup_;
  SYSTEMTIME time_;
};

}  // namespace toolkit
