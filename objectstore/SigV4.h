// AWS Signature Version 4 for requests signed in the Authorization header: URI encoding as S3
// reads it, the canonical request, the string to sign, the signing key and the header value.
// Pure functions; any thread. The secret key, the signing key and the signature are secrets: the
// callers never log what these functions take or return.
#pragma once

#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace s3::sigv4 {

// SHA-256 of the empty payload, sent as x-amz-content-sha256 on calls without a body.
inline constexpr const char* kEmptyPayloadHash =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
// The payload hash of an upload whose body is not hashed.
inline constexpr const char* kUnsignedPayload = "UNSIGNED-PAYLOAD";

using NameValues = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method;       // "GET", "PUT", ...
  std::string canonicalUri; // the encoded path as sent, e.g. "/bucket/a%20b/c"
  std::string canonicalQuery;  // from CanonicalQuery, e.g. "uploads=" or ""
  NameValues headers;       // every header to sign (host and x-amz-date included)
  std::string payloadHash;  // hex SHA-256 of the body, or kUnsignedPayload
};

// Percent-encodes every byte but A-Z a-z 0-9 - _ . ~ (uppercase hex); "/" too unless keepSlash.
std::string UriEncode(const std::string& text, bool keepSlash);
// The path of an object, path-style: "/" bucket "/" key, each key segment encoded, "/" kept.
// An empty key gives the bucket's path "/bucket".
std::string ObjectPath(const std::string& bucket, const std::string& key);
// Names and values encoded, sorted by name (then value), joined "n=v&..."; a parameter without a
// value is "n=".
std::string CanonicalQuery(const NameValues& parameters);

// "YYYYMMDDTHHMMSSZ" of a UTC time.
std::string AmzDate(std::time_t when);

// The canonical request; *signedHeaders gets the lowercase, sorted, ";"-joined header names.
// Header names are lowercased, values trimmed with inner runs of spaces made one space.
std::string CanonicalRequest(const Request& request, std::string* signedHeaders);
// "date/region/service/aws4_request" for amzDate's day.
std::string CredentialScope(const std::string& amzDate, const std::string& region,
                            const std::string& service);
std::string StringToSign(const std::string& amzDate, const std::string& scope,
                         const std::string& canonicalRequest);
// The raw 32-byte key derived from the secret for the day, region and service.
std::string SigningKey(const std::string& secretKey, const std::string& day,
                       const std::string& region, const std::string& service);

struct SignInput {
  std::string accessKeyId;
  std::string secretAccessKey;
  std::string region;
  std::string service;
  std::string amzDate;  // must equal the x-amz-date header among the request's headers
};
// The Authorization header's value: "AWS4-HMAC-SHA256 Credential=..., SignedHeaders=...,
// Signature=..."; empty when a digest failed.
std::string Authorization(const SignInput& input, const Request& request);

}  // namespace s3::sigv4
