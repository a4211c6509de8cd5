// Center requests through the process's HttpClient.
#include "engine/CenterHttp.h"

#if __has_include("foundation/HttpClient.h")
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
#else
// Until the HTTP client is part of the build every request fails (logged).
#include "foundation/Logger.h"

namespace center {
namespace {
bool Unavailable(const std::string& url) {
  Logger::WriteA(LogLevel::Error, "no HTTP client in this build: [%s]", url);
  return false;
}
}  // namespace
bool Get(const std::string& url, std::string*, bool) { return Unavailable(url); }
bool GetQuiet(const std::string& url, std::string*) { return Unavailable(url); }
bool Post(const std::string& url, std::string*, bool, const std::string&) { return Unavailable(url); }
}  // namespace center
#endif
