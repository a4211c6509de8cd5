// Locale names to the tool's language ids.
#include <gtest/gtest.h>

#include "platform/UiLanguage.h"

namespace {

TEST(UiLanguage, MapsLocaleNames) {
  const struct { const char* locale; uint16_t id; } cases[] = {
      {"zh_CN.UTF-8", 2052}, {"zh_SG", 2052}, {"zh-CN", 2052}, {"zh_TW.UTF-8", 1028},
      {"zh_HK", 1028},       {"zh_MO@x", 1028}, {"en_US.UTF-8", 1033}, {"en", 1033},
      {"en_GB@euro", 1033},  {"zh", 0},         {"ja_JP.UTF-8", 0},    {"C", 0},
      {"POSIX", 0},          {"", 0},           {"english", 0}};
  for (const auto& c : cases) EXPECT_EQ(platform::LanguageIdFromLocale(c.locale), c.id) << c.locale;
}

}  // namespace
