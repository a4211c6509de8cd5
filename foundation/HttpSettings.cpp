// Settings of the HTTP client, read from the settings store at each request.
#include "foundation/HttpSettings.h"

#include <sys/stat.h>

#include <mutex>

#include "foundation/ConfigStore.h"
#include "foundation/HttpClient.h"
#include "platform/Text.h"

namespace {
// Any page that answers "/status.html" over plain HTTP with 200 will do; sites set their own.
constexpr wchar_t kDefaultCheckUrl[] = L"http://www.example.com/status.html";
}  // namespace

void ApplyConfiguredProxy(CURL* handle) { HttpClient::ApplyProxy(handle, &ConfigStore::Instance().proxy); }

std::string ConfiguredCaFile() {
  // Reading the settings file costs far more than a small request and takes the profile lock:
  // the value is read again only when the file changed. Never destroyed (detached workers).
  struct Cached {
    std::mutex mutex;
    std::string settingsIdentity;  // empty until the first read
    std::string caFile;
  };
  static Cached* const cached = new Cached;
  ConfigStore& store = ConfigStore::Instance();
  std::string identity = FileIdentity(platform::WideToUtf8(store.iniPath));
  {
    std::lock_guard<std::mutex> lock(cached->mutex);
    if (!identity.empty() && cached->settingsIdentity == identity) return cached->caFile;
  }
  std::string caFile = platform::WideToUtf8(store.GetCenterCaFile());
  std::lock_guard<std::mutex> lock(cached->mutex);
  cached->settingsIdentity = std::move(identity);
  cached->caFile = caFile;
  return caFile;
}

std::string FileIdentity(const std::string& path) {
  struct stat st{};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return path;
  return path + "|" + std::to_string(st.st_ino) + "|" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + "|" + std::to_string(st.st_size);
}

std::string ProxyCheckUrl() {
  return platform::WideToUtf8(ConfigStore::Instance().ReadValue(L"ProxySetting", L"CheckUrl", kDefaultCheckUrl));
}
