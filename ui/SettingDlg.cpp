// Settings dialog: opening, placeholders, proxy options and buttons; see SettingDlg.h.
// Saving is in SettingDlgSave.cpp, the asset query in SettingDlgQuery.cpp.
#include "ui/SettingDlg.h"

#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "foundation/ConfigStore.h"
#include "foundation/HttpClient.h"
#include "foundation/Logger.h"
#include "platform/Text.h"
#include "ui/LeakSettingDlg.h"
#include "ui/MsgDlg.h"
#include "ui/SettingDlgTexts.h"
#include "ui/TestproxyDlg.h"

namespace ui {
namespace {

// The custom-proxy group, enabled only while the custom proxy is chosen.
constexpr const wchar_t* kCustomGroup[] = {L"HTTPProxyOption", L"SOCKSProxyOption", L"ProxyAddrEdit",
                                           L"ProxyPortEdit",   L"ProxyUserEdit",    L"ProxyPWEdit",
                                           L"ProxyDomainEdit", L"TestProxyButton"};
constexpr const wchar_t* kKindImageDisabled = L"file='option_image.png' source='42,0,56,14' dest='0,0,14,14'";
constexpr const wchar_t* kKindImageEnabled = L"file='option_image.png' source='14,0,28,14' dest='0,0,14,14'";

}  // namespace

void CopyProxySettings(ProxySettings& destination, const ProxySettings& source) {
  destination.Type = source.Type;
  destination.Port = source.Port;
  std::memcpy(destination.Server, source.Server, sizeof destination.Server);
  std::memcpy(destination.User, source.User, sizeof destination.User);
  std::memcpy(destination.Pwd, source.Pwd, sizeof destination.Pwd);
  std::memcpy(destination.Domain, source.Domain, sizeof destination.Domain);
  destination.Server[254] = destination.User[254] = destination.Pwd[254] = destination.Domain[254] = '\0';
}

bool SettingDlg::IsValidPort(const std::wstring& text) {
  if (text.empty()) return false;
  long value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    if (value < 0x10000) value = value * 10 + (c - L'0');  // stays small however long the text
  }
  return value < 0x10000;
}

void SettingDlg::GetPlaceholderTexts(std::wstring& addr, std::wstring& port) {
  PlaceholderTextsFor(ConfigStore::Instance().GetLanguage(), addr, port);
}

bool SettingDlg::IsPlaceholder(const std::wstring& text) const {
  std::wstring addr, port;
  GetPlaceholderTexts(addr, port);
  if ((!addr.empty() && text == addr) || (!port.empty() && text == port)) return true;
  // Without a known language the fields show the ids themselves (or the table's text): those
  // are placeholders too, never an address to store.
  for (const wchar_t* textId : {kAddrPlaceholderId, kPortPlaceholderId}) {
    if (text == textId || text == toolkit::CResourceManager::GetText(textId)) return true;
  }
  return false;
}

toolkit::CEditUI* SettingDlg::Edit(const wchar_t* name) { return FindAs<toolkit::CEditUI>(name); }
toolkit::COptionUI* SettingDlg::Option(const wchar_t* name) { return FindAs<toolkit::COptionUI>(name); }

void SettingDlg::InitWindow() {
  ConfigStore& config = ConfigStore::Instance();
  const std::wstring addr = config.addr;
  const std::wstring port = config.port;
  const int64_t maxSize = config.GetMaxDataSize();
  assetsCombo_ = FindAs<toolkit::CComboUI>(L"AssetsCombo");
  saveButton_ = FindAs<toolkit::CButtonUI>(L"SaveButton");
  cancelButton_ = FindAs<toolkit::CButtonUI>(L"CancelButton");
  closeButton_ = FindAs<toolkit::CButtonUI>(L"closebtn");
  searchButton_ = FindAs<toolkit::CButtonUI>(L"SearchButton");

  if (auto* edit = Edit(L"ControlAddrEdit")) {
    addr.empty() ? ShowPlaceholder(*edit, kAddrPlaceholderId) : ShowValue(*edit, addr);
  }
  if (auto* edit = Edit(L"ControlPortEdit")) {
    port.empty() ? ShowPlaceholder(*edit, kPortPlaceholderId) : ShowValue(*edit, port);
  }
  if (auto* size = Edit(L"ExperienceDate")) {
    if (maxSize == 0) {
      config.SetMaxDataSize(L"1024");
    } else {
      size->SetText(std::to_wstring(maxSize));
    }
    size->SetTextColor(kValueColor);
  }
  if (searchButton_) searchButton_->SetEnabled(!addr.empty() && !port.empty());
  if (assetsCombo_) {
    assetsCombo_->SetEnabled(false);
    assetsCombo_->SetBkColor(kComboIdleColor);
    if (!config.oid.empty() && !config.id.empty()) {
      AddAsset(config.oid, config.id);
      assetsCombo_->SelectItem(1, false);
      assetsCombo_->SetEnabled(true);
    }
  }
  if (auto* pw = Edit(L"ProxyPWEdit")) pw->SetPasswordMode(true);  // never shown in clear
  InitProxy();
}

void SettingDlg::InitProxy() {
  const ProxySettings& proxy = ConfigStore::Instance().proxy;
  if (proxy.Type == static_cast<int32_t>(ProxyType::System)) {
    if (auto* o = Option(L"IEProxyOPtion")) o->Selected(true);
    return;
  }
  if (proxy.Type != static_cast<int32_t>(ProxyType::Http) && proxy.Type != static_cast<int32_t>(ProxyType::Socks5)) {
    if (auto* o = Option(L"NoProxyOPtion")) o->Selected(true);
    SetCustomGroupEnabled(false, kKindImageDisabled);
    return;
  }
  if (auto* o = Option(L"CustomProxyOPtion")) o->Selected(true);
  auto fill = [this](const wchar_t* name, const char* utf8) {
    if (auto* edit = Edit(name)) edit->SetText(platform::Utf8ToWide(std::string(utf8, strnlen(utf8, 254))));
  };
  fill(L"ProxyAddrEdit", proxy.Server);
  if (auto* edit = Edit(L"ProxyPortEdit")) edit->SetText(proxy.Port == -1 ? L"" : std::to_wstring(proxy.Port));
  fill(L"ProxyUserEdit", proxy.User);
  fill(L"ProxyPWEdit", proxy.Pwd);
  fill(L"ProxyDomainEdit", proxy.Domain);
  const bool http = proxy.Type == static_cast<int32_t>(ProxyType::Http);
  if (auto* o = Option(http ? L"HTTPProxyOption" : L"SOCKSProxyOption")) o->Selected(true);
}

const toolkit::NotifyMap& SettingDlg::GetMessageMap() const {
  static const toolkit::NotifyMap map = {
      toolkit::MapNotify(L"click", &SettingDlg::OnClick),
      toolkit::MapNotify(L"selectchanged", &SettingDlg::OnSelectChanged),
      toolkit::MapNotify(L"setfocus", &SettingDlg::OnSetFocus),
      toolkit::MapNotify(L"killfocus", &SettingDlg::OnKillFocus),
      toolkit::MapNotify(L"textchanged", &SettingDlg::OnTextChanged)};
  return map;
}

void SettingDlg::OnSetFocus(toolkit::TNotifyUI& msg) {
  const std::wstring name = msg.pSender ? msg.pSender->GetName() : std::wstring();
  if (name != L"ControlAddrEdit" && name != L"ControlPortEdit") return;
  auto* edit = dynamic_cast<toolkit::CEditUI*>(msg.pSender);
  if (edit == nullptr) return;
  edit->SetTextColor(kValueColor);
  if (IsPlaceholder(edit->GetText())) ShowValue(*edit, L"");
}

void SettingDlg::OnKillFocus(toolkit::TNotifyUI& msg) {
  const std::wstring name = msg.pSender ? msg.pSender->GetName() : std::wstring();
  auto* edit = dynamic_cast<toolkit::CEditUI*>(msg.pSender);
  if (edit == nullptr) return;
  const std::wstring text = edit->GetText();
  if (name == L"ControlAddrEdit") {
    if (text.empty()) ShowPlaceholder(*edit, kAddrPlaceholderId);
  } else if (name == L"ControlPortEdit") {
    if (text.empty()) {
      ShowPlaceholder(*edit, kPortPlaceholderId);
    } else if (!IsPlaceholder(text) && !IsValidPort(text)) {
      ShowError(L"ids_please_set_valid_port");
      ShowPlaceholder(*edit, kPortPlaceholderId);
    }
  } else if (name == L"ProxyPortEdit") {
    if (!IsValidPort(text)) {
      ShowError(L"ids_please_set_valid_port");
      edit->SetText(L"");
    }
  }
}

void SettingDlg::OnSelectChanged(toolkit::TNotifyUI& msg) {
  const std::wstring name = msg.pSender ? msg.pSender->GetName() : std::wstring();
  if (name == L"NoProxyOPtion" || name == L"IEProxyOPtion") {
    SetCustomGroupEnabled(false, kKindImageDisabled);
  } else if (name == L"CustomProxyOPtion") {
    SetCustomGroupEnabled(true, kKindImageEnabled);
    auto* http = Option(L"HTTPProxyOption");
    auto* socks = Option(L"SOCKSProxyOption");
    if (http && socks && !http->IsSelected() && !socks->IsSelected()) http->Selected(true);
  }
}

void SettingDlg::SetCustomGroupEnabled(bool enabled, const wchar_t* kindImage) {
  for (const wchar_t* name : kCustomGroup) {
    if (toolkit::CControlUI* control = m_pm.FindControl(name)) control->SetEnabled(enabled);
  }
  for (const wchar_t* name : {L"HTTPProxyOption", L"SOCKSProxyOption"}) {
    if (auto* o = Option(name)) o->SetSelectedImage(kindImage);
  }
}

void SettingDlg::OnTextChanged(toolkit::TNotifyUI& msg) {
  const std::wstring name = msg.pSender ? msg.pSender->GetName() : std::wstring();
  if (name != L"ControlAddrEdit" && name != L"ControlPortEdit") return;
  ClearAssets();  // assets found for another address do not survive its change
  UpdateSearchButton();
}

void SettingDlg::UpdateSearchButton() {
  if (searchButton_ == nullptr) return;
  if (querying_ || probing_) {
    searchButton_->SetEnabled(false);
    return;
  }
  auto usable = [this](const wchar_t* name) {
    toolkit::CEditUI* edit = Edit(name);
    return edit != nullptr && !edit->GetText().empty() && !IsPlaceholder(edit->GetText());
  };
  searchButton_->SetEnabled(usable(L"ControlAddrEdit") && usable(L"ControlPortEdit"));
}

void SettingDlg::ShowError(const wchar_t* detailId) {
  ShowMsgDlg(GetHWND(), MsgDlgType::Error, L"ids_setting_error", detailId);
}

void SettingDlg::OnClick(toolkit::TNotifyUI& msg) {
  const std::wstring name = msg.pSender ? msg.pSender->GetName() : std::wstring();
  const bool working = querying_ || probing_;
  if (name == L"CancelButton") {
    StopWorker();
    Close(1);
    return;
  }
  if (working && name != L"closebtn") {
    // While a worker runs only Cancel and close act; the rest waits for it.
  } else if (name == L"SaveButton") {
    if (SaveSettings()) {
      StartInterfaceProbe();
      return;
    }
  } else if (name == L"TestProxyButton") {
    OpenTestProxy();
  } else if (name == L"LeakSettingButton") {
    RunModal(std::make_unique<LeakSettingDlg>(), GetHWND(), kExStyleAppDialog, this);
  } else if (name == L"SearchButton") {
    StartAssetQuery();
  }
  DialogBase::OnClick(msg);
}

void SettingDlg::OpenTestProxy() {
  ProxySettings proxy;
  if (!ReadProxySettings(proxy)) return;
  auto dialog = std::make_unique<TestProxyDlg>();
  CopyProxySettings(dialog->proxy, proxy);
  RunModal(std::move(dialog), GetHWND(), kExStyleChildDialog);  // this dialog stays visible
}

toolkit::LRESULT SettingDlg::OnClose(toolkit::UINT, toolkit::WPARAM, toolkit::LPARAM, bool& handled) {
  // The workers reach the dialog only through its window id: told to stop, they let it go.
  StopWorker();
  handled = false;
  return 0;
}

toolkit::LRESULT SettingDlg::HandleCustomMessage(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM,
                                                 bool& handled) {
  if (msg == WM_ASSET_QUERY_DONE && w == WM_ASSET_QUERY_DONE && querying_) {
    querying_ = false;
    SetWorking(nullptr);
  } else if (msg == WM_INTERFACE_PROBE_DONE && probing_) {
    OnProbeDone(w);
  }
  handled = false;
  return 0;
}

void SettingDlg::SetWorking(const wchar_t* tipId) {
  if (auto* tip = m_pm.FindControl(kQueryTipLabel)) tip->SetText(tipId != nullptr ? tipId : kIdleTipId);
  if (saveButton_) saveButton_->SetEnabled(tipId == nullptr);
  if (tipId != nullptr) {
    if (searchButton_) searchButton_->SetEnabled(false);
  } else if (searchButton_) {
    searchButton_->SetEnabled(true);  // after a query, whatever the fields hold
    if (probing_) searchButton_->SetEnabled(false);
  }
}

void SettingDlg::StopWorker() {
  if (!querying_ && !probing_) return;
  Logger::Write(LogLevel::Warning, L"settings dialog closed while %s ran: the worker is told to stop",
                querying_ ? L"the asset query" : L"the interface probe");
  if (stop_) stop_->store(true);
  querying_ = probing_ = false;
}

void SettingDlg::StartAssetQuery() {
  if (querying_ || probing_) return;
  const toolkit::CEditUI* addr = Edit(L"ControlAddrEdit");
  const toolkit::CEditUI* port = Edit(L"ControlPortEdit");
  if (addr == nullptr || port == nullptr) return;
  // The fields as they are at the click, saved or not.
  std::string addrText = platform::WideToAnsi(addr->GetText());
  std::string portText = platform::WideToAnsi(port->GetText());
  stop_ = std::make_shared<std::atomic<bool>>(false);
  querying_ = true;
  SetWorking(kQueryingTipId);
  try {
    std::thread(&SettingDlg::QueryAssetsThreadProc, GetHWND(), stop_, std::move(addrText), std::move(portText))
        .detach();
  } catch (const std::system_error& e) {
    Logger::WriteA(LogLevel::Error, "asset query thread not created: %s", e.what());
    querying_ = false;
    SetWorking(nullptr);
  }
}

// The probe's requests may stall for minutes against a silent center: they run on a worker,
// the tip line says so, and Cancel or close leave without waiting (nothing more is written).
void SettingDlg::StartInterfaceProbe() {
  const std::string center = platform::WideToUtf8(ConfigStore::Instance().GetCenterAddress());
  stop_ = std::make_shared<std::atomic<bool>>(false);
  probing_ = true;
  SetWorking(kProbingTipId);
  try {
    std::thread([window = GetHWND(), stop = stop_, center] {
      const HttpClient::CancelScope cancel(stop.get());  // a close ends the running request
      const std::wstring version = ProbeInterfaceVersion(center, *stop);
      if (version.empty()) return;  // stopped: the dialog is gone or going
      toolkit::PostMessage(window, WM_INTERFACE_PROBE_DONE, version == L"V3" ? 3 : 2, 0);
    }).detach();
  } catch (const std::system_error& e) {
    Logger::WriteA(LogLevel::Error, "interface probe thread not created: %s", e.what());
    OnProbeDone(ProbeInterfaceVersion(center, *stop_) == L"V3" ? 3 : 2);
  }
}

void SettingDlg::OnProbeDone(toolkit::WPARAM version) {
  probing_ = false;
  SetWorking(nullptr);
  if (!ConfigStore::Instance().SetInterfaceVer(version == 3 ? L"V3" : L"V2")) {
    WriteFailed();
    return;
  }
  Close(1);
}

}  // namespace ui
