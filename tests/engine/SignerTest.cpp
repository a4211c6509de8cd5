// The request signer: HMAC-SHA256 known answers, the authorization value's exact layout, and the
// emulated platform's check of it (so the peer used by the task tests really verifies).
#include <gtest/gtest.h>

#include <string>

#include "engine/PlatformSigner.h"
#include "tests/peers/platform/PlatformEmulator.h"

namespace {

constexpr const char* kAppId = "1234567890123456789";
constexpr const char* kKey = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

TEST(SignerTest, HmacSha256KnownAnswers) {
  struct Case {
    std::string key, data, hex;
  };
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const Case& c : cases) EXPECT_EQ(signer::HmacSha256Hex(c.key, c.data), c.hex) << c.data;
}

TEST(SignerTest, AuthorizationValueLayoutAndSignature) {
  EXPECT_EQ(signer::StringToSign(kAppId, "0123456789", "1700000000"),
            "appId:1234567890123456789&nonce:0123456789&timestamp:1700000000&speciesId:");
  const std::string value = signer::SignPlatformRequest({kAppId, kKey}, "0123456789", "1700000000");
  EXPECT_EQ(value,
            "TESSEL-HMAC appId=1234567890123456789,nonce=0123456789,timestamp=1700000000,speciesId=,"
            "signature=a70814bcc746b64bd346141e8095f3a9edcceb8c5dad794ba659762aa4e47f5c,tessel_auth=");
  EXPECT_TRUE(peers::PlatformEmulator::VerifyAuthorization(value, kAppId, kKey));
  // A negative time keeps its sign in both places.
  const std::string early = signer::SignPlatformRequest({kAppId, kKey}, "0000000000", "-5");
  EXPECT_NE(early.find("timestamp=-5,"), std::string::npos);
  EXPECT_TRUE(peers::PlatformEmulator::VerifyAuthorization(early, kAppId, kKey));
}

TEST(SignerTest, PlatformRefusesAlteredValues) {
  const std::string good = signer::SignPlatformRequest({kAppId, kKey}, "0123456789", "1700000000");
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string v = good;
    v.replace(v.find(from), from.size(), to);
    return v;
  };
  const std::string bad[] = {
      replaced("nonce=0123456789", "nonce=0123456788"),
      replaced("timestamp=1700000000", "timestamp=1700000001"),
      replaced("signature=a7", "signature=b7"),
      replaced("speciesId=,", "speciesId=x,"),
      replaced("TESSEL-HMAC ", "TESSEL-HMAC  "),
      good + "x",
  };
  for (const std::string& v : bad) EXPECT_FALSE(peers::PlatformEmulator::VerifyAuthorization(v, kAppId, kKey)) << v;
  EXPECT_FALSE(peers::PlatformEmulator::VerifyAuthorization(good, kAppId, "another-key"));
  EXPECT_FALSE(peers::PlatformEmulator::VerifyAuthorization(good, "1234567890123456780", kKey));
}

TEST(SignerTest, NonceIsTenDigitsAndFixedWithinOneSecond) {
  const std::string a = signer::NonceForSecond(1700000000);
  EXPECT_EQ(a.size(), 10u);
  EXPECT_EQ(a.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(signer::NonceForSecond(1700000000), a);
  EXPECT_NE(signer::NonceForSecond(1700000001), a);
}

}  // namespace
