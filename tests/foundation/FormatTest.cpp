// The formatter: printf-style conversions with typed arguments, narrow and wide.
#include <gtest/gtest.h>

#include "foundation/Format.h"

// Each case pairs a FormatW result with the wide text it must equal, so one loop checks every
// conversion.
TEST(Format, ConversionsTable) {
  struct Case {
    std::wstring got;
    std::wstring want;
  };
  const std::string narrow = "数据";
  const std::wstring wide = L"文件";
  // A conversion with no argument prints nothing, so "%d %s" leaves one space; %.1s counts
  // characters, not bytes; a null char pointer prints "(null)"; true prints as 1.
  const Case cases[] = {
      {FormatW(L"%04d-%02d-%02d", 2026, 3, 5), L"2026-03-05"},
      {FormatW(L"[%s|%s]", narrow, wide), L"[数据|文件]"},
      {FormatW(L"%I64d Bytes", int64_t{-5000000000}), L"-5000000000 Bytes"},
      {FormatW(L"%.2f MB", 1.5), L"1.50 MB"},
      {FormatW(L"%u/%x/%X", 7u, 255, 255), L"7/ff/FF"},
      {FormatW(L"100%%"), L"100%"},
      {FormatW(L"%d %s"), L" "},
      {FormatW(L"%-4s|%4s", L"ab", "cd"), L"ab  |  cd"},
      {FormatW(L"%.1s", "漢字"), L"漢"},
      {FormatW(L"%s", static_cast<const char*>(nullptr)), L"(null)"},
      {FormatW(L"%d", true), L"1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // FormatA turns a wide argument into narrow text, and %lld keeps all 64 bits: 1 << 40 is
  // 1099511627776.
  EXPECT_EQ(FormatA("%s=%d", L"键", 3), "键=3");
  EXPECT_EQ(FormatA("%lld", static_cast<long long>(1) << 40), "1099511627776");
}
