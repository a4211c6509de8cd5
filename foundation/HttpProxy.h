// Helpers of the proxy options: the proxy address and user texts built from a proxy record.
// Pure functions; any thread.
#pragma once

#include <string>

#include "foundation/ProxySettings.h"

// "Server:Port" (the port printed as stored, also -1).
std::string ProxyAddress(const ProxySettings& proxy);
// "Domain\User" when Domain is set, else User; empty when User is empty.
std::string ProxyUserName(const ProxySettings& proxy);
