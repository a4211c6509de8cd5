// The main window: the three steps of an offline update, the version, the settings link and the
// language list. Closing it ends the message loop and so the program.
// User-interface thread, except DownloadThreadProc, which only posts messages to the window.
#pragma once

#include <string>

#include "toolkit/Toolkit.h"
#include "ui/DialogBase.h"
#include "ui/WindowMessages.h"
#include "ui/WorkDlgTexts.h"

namespace ui {

enum MainDlgStage : int { kStageNetworkCheck = 1, kStageOpenDownload = 5 };

class MainDlg : public DialogBase {
 public:
  MainDlg() = default;

  void InitResource();
  void EnableButtons(bool enable);
  void StartDownloadThread();
  static void DownloadThreadProc(toolkit::HWND window);

  // The language list: item index of a language id, language id of an item text; -1 for none.
  static int LanguageIndex(int langId);
  static int LanguageOfText(const std::wstring& text);

 protected:
  std::wstring GetSkinFile() override { return L"UIMainDlg.xml"; }
  void InitWindow() override;
  void Notify(toolkit::TNotifyUI& msg) override;
  void OnClick(toolkit::TNotifyUI& msg) override;
  toolkit::LRESULT OnClose(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM l, bool& handled) override;
  toolkit::LRESULT HandleCustomMessage(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM l,
                                       bool& handled) override;

 private:
  void OnLanguageSelected();
  void OnStage(int stage);
  void OpenWorkDlg(WorkDlgMode mode);
  void ShowStageLook(bool checking);

  toolkit::CControlUI* logoControl_ = nullptr;
  toolkit::CSliderUI* progressBar_ = nullptr;
  toolkit::CComboUI* languageCombo_ = nullptr;
  bool workDlgOpen_ = false;       // a work dialog runs (modal)
  bool downloadStarting_ = false;  // DownButton pressed, its Download dialog not yet closed
};

}  // namespace ui
