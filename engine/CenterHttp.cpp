// Center requests through the process's HttpClient.
#include "engine/CenterHttp.h"

#include "foundation/HttpClient.h"

namespace center {

bool Get(const std::string& url, std::string* out, bool useProxy) {
  return HttpClient::Instance().Get(url.c_str(), out, useProxy);
}

bool GetQuiet(const std::string& url, std::string* out) { return HttpClient::Instance().GetQuiet(url.c_str(), out); }

bool Post(const std::string& url, std::string* out, bool useProxy, const std::string& body) {
  return HttpClient::Instance().Post(url.c_str(), out, useProxy, body);
}

}  // namespace center
