// What the HTTP client takes from the settings: the proxy of the settings store, the CA file
// trusted for the center's requests in addition to the system store ([ControlSetting]
// CenterCaFile), and the address of the proxy test's connectivity-check page ([ProxySetting]
// CheckUrl). Any thread.
#pragma once

#include <string>

typedef void CURL;

// Applies the settings store's proxy record to the handle.
void ApplyConfiguredProxy(CURL* handle);
// The configured CA file (UTF-8 path), or "".
std::string ConfiguredCaFile();
// The connectivity-check URL: [ProxySetting] CheckUrl, else the built-in default.
std::string ProxyCheckUrl();
