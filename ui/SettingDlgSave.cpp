// Settings dialog: reading the proxy controls, validating and storing the settings, and the
// packet interface probe after a save. User-interface thread, except ProbeInterfaceVersion, which
// runs on the save's worker.
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/CenterApi.h"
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

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The proxy text that is longer than its field, as the detail of its box; null when all fit.
const wchar_t* TooLongProxyText(const std::string& server, const std::string& user, const std::string& pwd,
                                const std::string& domain) {
  constexpr size_t kMax = sizeof(ProxySettings{}.Server) - 1;
  if (server.size() > kMax) return L"ids_proxy_server_too_long";
  if (user.size() > kMax) return L"ids_proxy_user_too_long";
  if (pwd.size() > kMax) return L"ids_proxy_password_too_long";
  if (domain.size() > kMax) return L"ids_proxy_domain_too_long";
  return nullptr;
}

}  // namespace

std::optional<int64_t> ParseMaxSize(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  if (begin == end) return std::nullopt;
  int64_t value = 0;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] < L'0' || text[i] > L'9') return std::nullopt;
    if (value <= kMaxDataSizeMiB) value = value * 10 + (text[i] - L'0');  // stays small however long
  }
  if (value < kMinDataSizeMiB || value > kMaxDataSizeMiB) return std::nullopt;
  return value;
}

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
  if (const wchar_t* tooLong = TooLongProxyText(server, user, pwd, domain)) {
    Logger::WriteA(LogLevel::Error, "proxy settings refused: a text is longer than 254 bytes (server %d, user %d, "
                   "password %d, domain %d bytes)", server.size(), user.size(), pwd.size(), domain.size());
    ShowError(tooLong);
    return false;
  }
  if (!SetProxyText(proxy.Server, server) || !SetProxyText(proxy.User, user) || !SetProxyText(proxy.Pwd, pwd) ||
      !SetProxyText(proxy.Domain, domain)) {
    ShowError(L"ids_proxy_server_too_long");  // not reached: the lengths were checked above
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
  const bool written = config.WriteValue(L"ControlSetting", L"Addr", addrText) &&
                       config.WriteValue(L"ControlSetting", L"Port", portText);
  return written || WriteFailed();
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
  const bool written = config.WriteValue(L"ControlSetting", L"Oid", oid) &&
                       config.WriteValue(L"ControlSetting", L"Id", id);
  return written || WriteFailed();
}

bool SettingDlg::SaveMaxSize() {
  toolkit::CEditUI* size = Edit(L"ExperienceDate");
  const std::optional<int64_t> value = ParseMaxSize(size ? size->GetText() : std::wstring());
  if (!value) {
    ShowError(L"ids_please_set_valid_int32");
    return false;
  }
  // Stored as the number it is, so it reads back as what was checked.
  return ConfigStore::Instance().SetMaxDataSize(std::to_wstring(*value)) || WriteFailed();
}

bool SettingDlg::WriteFailed() {
  Logger::Write(LogLevel::Error, L"settings not saved: the settings file could not be written");
  ShowError(L"ids_settings_not_written");
  return false;
}

bool SettingDlg::SaveSettings() {
  if (!SaveCenterFields() || !SaveAsset() || !SaveMaxSize()) return false;
  ProxySettings proxy;
  if (!ReadProxySettings(proxy)) return false;
  return ConfigStore::Instance().SaveProxy(proxy) || WriteFailed();
}

std::wstring SettingDlg::ProbeInterfaceVersion(const std::string& center, const std::atomic<bool>& stop) {
  const std::string url = center::InterfaceProbeUrl(center);
  for (int attempt = 0; attempt < kVersionAttempts; ++attempt) {
    if (stop.load()) return L"";
    std::string reply;
    if (HttpClient::Instance().Post(url.c_str(), &reply, false, "{}", http::Trust::Center)) return L"V3";
  }
  return stop.load() ? L"" : L"V2";
}

}  // namespace ui
