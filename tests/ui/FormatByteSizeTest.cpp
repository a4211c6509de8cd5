// Size texts at every threshold, for negative counts, and under a locale with a decimal comma.
#include <gtest/gtest.h>

#include <clocale>

#include "platform/CommandLine.h"
#include "ui/FormatByteSize.h"
#include "ui/SelfUpdateFlag.h"

TEST(FormatByteSize, Thresholds) {
  struct Case {
    int64_t bytes;
    const wchar_t* text;
  } cases[] = {
      {0, L"0 Bytes"},
      {-7, L"0 Bytes"},
      {INT64_MIN, L"0 Bytes"},
      {1024, L"1024 Bytes"},
      {1025, L"1.00KB"},
      {1536, L"1.50KB"},
      {1048576, L"1024.00KB"},
      {1048577, L"1.00 MB"},
      {1572864, L"1.50 MB"},
      {12582912, L"12.00 MB"},
      {1073741824, L"1024.00 MB"},
      {1073741825, L"1.00 GB"},
      {5905580032LL, L"5.50 GB"},
      {INT64_MAX, L"8589934592.00 GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
}

TEST(FormatByteSize, IgnoresProcessLocale) {
  const char* set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (!set) set = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  if (!set) GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(FormatByteSize(1572864), L"1.50 MB");
  std::setlocale(LC_ALL, "C");
}

TEST(SelfUpdateSwitch, FoundInArgumentsOnly) {
  struct Case {
    std::vector<std::string> argv;
    bool expected;
  } cases[] = {
      {{"/opt/tool/OrvOfflineUpd", "/selfupd"}, true},
      {{"/opt/tool/OrvOfflineUpd", "--x=/selfupdate"}, true},  // inside a longer argument
      {{"/opt/tool/OrvOfflineUpd", "/SELFUPD"}, false},        // case-sensitive
      {{"/tmp/a/selfupd/OrvOfflineUpd"}, false},               // program path never counts
      {{"/tmp/x/selfupd/OrvOfflineUpd", "other"}, false},
      {{"/opt/tool/OrvOfflineUpd", "/self", "upd"}, false},
  };
  for (const Case& c : cases) {
    platform::SetCommandLine(c.argv);
    SelfUpdateFlag = !c.expected;
    ParseSelfUpdateSwitch();
    EXPECT_EQ(SelfUpdateFlag.load(), c.expected) << c.argv.back();
  }
  platform::SetCommandLine({});
}
