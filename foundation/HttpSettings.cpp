// Settings of the HTTP client, read from the settings store at each request.
#include "foundation/HttpSettings.h"

#include "foundation/ConfigStore.h"
#include "foundation/HttpClient.h"
#include "platform/Text.h"

namespace {
// Any page that answers "/status.html" over plain HTTP with 200 will do; sites set their own.
constexpr wchar_t kDefaultCheckUrl[] = L"http://www.example.com/status.html";
}  // namespace

void ApplyConfiguredProxy(CURL* handle) { HttpClient::ApplyProxy(handle, &ConfigStore::Instance().proxy); }

std::string ConfiguredCaFile() { return platform::WideToUtf8(ConfigStore::Instance().GetCenterCaFile()); }

std::string ProxyCheckUrl() {
  return platform::WideToUtf8(ConfigStore::Instance().ReadValue(L"ProxySetting", L"CheckUrl", kDefaultCheckUrl));
}
