// Which locale variable decides the UI language, and the command line stand-in.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "platform/CommandLine.h"
#include "platform/UiLanguage.h"

using namespace platform;

TEST(Locale, EnvironmentOrderIsLcAllThenLcMessagesThenLang) {
  setenv("LC_ALL", "zh_TW.UTF-8", 1);
  setenv("LC_MESSAGES", "zh_CN.UTF-8", 1);
  setenv("LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(GetUserDefaultUILanguage(), 1028);
  setenv("LC_ALL", "", 1);  // empty counts as not set
  EXPECT_EQ(GetUserDefaultUILanguage(), 2052);
  unsetenv("LC_MESSAGES");
  EXPECT_EQ(GetUserDefaultUILanguage(), 0);  // ja: no language of the tool
  unsetenv("LC_ALL");
  setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(GetUserDefaultUILanguage(), 1033);
  unsetenv("LANG");
  EXPECT_EQ(GetUserDefaultUILanguage(), 0);
}

TEST(CommandLine, DefaultsToProcessArgumentsAndCanBeReplaced) {
  EXPECT_FALSE(CommandLineProgram().empty());
  SetCommandLine({"/opt/x/selfupd/prog", "--a", "中"});
  EXPECT_EQ(CommandLineProgram(), L"/opt/x/selfupd/prog");
  EXPECT_EQ(CommandLineArguments(), (std::vector<std::wstring>{L"--a", L"中"}));
  SetCommandLine({});
  EXPECT_NE(CommandLineProgram(), L"/opt/x/selfupd/prog");
}
