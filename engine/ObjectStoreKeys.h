// The object store's temporary keys: GetKey asks the management center for them, and two
// process-wide caches (one for whole-file uploads, one for multipart uploads) keep them with the
// time of their last fetch. The client set-up turns cached keys into an s3::S3Client.
// Task thread only: one task runs at a time, so the caches carry no lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "objectstore/S3Client.h"

// The answer of GetKey (UTF-8 texts, as the center sent them).
struct S3Credentials {
  std::string access_key_id;
  std::string secret_access_key;
  std::string session_token;
  std::string bucket;
  std::string addr;
};

// Fetches temporary keys from the center ("File%s/GetKey", up to 4 attempts) into `out`. The
// reply is never logged whole: only which members were present and the keys' lengths. A reply
// that is not a JSON object, or whose values hold a control character, is refused.
bool GetKey(S3Credentials& out);

namespace objectstore_keys {

// Keys older than this (seconds) are fetched again before an attempt.
inline constexpr int64_t kKeyMaxAgeSeconds = 300000;

struct KeyCache {
  S3Credentials keys;
  int64_t lastFetch = 0;  // seconds since 1970 (time()); 0: never fetched

  // Fetches new keys when `force` is set or the keys are older than kKeyMaxAgeSeconds (a clock
  // set back does not count as age). False when a needed fetch failed.
  bool Refresh(bool force);
};

KeyCache& WholeFileCache();
KeyCache& MultipartCache();
// Empties both caches (tests only).
void ResetCachesForTesting();

// Endpoint of the store: "https://" S3Addr ":" S3Port when both settings are set, else the
// reply's addr as it stands.
std::string StoreEndpoint(const S3Credentials& keys);
// The client of one attempt: the cached keys, the endpoint above, the given region (empty:
// "us-east-1"), 30-minute request time-out, certificates checked against the system store and
// [ControlSetting] CenterCaFile. Empty (one Error line naming the scheme and host) when the
// endpoint's scheme is not https or it is unusable: the store is reached over verified TLS only.
std::optional<s3::S3Client> MakeClient(const S3Credentials& keys, const std::string& region);

// Whether a store error says the keys were refused (403 for an unknown, expired or mis-signed key).
bool IsKeyRefusal(const s3::S3Error& error);

}  // namespace objectstore_keys
