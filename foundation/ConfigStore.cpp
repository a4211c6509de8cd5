// ConfigStore: creation, loading, the proxy record with its scrambled password, and the
// key-by-key settings. The patch-filter members live in PatchFilter.cpp.
#include "foundation/ConfigStore.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/Logger.h"
#include "foundation/PathUtil.h"
#include "foundation/StringUtil.h"
#include "platform/Profile.h"
#include "platform/Text.h"

namespace {

constexpr wchar_t kProxy[] = L"ProxySetting";
constexpr wchar_t kControl[] = L"ControlSetting";
constexpr wchar_t kPwdKey[] = L"PwdKey";

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Like sscanf "%02x" on one pair: up to two hex digits from its start; none gives 0.
uint8_t ReadHexPair(wchar_t a, wchar_t b) {
  const int hi = HexDigit(a);
  if (hi < 0) return 0;
  const int lo = HexDigit(b);
  return static_cast<uint8_t>(lo < 0 ? hi : hi * 16 + lo);
}

bool RandomBytes(uint8_t* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = getrandom(out + done, n - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  if (done == n) return true;
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::read(fd, out, n) == static_cast<ssize_t>(n);
  ::close(fd);
  return ok;
}

std::wstring KeyToHex(const ScrambleKey& key) {
  static const wchar_t kHex[] = L"0123456789abcdef";
  std::wstring out;
  for (uint8_t b : key) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
  return out;
}

// Fills a proxy text field, logging (without the value) when it had to be cut.
void LoadProxyText(char (&field)[255], const std::wstring& value, const wchar_t* key) {
  if (!SetProxyText(field, platform::WideToUtf8(value)))
    Logger::Write(LogLevel::Warning, L"代理设置 %s 超过 254 字节，已截断 (length %d)", key,
                  platform::WideToUtf8(value).size());
}

// A record's text field, safe also when a caller filled all 255 bytes.
std::wstring FieldText(const char (&field)[255]) {
  return platform::Utf8ToWide(std::string_view(field, strnlen(field, sizeof(field))));
}

}  // namespace

bool SetProxyText(char (&field)[255], std::string_view utf8) {
  size_t n = utf8.size();
  const bool fits = n <= 254;
  if (!fits) {
    n = 254;
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;  // not mid-character
  }
  std::fill(std::begin(field), std::end(field), '\0');
  std::copy(utf8.begin(), utf8.begin() + static_cast<long>(n), field);
  return fits;
}

std::wstring ScrambleSetting(std::wstring_view password, const ScrambleKey& key) {
  static const wchar_t kHex[] = L"0123456789abcdef";
  const std::string bytes = platform::WideToUtf8(password);
  std::wstring out;
  out.reserve(bytes.size() * 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]) ^ key[i % 8];
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
  return out;
}

std::string UnscrambleSetting(std::wstring_view stored, const ScrambleKey& key) {
  std::vector<uint8_t> buffer(1024, 0);
  const size_t n = stored.size() / 2;
  for (size_t i = 0; i < n && i < buffer.size(); ++i)
    buffer[i] = ReadHexPair(stored[2 * i], stored[2 * i + 1]) ^ key[i % 8];
  std::string out;
  for (uint8_t b : buffer) {
    if (b == 0) break;
    out.push_back(static_cast<char>(b));
  }
  return out;
}

ConfigStore& ConfigStore::Instance() {
  // Published only once loaded: a thread that arrives while the first one loads waits for it
  // (the initialisation of a function-local static), so no one sees the settings half read.
  // Lives until the process ends; loading never asks for the instance.
  static ConfigStore* const store = [] {
    auto* s = new ConfigStore();
    s->Load(GetModuleRelativePath(L"data/inst/Config.ini"));
    return s;
  }();
  return *store;
}

void ConfigStore::Load(const std::wstring& path) {
  if (path.empty()) return;
  iniPath = path;
  if (::access(platform::WideToUtf8(path).c_str(), F_OK) != 0) EnsureDirectory(path, true);
  LoadAll();
}

void ConfigStore::LoadAll() {
  const platform::ProfileFileStatus status = platform::CheckProfileFile(iniPath);
  switch (status.state) {
    case platform::ProfileFileState::Missing:
      Logger::Write(LogLevel::Debug, L"配置文件不存在，使用默认设置: %s", iniPath);
      break;
    case platform::ProfileFileState::Unreadable:
      Logger::Write(LogLevel::Error, L"配置文件无法读取，使用默认设置: %s (%s)", iniPath, status.detail);
      break;
    case platform::ProfileFileState::Damaged:
      Logger::Write(LogLevel::Warning, L"配置文件已损坏 (%s)，仅读取可识别的设置: %s", status.detail, iniPath);
      break;
    case platform::ProfileFileState::Ok:
      break;
  }
  LoadProxy();
  LoadLeakSettings();
  addr = ReadValue(kControl, L"Addr");
  port = ReadValue(kControl, L"Port");
  oid = ReadValue(kControl, L"Oid");
  id = ReadValue(kControl, L"Id");
}

void ConfigStore::LoadProxy() {
  proxy = ProxySettings();
  proxy.Type = ReadInt(kProxy, L"Type", 0);
  LoadProxyText(proxy.Server, ReadValue(kProxy, L"Server"), L"Server");
  proxy.Port = ReadInt(kProxy, L"Port", -1);
  LoadProxyText(proxy.User, ReadValue(kProxy, L"User"), L"User");
  const std::wstring stored = ReadValue(kProxy, L"Pwd");
  if (!stored.empty()) {
    if (const std::optional<ScrambleKey> key = ReadScrambleKey()) {
      if (!SetProxyText(proxy.Pwd, UnscrambleSetting(stored, *key)))
        Logger::Write(LogLevel::Warning, L"代理密码超过 254 字节，已截断");
    } else {
      Logger::Write(LogLevel::Error, L"代理密码无法解密: [ProxySetting] PwdKey 缺失或无效，需重新输入密码: %s",
                    iniPath);
    }
  }
  LoadProxyText(proxy.Domain, ReadValue(kProxy, L"Domain"), L"Domain");
}

std::optional<ScrambleKey> ConfigStore::ReadScrambleKey() const {
  const std::wstring hex = ReadValue(kProxy, kPwdKey);
  if (hex.size() != 16) return std::nullopt;
  ScrambleKey key{};
  for (size_t i = 0; i < 8; ++i) {
    const int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    key[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return key;
}

bool ConfigStore::SaveProxy(ProxySettings settings) {
  proxy = settings;
  bool ok = WriteValue(kProxy, L"Type", std::to_wstring(settings.Type));
  ok = WriteValue(kProxy, L"Server", FieldText(settings.Server)) && ok;
  ok = WriteValue(kProxy, L"Port", std::to_wstring(settings.Port)) && ok;
  ok = WriteValue(kProxy, L"User", FieldText(settings.User)) && ok;
  const std::wstring password = FieldText(settings.Pwd);
  std::wstring stored;
  if (!password.empty()) {
    std::optional<ScrambleKey> key = ReadScrambleKey();
    if (!key) {
      ScrambleKey fresh{};
      if (RandomBytes(fresh.data(), fresh.size()) && WriteValue(kProxy, kPwdKey, KeyToHex(fresh))) {
        key = fresh;
      } else {
        Logger::Write(LogLevel::Error, L"代理密码未保存: 无法生成或保存密钥: %s", iniPath);
        ok = false;
      }
    }
    if (key) stored = ScrambleSetting(password, *key);
  }
  ok = WriteValue(kProxy, L"Pwd", stored) && ok;
  ok = WriteValue(kProxy, L"Domain", FieldText(settings.Domain)) && ok;
  if (ok) Logger::Write(LogLevel::Debug, L"代理设置已保存 (type %d, password length %d)", settings.Type, password.size());
  return ok;
}

bool ConfigStore::WriteValue(std::wstring_view section, OptText key, OptText value) {
  return platform::WritePrivateProfileString(section, key, value, iniPath);
}

std::wstring ConfigStore::ReadValue(std::wstring_view section, std::wstring_view key,
                                    std::wstring_view defaultValue) const {
  return platform::GetPrivateProfileString(section, key, defaultValue, iniPath);
}

int32_t ConfigStore::ReadInt(std::wstring_view section, std::wstring_view key, int32_t defaultValue) const {
  return platform::GetPrivateProfileInt(section, key, defaultValue, iniPath);
}

std::wstring ConfigStore::GetVersionValue(std::wstring_view section, std::wstring_view key) const {
  if (section.empty() || key.empty()) return L"0.0.0.0";
  return ReadValue(section, key, L"0.0.0.0");
}

std::wstring ConfigStore::GetSectionKeys(std::wstring_view section) const {
  std::wstring out;
  if (section.empty()) return out;
  for (const std::wstring& entry : platform::GetPrivateProfileSection(section, iniPath)) {
    const size_t eq = entry.find(L'=');
    if (eq != std::wstring::npos) out += entry.substr(0, eq) + L";";
  }
  return out;
}

bool ConfigStore::ReadCheckParams(std::map<std::wstring, std::wstring>& params) const {
  for (const std::wstring& entry : platform::GetPrivateProfileSection(L"checkparam", iniPath)) {
    const size_t eq = entry.find(L'=');
    if (eq != std::wstring::npos) params.emplace(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return true;
}

int64_t ConfigStore::GetMaxDataSize() const {
  const std::wstring text = ReadValue(L"TheMaxDateSize", L"MaxSize");
  return text.empty() ? 0 : static_cast<int64_t>(ParseLeadingInt(text));
}

bool ConfigStore::SetMaxDataSize(std::wstring_view value) { return WriteValue(L"TheMaxDateSize", L"MaxSize", value); }

namespace {
std::wstring UploadSection(std::wstring_view name) { return L"partition_offset_Upload_" + std::wstring(name); }
std::wstring DownloadSection(std::wstring_view name) { return L"partition_offset_Download_" + std::wstring(name); }
}  // namespace

bool ConfigStore::SetUploadMark(std::wstring_view partition, std::wstring_view offset, std::wstring_view name) {
  const bool ok = WriteValue(UploadSection(name), L"partition", partition);
  return WriteValue(UploadSection(name), L"offset", offset) && ok;
}
std::wstring ConfigStore::GetUploadPartition(std::wstring_view name) const {
  return ReadValue(UploadSection(name), L"partition");
}
std::wstring ConfigStore::GetUploadOffset(std::wstring_view name) const { return ReadValue(UploadSection(name), L"offset"); }

bool ConfigStore::SetDownloadMark(std::wstring_view partition, std::wstring_view offset, std::wstring_view name) {
  const bool ok = WriteValue(DownloadSection(name), L"partition", partition);
  return WriteValue(DownloadSection(name), L"offset", offset) && ok;
}
std::wstring ConfigStore::GetDownloadPartition(std::wstring_view name) const {
  return ReadValue(DownloadSection(name), L"partition");
}
std::wstring ConfigStore::GetDownloadOffset(std::wstring_view name) const {
  return ReadValue(DownloadSection(name), L"offset");
}

bool ConfigStore::RemoveExperienceDataEntry(std::wstring_view section) {
  return WriteValue(section, L"ids_e_i_data", std::nullopt);
}

bool ConfigStore::SetLanguage(int language) { return WriteValue(L"Language", L"Value", std::to_wstring(language)); }
int ConfigStore::GetLanguage() const { return ParseLeadingInt(ReadValue(L"Language", L"Value", L"-1")); }

std::wstring ConfigStore::GetCenterAddress() const { return addr + L":" + port; }

bool ConfigStore::SaveCenter(std::wstring_view newAddr, std::wstring_view newPort, std::wstring_view newOid,
                             std::wstring_view newId) {
  bool ok = WriteValue(kControl, L"Addr", newAddr);
  ok = WriteValue(kControl, L"Port", newPort) && ok;
  ok = WriteValue(kControl, L"Oid", newOid) && ok;
  ok = WriteValue(kControl, L"Id", newId) && ok;
  addr = newAddr;
  port = newPort;
  oid = newOid;
  id = newId;
  return ok;
}

std::wstring ConfigStore::GetCenterCaFile() const {
  const std::wstring value = ReadValue(kControl, L"CenterCaFile");
  return value.empty() ? value : GetModuleRelativePath(value);
}

std::wstring ConfigStore::GetUploadCloudAddr() const { return ReadValue(kControl, L"UploadCloudAddr"); }
std::wstring ConfigStore::GetUploadCloudPort() const { return ReadValue(kControl, L"UploadCloudPort"); }
std::wstring ConfigStore::GetS3Addr() const { return ReadValue(kControl, L"S3Addr"); }
std::wstring ConfigStore::GetS3Port() const { return ReadValue(kControl, L"S3Port"); }
int ConfigStore::GetLogLevel() const {
  const int level = ReadInt(L"log", L"level", 2);
  return level < 0 ? 0 : (level > 3 ? 3 : level);
}
std::wstring ConfigStore::GetTopicName() const {
  return ReadValue(L"Topic", L"Name", L"ty_kestrane_improvement_plan_pack");
}
std::wstring ConfigStore::GetConsumerGroupName() const { return ReadValue(L"ConsumerGroup", L"Name", L"offline_tool"); }
std::wstring ConfigStore::GetInterfaceVer() const { return ReadValue(L"TesselInterfaceVer", L"InterfaceVer"); }
bool ConfigStore::SetInterfaceVer(std::wstring_view value) {
  return WriteValue(L"TesselInterfaceVer", L"InterfaceVer", value);
}
std::wstring ConfigStore::GetPlatformVer() const { return ReadValue(L"TesselPlatformVer", L"PlatformVer"); }
bool ConfigStore::SetPlatformVer(std::wstring_view value) { return WriteValue(L"TesselPlatformVer", L"PlatformVer", value); }
std::wstring ConfigStore::GetTesselVer() const { return ReadValue(L"TesselVer", L"Ver"); }
std::wstring ConfigStore::GetTargetVer() const { return ReadValue(L"CustomizedVersion", L"TargetVer"); }
std::wstring ConfigStore::GetCheckAddr() const { return ReadValue(L"Test", L"CheckAddr"); }
