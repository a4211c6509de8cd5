// What the HTTP client takes from the settings: the proxy of the settings store, the CA file
// trusted for the center's requests in addition to the system store ([ControlSetting]
// CenterCaFile), and the address of the proxy test's connectivity-check page ([ProxySetting]
// CheckUrl). Any thread.
#pragma once

#include <string>

typedef void CURL;

// Applies the settings store's proxy record to the handle.
void ApplyConfiguredProxy(CURL* handle);
// The configured CA file (UTF-8 path), or "". Asked at every request: the calling thread reads
// the settings file again only when the file changed since it last did.
std::string ConfiguredCaFile();
// A file's identity for caches: its path, inode, modification time and size (the path alone when
// it cannot be read). Every rewrite of one of our files (a new file renamed over it) changes it.
std::string FileIdentity(const std::string& path);
// The connectivity-check URL: [ProxySetting] CheckUrl, else the built-in default.
std::string ProxyCheckUrl();
