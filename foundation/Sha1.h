// SHA-1 of a byte buffer (standard FIPS 180-1 digest), the building block of the block-wise file
// hash. Computed through OpenSSL's EVP interface. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Writes the 20-byte SHA-1 digest of data[0..length) to out. A null data with length 0 is the
// empty input.
void Sha1Digest(const uint8_t* data, uint32_t length, uint8_t out[20]);

// Incremental SHA-1 for inputs that arrive in pieces.
class Sha1Context {
 public:
  Sha1Context();
  ~Sha1Context();
  Sha1Context(const Sha1Context&) = delete;
  Sha1Context& operator=(const Sha1Context&) = delete;

  void Update(const void* data, size_t length);
  // Finishes the digest into out; the context must not be used afterwards.
  void Final(uint8_t out[20]);

 private:
  void* ctx_;  // EVP_MD_CTX*
};

// Lowercase hexadecimal, two digits per byte, no separators.
std::string ToHex(const uint8_t* bytes, size_t length);
