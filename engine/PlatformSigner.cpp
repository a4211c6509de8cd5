// HMAC-SHA256 signing of upgrade-platform requests.
#include "engine/PlatformSigner.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <ctime>
#include <random>

#include "foundation/ConfigStore.h"
#include "foundation/Format.h"
#include "foundation/Logger.h"
#include "platform/Text.h"

namespace signer {

PlatformCredentials ReadPlatformCredentials() {
  const ConfigStore& store = ConfigStore::Instance();
  PlatformCredentials c;
  c.appId = platform::WideToUtf8(store.ReadValue(L"UpgradePlatform", L"AppId"));
  c.signKey = platform::WideToUtf8(store.ReadValue(L"UpgradePlatform", L"SignKey"));
  return c;
}

std::string HmacSha256Hex(const std::string& key, const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE] = {};
  unsigned int length = 0;
  const unsigned char* out =
      HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length);
  if (out == nullptr || length != 32) return std::string();
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(64);
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0f]);
  }
  return hex;
}

std::string StringToSign(const std::string& appId, const std::string& nonce, const std::string& timestamp) {
  return FormatA("appId:%s&nonce:%s&timestamp:%s&speciesId:%s", appId, nonce, timestamp, std::string());
}

std::string SignPlatformRequest(const PlatformCredentials& credentials, const std::string& nonce,
                                const std::string& timestamp) {
  const std::string signature =
      HmacSha256Hex(credentials.signKey, StringToSign(credentials.appId, nonce, timestamp));
  if (signature.empty()) return std::string();
  return FormatA("TESSEL-HMAC appId=%s,nonce=%s,timestamp=%s,speciesId=%s,signature=%s,tessel_auth=%s",
                 credentials.appId, nonce, timestamp, std::string(), signature, std::string());
}

std::string NonceForSecond(int64_t seconds) {
  // A generator of our own, so the process's rand() state is left alone.
  std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(seconds));
  std::string nonce;
  for (int i = 0; i < 10; ++i) nonce.push_back(static_cast<char>('0' + generator() % 10));
  return nonce;
}

}  // namespace signer

std::string BuildPlatformAuthHeader() {
  const signer::PlatformCredentials credentials = signer::ReadPlatformCredentials();
  if (credentials.appId.empty() || credentials.signKey.empty()) {
    Logger::WriteA(LogLevel::Error,
                   "upgrade platform credentials missing in the settings ([UpgradePlatform] AppId %s, SignKey %s); "
                   "the export request is not sent",
                   credentials.appId.empty() ? "absent" : "present",
                   credentials.signKey.empty() ? "absent" : "present");
    return std::string();
  }
  const int64_t seconds = static_cast<int64_t>(std::time(nullptr));
  const std::string nonce = signer::NonceForSecond(seconds);
  const std::string value = signer::SignPlatformRequest(credentials, nonce, std::to_string(seconds));
  if (value.empty()) Logger::WriteA(LogLevel::Error, "signing the export request failed (HMAC-SHA256)");
  return value;
}
