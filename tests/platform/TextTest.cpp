// UTF-8 / wide / UTF-16LE conversions, including invalid input.
#include <gtest/gtest.h>

#include "platform/Text.h"

using namespace platform;

TEST(Text, RoundTripsAndReplacesInvalidBytes) {
  EXPECT_EQ(Utf8ToWide("a中😀"), std::wstring(L"a中\U0001F600"));
  EXPECT_EQ(WideToUtf8(L"a中\U0001F600"), "a中😀");
  EXPECT_EQ(Utf8ToWide("a\xFF" "b"), std::wstring(L"a\uFFFDb"));
  EXPECT_EQ(Utf8ToWide("\xE4\xB8"), std::wstring(L"\uFFFD"));     // cut sequence
  EXPECT_EQ(Utf8ToWide("\xC0\x80"), std::wstring(L"\uFFFD"));     // overlong
  EXPECT_EQ(Utf8ToWide("\xED\xA0\x80"), std::wstring(L"\uFFFD")); // surrogate
}

TEST(Text, Utf16LeUsesSurrogatePairs) {
  EXPECT_EQ(WideToUtf16Le(L"A\U0001F600"), std::string("A\0\x3D\xD8\x00\xDE", 6));
  EXPECT_EQ(Utf16LeToWide(std::string("A\0\x3D\xD8\x00\xDE", 6)), std::wstring(L"A\U0001F600"));
  EXPECT_EQ(Utf16LeToWide(std::string("\x00\xD8" "A\0", 4)), std::wstring(L"\uFFFDA"));
}

TEST(Text, CaseInsensitiveAsciiOnly) {
  EXPECT_TRUE(EqualsNoCase(L"ProxySetting", L"PROXYSETTING"));
  EXPECT_FALSE(EqualsNoCase(L"Ä", L"ä"));
}
