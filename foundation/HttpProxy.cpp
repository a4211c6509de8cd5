// HttpClient::ApplyProxy and HttpClient::TestProxy: the proxy record as libcurl options, and the
// connectivity check through a proxy. Credentials go through the separate user and password
// options (never logged); any authentication scheme the proxy offers is accepted.
#include "foundation/HttpProxy.h"

#include <curl/curl.h>

#include <cstring>
#include <string_view>

#include "foundation/HttpClient.h"
#include "foundation/HttpSettings.h"
#include "foundation/HttpTransfer.h"
#include "foundation/Logger.h"
#include "platform/SystemProxy.h"

namespace {

std::string_view Field(const char (&text)[255]) { return std::string_view(text, strnlen(text, 254)); }

}  // namespace

std::string ProxyAddress(const ProxySettings& proxy) {
  return std::string(Field(proxy.Server)) + ":" + std::to_string(proxy.Port);
}

std::string ProxyUserName(const ProxySettings& proxy) {
  if (Field(proxy.User).empty()) return {};
  if (Field(proxy.Domain).empty()) return std::string(Field(proxy.User));
  return std::string(Field(proxy.Domain)) + "\\" + std::string(Field(proxy.User));
}

void HttpClient::ApplyProxy(CURL* handle, const ProxySettings* proxy) {
  if (handle == nullptr || proxy == nullptr) return;
  if (proxy->Type == static_cast<int32_t>(ProxyType::None)) {
    http::SetNoProxy(handle);
    return;
  }
  if (proxy->Type == static_cast<int32_t>(ProxyType::System)) {
    const std::string& text = platform::SystemProxyText();
    curl_easy_setopt(handle, CURLOPT_PROXY, text.c_str());  // "" when there is none: no proxy
    if (!text.empty()) curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    return;
  }
  // libcurl copies string options, so the temporaries may go.
  curl_easy_setopt(handle, CURLOPT_PROXY, ProxyAddress(*proxy).c_str());
  const std::string user = ProxyUserName(*proxy);
  if (!user.empty()) {
    curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, user.c_str());
    curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, std::string(Field(proxy->Pwd)).c_str());
    curl_easy_setopt(handle, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
  }
  const bool socks = proxy->Type == static_cast<int32_t>(ProxyType::Socks5);
  curl_easy_setopt(handle, CURLOPT_PROXYTYPE,
                   static_cast<long>(socks ? CURLPROXY_SOCKS5_HOSTNAME : CURLPROXY_HTTP));
}

bool HttpClient::TestProxy(const ProxySettings* proxy) {
  // A handle of its own: the test must make its own connection through the proxy under test.
  http::EasyHandle handle(http::Trust::System, false);
  if (!handle) return false;
  CURL* h = handle.get();
  http::ResponseBuffer buffer;
  http::SetCommonOptions(h, ProxyCheckUrl(), 30, http::Trust::System);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 10L);
  http::SetMemorySink(handle, &buffer);
  if (proxy != nullptr) {
    ApplyProxy(h, proxy);
  } else {
    http::SetNoProxy(h);
  }
  const CURLcode rc = handle.Run();
  http::SetLastFailure(rc != CURLE_OK ? http::FailureOf(rc, 0)
                                      : http::ResponseCode(h) == 200 ? HttpFailure::None : HttpFailure::Other);
  if (rc != CURLE_OK) {
    Logger::WriteA(LogLevel::Error, "setting proxy err %d,code:%d", static_cast<int>(rc), 200);
    return false;
  }
  return http::ResponseCode(h) == 200;
}
