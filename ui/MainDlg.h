// The main window: the three steps of an offline update, the version, the settings link and the
// language list. Closing it ends the message loop and so the program.
// User-interface thread, except DownloadThreadProc, which only posts messages to the window.
#pragma once

#include <string>

#include "toolkit/Toolkit.h"
#include "ui/WorkDlgTexts.h"

inline constexpr toolkit::UINT WM_MAINDLG_STAGE = toolkit::WM_USER + 101;

enum MainDlgStage : int { kStageNetworkCheck = 1, kStageOpenDownload = 5 };

class MainDlg : public toolkit::WindowImplBase {
 public:
  MainDlg() = default;

  void InitResource();
  void EnableButtons(bool enable);
  void StartDownloadThread();
  static void DownloadThreadProc(toolkit::HWND window);

  // Language list entries: text shown, language file, language id.
  struct Language {
    const wchar_t* text;
    const wchar_t* file;
    int id;
  };
  static const Language* FindLanguageById(int id, int* index);
  static const Language* FindLanguageByText(const std::wstring& text);

 protected:
  std::wstring GetSkinFile() override { return L"UIMainDlg.xml"; }
  std::wstring GetWindowClassName() const override { return kWindowTitle; }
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
