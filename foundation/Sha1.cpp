// SHA-1 through OpenSSL EVP (uses the CPU's SHA instructions where present).
#include "foundation/Sha1.h"

#include <openssl/evp.h>

void Sha1Digest(const uint8_t* data, uint32_t length, uint8_t out[20]) {
  static const uint8_t kEmpty = 0;
  unsigned int size = 20;
  EVP_Digest(data ? data : &kEmpty, length, out, &size, EVP_sha1(), nullptr);
}

Sha1Context::Sha1Context() : ctx_(EVP_MD_CTX_new()) {
  EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha1(), nullptr);
}

Sha1Context::~Sha1Context() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha1Context::Update(const void* data, size_t length) {
  if (length > 0) EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data, length);
}

void Sha1Context::Final(uint8_t out[20]) {
  unsigned int size = 20;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), out, &size);
}

std::string ToHex(const uint8_t* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(length * 2, '0');
  for (size_t i = 0; i < length; ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 0xF];
  }
  return text;
}
