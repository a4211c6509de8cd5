// UI language from the locale environment, and the command line stand-in.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "platform/CommandLine.h"
#include "platform/Locale.h"

using namespace platform;

TEST(Locale, MapsLocaleNamesToLanguageIds) {
  struct Case {
    const char* locale;
    uint16_t id;
  } cases[] = {
      {"zh_CN.UTF-8", 2052}, {"zh_SG", 2052},      {"zh_TW.UTF-8", 1028}, {"zh_HK", 1028},
      {"zh_MO.Big5", 1028},  {"zh", 0},            {"en_US.UTF-8", 1033}, {"en_GB@euro", 1033},
      {"en", 1033},          {"C", 1033},          {"POSIX", 1033},       {"C.UTF-8", 1033},
      {"ja_JP.UTF-8", 1041}, {"de_DE", 1031},      {"xx_YY", 0},          {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageIdFromLocale(c.locale), c.id) << c.locale;
}

TEST(Locale, EnvironmentOrderIsLcAllThenLcMessagesThenLang) {
  setenv("LC_ALL", "zh_TW.UTF-8", 1);
  setenv("LC_MESSAGES", "zh_CN.UTF-8", 1);
  setenv("LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(GetUserDefaultUILanguage(), 1028);
  setenv("LC_ALL", "", 1);  // empty counts as not set
  EXPECT_EQ(GetUserDefaultUILanguage(), 2052);
  unsetenv("LC_MESSAGES");
  EXPECT_EQ(GetUserDefaultUILanguage(), 1041);
  unsetenv("LC_ALL");
  unsetenv("LANG");
  EXPECT_EQ(GetUserDefaultUILanguage(), 1033);
}

TEST(CommandLine, DefaultsToProcessArgumentsAndCanBeReplaced) {
  EXPECT_FALSE(CommandLineProgram().empty());
  SetCommandLine({"/opt/x/selfupd/prog", "--a", "中"});
  EXPECT_EQ(CommandLineProgram(), L"/opt/x/selfupd/prog");
  EXPECT_EQ(CommandLineArguments(), (std::vector<std::wstring>{L"--a", L"中"}));
  SetCommandLine({});
  EXPECT_NE(CommandLineProgram(), L"/opt/x/selfupd/prog");
}
