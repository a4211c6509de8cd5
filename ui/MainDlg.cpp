// Main window; see MainDlg.h.
#include "ui/MainDlg.h"

#include <memory>
#include <system_error>
#include <thread>

#include "foundation/ConfigStore.h"
#include "foundation/FileVersion.h"
#include "foundation/Logger.h"
#include "foundation/PathUtil.h"
#include "platform/Locale.h"
#include "ui/Language.h"
#include "ui/SelfUpdateFlag.h"
#include "ui/SettingDlg.h"
#include "ui/WorkDlgRunner.h"

namespace ui {
namespace {

// The list items in order, with the texts they show (as they stand, never text ids).
struct LanguageEntry {
  const wchar_t* text;
  int id;
};
constexpr LanguageEntry kLanguages[] = {
    {L"中文(简体)", kLangSimplifiedChinese},
    {L"中文(繁體)", kLangTraditionalChinese},
    {L"English", kLangEnglish},
};

}  // namespace

int MainDlg::LanguageIndex(int langId) {
  for (int i = 0; i < 3; ++i) {
    if (kLanguages[i].id == langId) return i;
  }
  return -1;
}

int MainDlg::LanguageOfText(const std::wstring& text) {
  for (const LanguageEntry& entry : kLanguages) {
    if (text == entry.text) return entry.id;
  }
  return -1;
}

void MainDlg::InitWindow() {
  languageCombo_ = FindAs<toolkit::CComboUI>(L"LanguageCombo");
  InitResource();
  toolkit::CControlUI* verLabel = m_pm.FindControl(L"VerLabel");
  toolkit::CControlUI* verText = m_pm.FindControl(L"VerText");
  if (verLabel != nullptr) {
    std::wstring version;
    GetFileVersionString(GetModulePath(), version);
    if (verText) verText->SetText(L"ids_soft_version");
    verLabel->SetText(version);
  }
  logoControl_ = m_pm.FindControl(L"LogoControl");
  progressBar_ = FindAs<toolkit::CSliderUI>(L"ProgressBar");
  ParseSelfUpdateSwitch();
  if (SelfUpdateFlag.load()) StartDownloadThread();
}

// The stored language, else the user's; a language the tool has no texts for falls back to
// English, chosen and stored as on an English system.
void MainDlg::InitResource() {
  ConfigStore& config = ConfigStore::Instance();
  int lang = config.GetLanguage();
  if (lang == -1) lang = platform::GetUserDefaultUILanguage();
  if (LanguageIndex(lang) < 0) {
    Logger::Write(LogLevel::Trace, L"no texts for language %d, English is used", lang);
    lang = kLangEnglish;
  }
  const int index = LanguageIndex(lang);
  if (languageCombo_) languageCombo_->SelectItem(index, false, false);
  LoadLanguage(lang);
  config.SetLanguage(lang);
}

void MainDlg::Notify(toolkit::TNotifyUI& msg) {
  if (msg.sType == L"itemselect" && msg.pSender && msg.pSender->GetName() == L"LanguageCombo") {
    OnLanguageSelected();
  }
  DialogBase::Notify(msg);
}

void MainDlg::OnLanguageSelected() {
  if (languageCombo_ == nullptr) return;
  const int lang = LanguageOfText(languageCombo_->GetText());
  if (lang < 0) return;
  if (SwitchLanguage(lang, this)) ConfigStore::Instance().SetLanguage(lang);
}

void MainDlg::OnClick(toolkit::TNotifyUI& msg) {
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"GetButton") {
    OpenWorkDlg(WorkDlgMode::Sync);
  } else if (name == L"DownButton") {
    StartDownloadThread();
  } else if (name == L"UpdateButtton") {
    OpenWorkDlg(WorkDlgMode::Update);
  } else if (name == L"SettingButton") {
    RunModal(std::make_unique<SettingDlg>(), GetHWND(), kExStyleAppDialog, this);
  }
  DialogBase::OnClick(msg);
}

void MainDlg::OpenWorkDlg(WorkDlgMode mode) {
  if (workDlgOpen_) return;  // one work dialog at a time, however fast the clicks come
  workDlgOpen_ = true;
  RunWorkDlg(*this, mode);
  workDlgOpen_ = false;
}

toolkit::LRESULT MainDlg::OnClose(toolkit::UINT, toolkit::WPARAM, toolkit::LPARAM, bool& handled) {
  toolkit::PostQuitMessage(0);
  handled = false;
  return 0;
}

void MainDlg::EnableButtons(bool enable) {
  toolkit::CControlUI* all = m_pm.FindControl(L"AllLayOut");
  if (all == nullptr) return;
  for (int i = 0;; ++i) {
    toolkit::CControlUI* button = m_pm.FindSubControlByClass(all, L"ButtonUI", i);
    if (button == nullptr) break;
    button->SetEnabled(enable);
  }
}

void MainDlg::StartDownloadThread() {
  if (downloadStarting_ || workDlgOpen_) return;  // one Download dialog per press
  downloadStarting_ = true;
  toolkit::HWND window = GetHWND();
  try {
    std::thread(&MainDlg::DownloadThreadProc, window).detach();
  } catch (const std::system_error& e) {
    Logger::WriteA(LogLevel::Error, "download start thread not created: %s", e.what());
    downloadStarting_ = false;
  }
}

void MainDlg::DownloadThreadProc(toolkit::HWND window) {
  ParseSelfUpdateSwitch();
  if (!SelfUpdateFlag.load()) toolkit::PostMessage(window, WM_MAINDLG_STAGE, kStageNetworkCheck, 0);
  toolkit::PostMessage(window, WM_MAINDLG_STAGE, kStageOpenDownload, 0);
}

toolkit::LRESULT MainDlg::HandleCustomMessage(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM l,
                                              bool& handled) {
  if (msg == WM_MAINDLG_STAGE && (w != kStageOpenDownload || l == 0)) OnStage(static_cast<int>(w));
  handled = false;
  return 0;
}

void MainDlg::ShowStageLook(bool checking) {
  if (logoControl_) logoControl_->SetBkImage(checking ? L"upd_logo.png" : L"logo.png");
  if (progressBar_ == nullptr) return;
  progressBar_->SetText(checking ? L"ids_checking_net_wait" : L"ids_offline_update_step");
  progressBar_->SetValue(checking ? 10 : 100);
}

void MainDlg::OnStage(int stage) {
  if (stage == kStageNetworkCheck) {
    EnableButtons(false);
    ShowStageLook(true);
  } else if (stage == kStageOpenDownload && !workDlgOpen_) {
    OpenWorkDlg(WorkDlgMode::Download);
    downloadStarting_ = false;
    EnableButtons(true);
    ShowStageLook(false);
  }
}

}  // namespace ui
