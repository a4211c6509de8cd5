// Temporary keys of the object store: the center's GetKey request, the two key caches and the
// client set-up of each upload attempt.
#include "engine/ObjectStoreKeys.h"

#include <ctime>

#include "engine/AssetSettings.h"
#include "engine/CenterApi.h"
#include "engine/CenterHttp.h"
#include "engine/Json.h"
#include "foundation/ConfigStore.h"
#include "foundation/HttpSettings.h"
#include "foundation/Logger.h"
#include "foundation/StringUtil.h"
#include "platform/Text.h"

namespace {

constexpr int kGetKeyAttempts = 4;
constexpr long kRequestTimeoutMs = 1800000;

struct Member {
  const char* name;
  std::string S3Credentials::*field;
  bool secret;
};
constexpr Member kMembers[] = {
    {"access_key_id", &S3Credentials::access_key_id, true},
    {"secret_access_key", &S3Credentials::secret_access_key, true},
    {"session_token", &S3Credentials::session_token, true},
    {"bucket", &S3Credentials::bucket, false},
    {"addr", &S3Credentials::addr, false},
};

std::string Length(const std::string& secret) { return std::to_string(secret.size()) + " chars"; }

// What the reply holds, without any secret value: per member "missing", "not a string", the
// length of a key, or the value of bucket and addr; a value with a control character is only
// said to hold one (it would start a line of its own in the log or a header at the store).
std::string DescribeReply(const std::string& reply, const rapidjson::Document* doc) {
  if (doc == nullptr) return std::to_string(reply.size()) + " bytes, not JSON";
  if (!doc->IsObject()) return "JSON without an object root";
  std::string text;
  for (const Member& m : kMembers) {
    if (!text.empty()) text += ", ";
    text += m.name;
    text += ": ";
    const auto found = doc->FindMember(m.name);
    if (found == doc->MemberEnd()) {
      text += "missing";
    } else if (!found->value.IsString()) {
      text += "not a string";
    } else {
      const std::string value(found->value.GetString(), found->value.GetStringLength());
      if (HasControlCharacter(value)) {
        text += "holds a control character";
      } else {
        text += m.secret ? Length(value) : value;
      }
    }
  }
  return text;
}

// The body of the last completed transfer (any status), or "" when none completed.
std::string FetchKeyReply() {
  const std::string url =
      center::ObjectStoreKeyUrl(asset::CenterAddress(), center::InterfaceVersionOrDefault(asset::InterfaceVersionSetting()));
  std::string last;
  for (int attempt = 0; attempt < kGetKeyAttempts; ++attempt) {
    std::string reply;
    const bool ok = center::Post(url, &reply, false, "{}");
    if (!reply.empty() || ok) last = reply;
    if (ok) break;
  }
  return last;
}

}  // namespace

bool GetKey(S3Credentials& out) {
  const std::string reply = FetchKeyReply();
  rapidjson::Document doc;
  const bool parsed = json::Parse(reply, doc);
  Logger::WriteA(LogLevel::Debug, "get s3 key , return [%s]", DescribeReply(reply, parsed ? &doc : nullptr));
  if (!parsed) {
    Logger::WriteA(LogLevel::Error, "get s3 key error, return [%s] parse error", std::to_string(reply.size()) + " bytes");
    return false;
  }
  const auto refuse = [&] {
    Logger::WriteA(LogLevel::Error, "get s3 key error, return [%s]", DescribeReply(reply, &doc));
    Logger::WriteA(LogLevel::Trace, "session_token : [%s]", Length(out.session_token));
    return false;
  };
  // Only an object has members: any other root (a number, an array) is refused before a lookup.
  if (!doc.IsObject()) return refuse();
  for (const Member& m : kMembers) {
    const auto found = doc.FindMember(m.name);
    if (found == doc.MemberEnd() || !found->value.IsString()) return refuse();
    std::string value(found->value.GetString(), found->value.GetStringLength());
    if (HasControlCharacter(value)) return refuse();
    out.*m.field = std::move(value);
  }
  Logger::WriteA(LogLevel::Trace, "session_token : [%s]", Length(out.session_token));
  return true;
}

namespace objectstore_keys {

bool KeyCache::Refresh(bool force) {
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  if (!force && now - lastFetch <= kKeyMaxAgeSeconds) return true;
  if (!GetKey(keys)) return false;
  lastFetch = now;
  return true;
}

KeyCache& WholeFileCache() {
  static KeyCache* cache = new KeyCache();  // process-wide; never destroyed
  return *cache;
}

KeyCache& MultipartCache() {
  static KeyCache* cache = new KeyCache();
  return *cache;
}

void ResetCachesForTesting() {
  WholeFileCache() = KeyCache();
  MultipartCache() = KeyCache();
}

std::string StoreEndpoint(const S3Credentials& keys) {
  const std::wstring addr = ConfigStore::Instance().GetS3Addr();
  const std::wstring port = ConfigStore::Instance().GetS3Port();
  if (!addr.empty() && !port.empty()) return "https://" + platform::WideToAnsi(addr) + ":" + platform::WideToAnsi(port);
  return keys.addr;
}

std::optional<s3::S3Client> MakeClient(const S3Credentials& keys, const std::string& region) {
  s3::ClientConfig config;
  config.endpoint = StoreEndpoint(keys);
  std::string host;
  const std::string scheme = s3::EndpointScheme(config.endpoint, &host);
  if (scheme != "https") {
    // The values passed GetKey's check for control characters; no key or token is named.
    if (scheme.empty()) {
      Logger::WriteA(LogLevel::Error, "the object store address [%s] is not usable, nothing is sent", config.endpoint);
    } else {
      Logger::WriteA(LogLevel::Error, "the object store address of host [%s] uses scheme [%s]: refused, only https is used",
                     host, scheme);
    }
    return std::nullopt;
  }
  config.region = region;
  config.requestTimeoutMs = kRequestTimeoutMs;
  return s3::S3Client(config, s3::Credentials{keys.access_key_id, keys.secret_access_key, keys.session_token});
}

bool IsKeyRefusal(const s3::S3Error& error) {
  if (error.kind != s3::ErrorKind::Store || error.httpStatus != 403) return false;
  for (const char* code : {"InvalidAccessKeyId", "SignatureDoesNotMatch", "ExpiredToken", "InvalidToken",
                           "TokenRefreshRequired"}) {
    if (error.code == code) return true;
  }
  return false;
}

}  // namespace objectstore_keys
