// The patch filter settings dialog: operating systems, patch types and levels as check boxes
// whose user data ("key:values") names the filter value they stand for, and the release period.
// Reads the settings store when it opens and writes it only on Save. User-interface thread only.
#pragma once

#include <string>

#include "toolkit/Toolkit.h"
#include "ui/DialogBase.h"

namespace ui {

// A date "YYYY-MM-DD" as a SYSTEMTIME (year, month and day, the rest zero); with fewer than three
// pieces, the current UTC date and time.
toolkit::SYSTEMTIME ParseDate(const std::wstring& text);

class LeakSettingDlg : public DialogBase {
 public:
  LeakSettingDlg() = default;

  std::wstring GetSkinFile() override { return L"UILeakSettingDlg.xml"; }
  void InitWindow() override;
  void OnClick(toolkit::TNotifyUI& msg) override;
  const toolkit::NotifyMap& GetMessageMap() const override;

  // Stores the period and the lists; false (after a message box) when the choice is refused.
  bool SaveSettings();

 private:
  void OnSelectChanged(toolkit::TNotifyUI& msg);
  // The n-th check box of the filter container, null past the last one.
  toolkit::CCheckBoxUI* BoxAt(int n);
  void LoadBox(toolkit::CCheckBoxUI* box);
  void UpdateOsBox();
  void SetAllOsBoxes(bool check);
  void EnableDates(bool enable);
  bool SavePeriod();
  bool WriteFailed();

  toolkit::CButtonUI* minButton_ = nullptr;
  toolkit::CButtonUI* closeButton_ = nullptr;
  toolkit::CCheckBoxUI* osBox_ = nullptr;
};

}  // namespace ui
