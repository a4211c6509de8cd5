// SHA-256 and HMAC-SHA256 (OpenSSL EVP/HMAC), the primitives of request signing (the upgrade
// platform's signer, the object store's Signature V4). Pure functions; any thread. Keys and
// digests are secrets to their callers: nothing here logs.
#pragma once

#include <string>

namespace sha256 {

// The 32-byte digest of data; empty when OpenSSL failed.
std::string Digest(const std::string& data);
// The 32-byte HMAC-SHA256 of data under key; empty when OpenSSL failed.
std::string Hmac(const std::string& key, const std::string& data);
// Lowercase hexadecimal of raw bytes, two digits per byte.
std::string Hex(const std::string& bytes);

}  // namespace sha256
