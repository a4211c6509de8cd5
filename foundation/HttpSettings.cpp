// Settings of the HTTP client. Until the settings store is available: no proxy, no extra CA.
#include "foundation/HttpSettings.h"

#include <curl/curl.h>

void ApplyConfiguredProxy(CURL* handle) { curl_easy_setopt(handle, CURLOPT_PROXY, ""); }
std::string ConfiguredCaFile() { return {}; }
std::string ProxyCheckUrl() { return "http://example.com/status.html"; }
