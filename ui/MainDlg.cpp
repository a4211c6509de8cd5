// Main window; see MainDlg.h.
#include "ui/MainDlg.h"

#include <thread>

#include "foundation/ConfigStore.h"
#include "foundation/FileVersion.h"
#include "foundation/Logger.h"
#include "foundation/PathUtil.h"
#include "platform/Locale.h"
#include "ui/SelfUpdateFlag.h"
#include "ui/WorkDlgRunner.h"

namespace {

const MainDlg::Language kLanguages[] = {
    {L"中文(简体)", L"orvlineupd_cn.xml", 2052},
    {L"中文(繁體)", L"orvlineupd_tn.xml", 1028},
    {L"English", L"orvlineupd_en.xml", 1033},
};

void LoadLanguageFile(const MainDlg::Language& language) {
  toolkit::CResourceManager::SetTextLanguage(static_cast<toolkit::LANGID>(language.id));
  toolkit::CResourceManager::LoadLanguage(language.file);
}

}  // namespace

const MainDlg::Language* MainDlg::FindLanguageById(int id, int* index) {
  for (int i = 0; i < 3; ++i) {
    if (kLanguages[i].id == id) {
      if (index) *index = i;
      return &kLanguages[i];
    }
  }
  return nullptr;
}

const MainDlg::Language* MainDlg::FindLanguageByText(const std::wstring& text) {
  for (const Language& language : kLanguages) {
    if (text == language.text) return &language;
  }
  return nullptr;
}

void MainDlg::InitWindow() {
  languageCombo_ = dynamic_cast<toolkit::CComboUI*>(m_pm.FindControl(L"LanguageCombo"));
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
  progressBar_ = dynamic_cast<toolkit::CSliderUI*>(m_pm.FindControl(L"ProgressBar"));
  ParseSelfUpdateSwitch();
  if (SelfUpdateFlag.load()) StartDownloadThread();
}

void MainDlg::InitResource() {
  ConfigStore& config = ConfigStore::Instance();
  int lang = config.GetLanguage();
  if (lang == -1) lang = platform::GetUserDefaultUILanguage();
  int index = -1;
  const Language* language = FindLanguageById(lang, &index);
  if (language == nullptr) return;  // a language without texts: nothing chosen, nothing stored
  if (languageCombo_) languageCombo_->SelectItem(index, false, false);
  LoadLanguageFile(*language);
  config.SetLanguage(lang);
}

void MainDlg::Notify(toolkit::TNotifyUI& msg) {
  if (msg.sType == L"itemselect" && msg.pSender && msg.pSender->GetName() == L"LanguageCombo") {
    OnLanguageSelected();
  }
  toolkit::WindowImplBase::Notify(msg);
}

void MainDlg::OnLanguageSelected() {
  if (languageCombo_ == nullptr) return;
  const Language* language = FindLanguageByText(languageCombo_->GetText());
  if (language == nullptr) return;
  LoadLanguageFile(*language);
  toolkit::CResourceManager::ReloadText();
  m_pm.Invalidate();
  ConfigStore::Instance().SetLanguage(language->id);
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
    // The settings dialog is not part of this build yet.
    Logger::Write(LogLevel::Trace, L"settings requested; not available in this build");
  }
  toolkit::WindowImplBase::OnClick(msg);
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
  for (int i = 0; i < 64; ++i) {
    toolkit::CControlUI* button = m_pm.FindSubControlByClass(all, L"ButtonUI", i);
    if (button == nullptr) break;
    button->SetEnabled(enable);
  }
}

void MainDlg::StartDownloadThread() {
  if (downloadStarting_ || workDlgOpen_) return;  // only one Download dialog per press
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
  if (msg == WM_MAINDLG_STAGE && l == 0) OnStage(static_cast<int>(w));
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
  } else if (stage == kStageOpenDownload) {
    if (workDlgOpen_) return;
    OpenWorkDlg(WorkDlgMode::Download);
    downloadStarting_ = false;
    EnableButtons(true);
    ShowStageLook(false);
  }
}
