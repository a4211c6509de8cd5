// The proxy record  and its type. A plain value copied freely (the settings and
// proxy test dialogs hold copies); the texts are UTF-8, NUL-terminated, at most 254 bytes.
#pragma once

#include <cstdint>
#include <string_view>

// The value of ProxySettings::Type and of [ProxySetting] Type. Any other stored value stays in
// the record unchanged and is used like Http.
enum class ProxyType : int32_t { None = 0, System = 1, Http = 2, Socks5 = 3 };

struct ProxySettings {
  int32_t Type = 0;   // a ProxyType value
  int32_t Port = -1;  // -1 when unset
  char Server[255] = {};
  char User[255] = {};
  char Pwd[255] = {};  // in clear, in memory only
  char Domain[255] = {};
};

// Copies UTF-8 text into one of the record's fields, cut to 254 bytes at a character boundary.
// False when the text had to be cut.
bool SetProxyText(char (&field)[255], std::string_view utf8);
