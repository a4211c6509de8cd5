// SHA-1 against the standard test vectors, in one piece and fed in uneven pieces.
#include <gtest/gtest.h>

#include <string>

#include "foundation/Sha1.h"

namespace {

std::string Sha1Hex(const std::string& data) {
  uint8_t out[20];
  // The size is narrowed to uint32_t for Sha1Digest; the largest vector, one million bytes, fits
  // easily.
  Sha1Digest(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()), out);
  // 20 is the SHA-1 digest length in bytes, giving 40 hex characters; the expected digests are
  // lowercase, so ToHex must produce lowercase.
  return ToHex(out, 20);
}

struct Vector {
  std::string input;
  const char* digest;
};

std::vector<Vector> StandardVectors() {
  return {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "a49b2446a02c645bf419f995b67091253a04a259"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
  };
}

}  // namespace

TEST(Sha1, StandardVectors) {
  for (const auto& v : StandardVectors()) {
    EXPECT_EQ(Sha1Hex(v.input), v.digest) << "input length " << v.input.size();
  }
}

TEST(Sha1, IncrementalEqualsOneShot) {
  for (const auto& v : StandardVectors()) {
    Sha1Context ctx;
    size_t pos = 0;
    size_t step = 1;
    while (pos < v.input.size()) {  // pieces of 1, 2, 3, ... bytes cross the 64-byte blocks
      // Pieces grow 1, 2, 3, … and the last is clipped to what is left: "abc" goes in as 1 then 2
      // bytes; the million-byte input takes about 1414 pieces.
      size_t n = std::min(step++, v.input.size() - pos);
      ctx.Update(v.input.data() + pos, n);
      pos += n;
    }
    uint8_t out[20];
    // Final is called once, after all input, and writes the 20-byte digest.
    ctx.Final(out);
    EXPECT_EQ(ToHex(out, 20), v.digest);
  }
}

TEST(Sha1, NullEmptyInputIsEmptyDigest) {
  uint8_t out[20];
  // A null pointer with length zero must be accepted and give the same digest as the empty string
  // in the first vector.
  Sha1Digest(nullptr, 0, out);
  EXPECT_EQ(ToHex(out, 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}
