// Center requests through the process's HttpClient, trusting the center CA file besides the system store.
#include "engine/CenterHttp.h"

#include "foundation/HttpClient.h"

namespace center {

bool Get(const std::string& url, std::string* out, bool useProxy) {
  return HttpClient::Instance().Get(url.c_str(), out, useProxy, http::Trust::Center);
}

bool GetQuiet(const std::string& url, std::string* out) {
  return HttpClient::Instance().GetQuiet(url.c_str(), out, http::Trust::Center);
}

bool Post(const std::string& url, std::string* out, bool useProxy, const std::string& body) {
  return HttpClient::Instance().Post(url.c_str(), out, useProxy, body, http::Trust::Center);
}

}  // namespace center
