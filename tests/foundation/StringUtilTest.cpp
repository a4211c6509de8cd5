// SplitString, UrlEncode, ParseLeadingInt and CompareNumberLists as tables.
#include <gtest/gtest.h>

#include "foundation/StringUtil.h"

using W = std::vector<std::wstring>;

TEST(StringUtil, SplitStringTable) {
  struct Case {
    const wchar_t* text;
    const wchar_t* delims;
    W want;
  } cases[] = {
      {L",a,,b,", L",", {L"a", L"b"}},
      {L",,,", L",", {}},
      {L"", L",", {}},
      {L"2021-3-15", L"-", {L"2021", L"3", L"15"}},
      {L"a, b;c", L",;", {L"a", L" b", L"c"}},
      {L"abc", L"", {L"abc"}},
      {L"中,文", L",", {L"中", L"文"}},
  };
  for (const auto& c : cases) {
    // got starts with "kept", so the expectation shows SplitString appends to the vector and never
    // clears it.
    W got{L"kept"};
    SplitString(c.text, got, c.delims);
    W want{L"kept"};
    // The expected result is "kept" followed by the case's pieces.
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(got, want) << c.text;
  }
  std::vector<std::string> narrow;
  // The narrow overload keeps the same rule: doubled and trailing delimiters give no empty pieces.
  SplitString(std::string_view("x//y/"), narrow, std::string_view("/"));
  EXPECT_EQ(narrow, (std::vector<std::string>{"x", "y"}));
}

TEST(StringUtil, UrlEncodeTable) {
  const std::pair<std::string, std::string> cases[] = {
      {"a b~c", "a+b~c"},
      {"{", "%7B"},
      {"中", "%E4%B8%AD"},
      {"", ""},
      {"AZaz09-_.", "AZaz09-_."},
      {"=&/?%+", "%3D%26%2F%3F%25%2B"},
      {std::string("\0\xFF", 2), "%00%FF"},
      {"{\"k\":1}", "%7B%22k%22%3A1%7D"},
  };
  // Space becomes '+', letters, digits and -_.~ pass unchanged, and every other byte, NUL and
  // UTF-8 bytes included, becomes %XX in uppercase.
  for (const auto& [in, want] : cases) EXPECT_EQ(UrlEncode(in), want) << in;
}

TEST(StringUtil, ParseLeadingIntTable) {
  const std::pair<const wchar_t*, int32_t> cases[] = {
      {L"2048", 2048}, {L"abc", 0},          {L"  100MB", 100},         {L"-1", -1},
      {L"+7", 7},      {L"", 0},             {L"99999999999", INT32_MAX}, {L"-99999999999", INT32_MIN},
      {L"\t 12 3", 12}, {L"- 5", 0},          {L"\n\v\f\r8", 8},        {L"-2147483648", INT32_MIN},
      {L"2147483648", INT32_MAX},
  };
  // Leading whitespace is skipped, a sign must touch the digits ("- 5" gives 0), parsing stops at
  // the first non-digit, and values out of range clamp to INT32_MIN or INT32_MAX.
  for (const auto& [in, want] : cases) EXPECT_EQ(ParseLeadingInt(in), want) << in;
}

TEST(StringUtil, CompareNumberListsTable) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int sign;
  } cases[] = {
      {L"2021-3-5", L"2021-03-05", 0},  {L"2021-03", L"2021-03-01", -1}, {L"2021-12-31", L"2021-11-01", 1},
      {L"2022-01-01", L"2021-12-31", 1}, {L"2021-10-31", L"2021-11-01", -1}, {L"", L"", 0},
      {L"", L"2021", -1},                {L"x-1", L"0-1", 0},              {L"--2021--1", L"2021-1", 0},
  };
  for (const auto& c : cases) {
    const int r = CompareNumberLists(c.a, c.b, L"-", L"-");
    // Only the sign is compared. The table shows empty pieces are skipped, a non-numeric piece
    // counts as 0 ("x-1" equals "0-1"), and the list that runs out first is smaller ("2021-03" <
    // "2021-03-01").
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
  // The result is the first differing pair's difference: 12 - 11 = 1.
  EXPECT_EQ(CompareNumberLists(L"2021-12-31", L"2021-11-01", L"-", L"-"), 1);  // a's number minus b's
  EXPECT_EQ(CompareNumberLists(L"2021.3.5", L"2021-3-5", L".", L"-"), 0);      // each with its own set
}
