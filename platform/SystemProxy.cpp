// System proxy from the environment, cached once per process.
#include "platform/SystemProxy.h"

#include <cstdlib>
#include <mutex>

namespace platform {

std::string GetMachineProxyServer() { return {}; }

std::string GetUserProxyServer() {
  // The names are tried in this order and the first one that is set and non-empty wins; a variable
  // set to an empty string is skipped, not taken as "no proxy".
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

const std::string& SystemProxyText() {
  static std::once_flag once;
  static std::string text;
  // Only the first caller runs the lambda; callers arriving meanwhile wait for it. The returned
  // reference stays valid for the whole run because `text` is static.
  std::call_once(once, [] {
    text = GetMachineProxyServer();
    if (text.empty()) text = GetUserProxyServer();
  });
  return text;
}

}  // namespace platform
