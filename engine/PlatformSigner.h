// The signer of upgrade-platform requests: the "TESSEL-HMAC" authorization value, an HMAC-SHA256
// over the application id, a nonce and a timestamp. The application id and the signing key are
// settings ([UpgradePlatform] AppId and SignKey); the program carries no value of its own.
// The key and the signed value are secrets: nothing here logs them. Task thread (any thread for
// the pure functions).
#pragma once

#include <cstdint>
#include <string>

namespace signer {

// The two credentials read from the settings, UTF-8; empty when not set.
struct PlatformCredentials {
  std::string appId;
  std::string signKey;
};
PlatformCredentials ReadPlatformCredentials();

// HMAC-SHA256 of data under key as 64 lowercase hex digits; empty when the digest failed.
std::string HmacSha256Hex(const std::string& key, const std::string& data);

// "appId:<id>&nonce:<n>&timestamp:<t>&speciesId:" (the species id is always empty).
std::string StringToSign(const std::string& appId, const std::string& nonce, const std::string& timestamp);

// The authorization value for given parts; empty when the digest failed.
std::string SignPlatformRequest(const PlatformCredentials& credentials, const std::string& nonce,
                                const std::string& timestamp);

// The 10-digit nonce drawn from a generator seeded with `seconds` (so one second gives one nonce).
std::string NonceForSecond(int64_t seconds);

}  // namespace signer

// A freshly signed authorization value (without the "tessel_hmac:" prefix) from the current
// time and the settings' credentials; empty (logged once) when a credential is missing.
std::string BuildPlatformAuthHeader();
