// The system proxy: on this platform the user's proxy comes from the environment (https_proxy,
// HTTPS_PROXY, http_proxy, all_proxy, ALL_PROXY, the names libcurl reads); there is no machine-wide
// source. Read once per run; any thread.
#pragma once

#include <string>

namespace platform {

// The machine-wide proxy text: always empty here.
std::string GetMachineProxyServer();
// The user's proxy text from the environment, or empty.
std::string GetUserProxyServer();
// The machine's text, else the user's; read at the first call and kept for the rest of the run
// (safe when several threads make the first call together).
const std::string& SystemProxyText();

}  // namespace platform
