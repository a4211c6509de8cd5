// Settings dialog: reading the proxy controls, validating and storing the settings, and the
// packet interface probe after a save. User-interface thread only.
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundation/ConfigStore.h"
#include "foundation/HttpClient.h"
#include "foundation/Logger.h"
#include "foundation/PathCheck.h"
#include "platform/Text.h"
#include "ui/MsgDlg.h"
#include "ui/SettingDlg.h"
#include "ui/SettingDlgTexts.h"

namespace ui {
namespace {

constexpr int kVersionAttempts = 3;

bool IsSelected(toolkit::COptionUI* option) { return option != nullptr && option->IsSelected(); }

// The size limit as typed: ends in a digit, reads (as atof reads it) as a whole number of MiB
// from 100 to 102400.
bool IsValidMaxSize(const std::string& text) {
  if (text.empty() || text.back() < '0' || text.back() > '9') return false;
  const double value = std::atof(text.c_str());
  return value >= 100 && value <= 102400 && value > 0 && std::floor(value) == value;
}

}  // namespace

bool SettingDlg::ReadProxySettings(ProxySettings& proxy) {
  if (IsSelected(Option(L"NoProxyOPtion"))) {
    proxy.Type = static_cast<int32_t>(ProxyType::None);
    return true;
  }
  if (IsSelected(Option(L"IEProxyOPtion"))) {
    proxy.Type = static_cast<int32_t>(ProxyType::System);
    return true;
  }
  auto text = [this](const wchar_t* name) {
    toolkit::CEditUI* edit = Edit(name);
    return edit ? platform::WideToUtf8(edit->GetText()) : std::string();
  };
  const std::string server = text(L"ProxyAddrEdit");
  if (server.empty()) {
    ShowError(L"ids_proxy_server_no_null");
    return false;
  }
  const toolkit::CEditUI* portEdit = Edit(L"ProxyPortEdit");
  const std::wstring port = portEdit ? portEdit->GetText() : std::wstring();
  if (!IsValidPort(port)) {
    ShowError(L"ids_proxy_port_error");
    return false;
  }
  // A text longer than its field is refused rather than cut: a shortened server or password
  // would silently point at something else.
  const std::string user = text(L"ProxyUserEdit"), pwd = text(L"ProxyPWEdit"), domain = text(L"ProxyDomainEdit");
  if (!SetProxyText(proxy.Server, server) || !SetProxyText(proxy.User, user) || !SetProxyText(proxy.Pwd, pwd) ||
      !SetProxyText(proxy.Domain, domain)) {
    Logger::WriteA(LogLevel::Error, "proxy settings refused: a text is longer than 254 bytes (server %d, user %d, "
                   "password %d, domain %d bytes)", server.size(), user.size(), pwd.size(), domain.size());
    ShowError(server.size() > 254 ? L"ids_proxy_server_no_null" : L"");
    return false;
  }
  proxy.Port = static_cast<int32_t>(std::wcstol(port.c_str(), nullptr, 10));
  proxy.Type = static_cast<int32_t>(IsSelected(Option(L"HTTPProxyOption")) ? ProxyType::Http : ProxyType::Socks5);
  return true;
}

bool SettingDlg::SaveCenterFields() {
  toolkit::CEditUI* addr = Edit(L"ControlAddrEdit");
  toolkit::CEditUI* port = Edit(L"ControlPortEdit");
  const std::wstring addrText = addr ? addr->GetText() : std::wstring();
  const std::wstring portText = port ? port->GetText() : std::wstring();
  if (addrText.empty() || IsPlaceholder(addrText)) {
    ShowError(L"ids_server_ip_cannot_null");
    return false;
  }
  if (portText.empty() || IsPlaceholder(portText)) {
    ShowError(L"ids_server_port_cannot_null");
    return false;
  }
  ConfigStore& config = ConfigStore::Instance();
  config.addr = addrText;  // stored as typed, without trimming
  config.port = portText;
  config.WriteValue(L"ControlSetting", L"Addr", addrText);
  config.WriteValue(L"ControlSetting", L"Port", portText);
  return true;
}

bool SettingDlg::SaveAsset() {
  const std::wstring entry = assetsCombo_ ? assetsCombo_->GetText() : std::wstring();
  std::wstring oid, id;
  const bool chosen = !entry.empty() && entry != L"ids_please_select" &&
                      entry != toolkit::CResourceManager::GetText(L"ids_please_select") &&
                      ParseAssetEntry(entry, oid, id);
  // Oid and Id come from the center and name the asset's folder: refuse what is no safe name.
  if (chosen && (!IsSafePathComponent(oid) || !IsSafePathComponent(id))) {
    Logger::Write(LogLevel::Error, L"asset refused: Oid or Id is not a usable folder name: %s", entry);
  }
  if (!chosen || !IsSafePathComponent(oid) || !IsSafePathComponent(id)) {
    ShowError(L"ids_server_mark_cannot_null");
    return false;
  }
  ConfigStore& config = ConfigStore::Instance();
  config.oid = oid;
  config.id = id;
  config.WriteValue(L"ControlSetting", L"Oid", oid);
  config.WriteValue(L"ControlSetting", L"Id", id);
  return true;
}

bool SettingDlg::SaveMaxSize() {
  toolkit::CEditUI* size = Edit(L"ExperienceDate");
  const std::wstring text = size ? size->GetText() : std::wstring();
  if (!IsValidMaxSize(platform::WideToAnsi(text))) {
    ShowError(L"ids_please_set_valid_int32");
    return false;
  }
  ConfigStore::Instance().SetMaxDataSize(text);
  return true;
}

bool SettingDlg::SaveSettings() {
  if (!SaveCenterFields() || !SaveAsset() || !SaveMaxSize()) return false;
  ProxySettings proxy;
  if (!ReadProxySettings(proxy)) return false;
  ConfigStore::Instance().SaveProxy(proxy);
  GetTesselVersion();
  return true;
}

void SettingDlg::GetTesselVersion() {
  const std::string url =
      "https://" + platform::WideToUtf8(ConfigStore::Instance().GetCenterAddress()) + "/PacketV3/GetTesselVersion";
  bool answered = false;
  for (int attempt = 0; attempt < kVersionAttempts && !answered; ++attempt) {
    std::string reply;
    answered = HttpClient::Instance().Post(url.c_str(), &reply, false, "{}", http::Trust::Center);
  }
  ConfigStore::Instance().SetInterfaceVer(answered ? L"V3" : L"V2");
}

}  // namespace ui
