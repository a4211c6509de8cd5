// Signature Version 4: canonical forms and the HMAC chain.
#include "objectstore/SigV4.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "foundation/Sha256.h"
#include "foundation/StringUtil.h"

namespace s3::sigv4 {

namespace {

bool Unreserved(unsigned char c) {
  return std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~';
}

// Leading and trailing blanks dropped, each inner run of blanks made one space.
std::string TrimAll(const std::string& value) {
  std::string out;
  bool blank = false;
  for (char c : value) {
    if (c == ' ' || c == '\t') {
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::string UriEncode(const std::string& text, bool keepSlash) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    if (Unreserved(c) || (keepSlash && c == '/')) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    }
  }
  return out;
}

std::string ObjectPath(const std::string& bucket, const std::string& key) {
  std::string path = "/" + UriEncode(bucket, false);
  if (!key.empty()) path += "/" + UriEncode(key, true);
  return path;
}

std::string CanonicalQuery(const NameValues& parameters) {
  NameValues encoded;
  encoded.reserve(parameters.size());
  for (const auto& [name, value] : parameters) {
    encoded.emplace_back(UriEncode(name, false), UriEncode(value, false));
  }
  std::sort(encoded.begin(), encoded.end());
  std::string out;
  for (const auto& [name, value] : encoded) {
    if (!out.empty()) out.push_back('&');
    out += name + "=" + value;
  }
  return out;
}

std::string AmzDate(std::time_t when) {
  std::tm utc{};
  gmtime_r(&when, &utc);
  char text[32] = {};
  std::strftime(text, sizeof(text), "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

std::string CanonicalRequest(const Request& request, std::string* signedHeaders) {
  NameValues headers;
  for (const auto& [name, value] : request.headers) headers.emplace_back(LowerAscii(name), TrimAll(value));
  std::stable_sort(headers.begin(), headers.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string canonicalHeaders, names;
  for (size_t i = 0; i < headers.size(); ++i) {
    // A header given twice is one line with its values joined by commas.
    if (i > 0 && headers[i].first == headers[i - 1].first) {
      canonicalHeaders.insert(canonicalHeaders.size() - 1, "," + headers[i].second);
      continue;
    }
    canonicalHeaders += headers[i].first + ":" + headers[i].second + "\n";
    if (!names.empty()) names.push_back(';');
    names += headers[i].first;
  }
  if (signedHeaders != nullptr) *signedHeaders = names;
  return request.method + "\n" + request.canonicalUri + "\n" + request.canonicalQuery + "\n" +
         canonicalHeaders + "\n" + names + "\n" + request.payloadHash;
}

std::string CredentialScope(const std::string& amzDate, const std::string& region,
                            const std::string& service) {
  return amzDate.substr(0, 8) + "/" + region + "/" + service + "/aws4_request";
}

std::string StringToSign(const std::string& amzDate, const std::string& scope,
                         const std::string& canonicalRequest) {
  return "AWS4-HMAC-SHA256\n" + amzDate + "\n" + scope + "\n" +
         sha256::Hex(sha256::Digest(canonicalRequest));
}

std::string SigningKey(const std::string& secretKey, const std::string& day,
                       const std::string& region, const std::string& service) {
  std::string key = sha256::Hmac("AWS4" + secretKey, day);
  for (const std::string* part : {&region, &service}) {
    if (key.empty()) return key;
    key = sha256::Hmac(key, *part);
  }
  return key.empty() ? key : sha256::Hmac(key, "aws4_request");
}

std::string Authorization(const SignInput& input, const Request& request) {
  std::string signedHeaders;
  const std::string canonical = CanonicalRequest(request, &signedHeaders);
  const std::string scope = CredentialScope(input.amzDate, input.region, input.service);
  const std::string key =
      SigningKey(input.secretAccessKey, input.amzDate.substr(0, 8), input.region, input.service);
  if (key.empty()) return std::string();
  const std::string signature =
      sha256::Hex(sha256::Hmac(key, StringToSign(input.amzDate, scope, canonical)));
  if (signature.empty()) return std::string();
  return "AWS4-HMAC-SHA256 Credential=" + input.accessKeyId + "/" + scope +
         ", SignedHeaders=" + signedHeaders + ", Signature=" + signature;
}

}  // namespace s3::sigv4
