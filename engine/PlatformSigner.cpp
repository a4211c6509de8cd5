// HMAC-SHA256 signing of upgrade-platform requests.
#include "engine/PlatformSigner.h"

#include <ctime>
#include <random>

#include "foundation/ConfigStore.h"
#include "foundation/Format.h"
#include "foundation/Logger.h"
#include "foundation/Sha256.h"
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
  return sha256::Hex(sha256::Hmac(key, data));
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
