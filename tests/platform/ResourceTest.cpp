// The table of linked resources: lookup by type and id, replacement, absence.
#include <gtest/gtest.h>

#include "platform/Resource.h"

namespace {

TEST(Resource, FindsByTypeAndIdAndReplacesOnSecondRegistration) {
  static const uint8_t first[] = {1, 2, 3};
  static const uint8_t second[] = {9};
  EXPECT_TRUE(platform::FindResource("TESTRES", 7).empty());
  platform::RegisterResource("TESTRES", 7, first, sizeof first);
  auto found = platform::FindResource("TESTRES", 7);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found.data(), first);
  EXPECT_TRUE(platform::FindResource("TESTRES", 8).empty());
  EXPECT_TRUE(platform::FindResource("testres", 7).empty());
  platform::RegisterResource("TESTRES", 7, second, sizeof second);
  EXPECT_EQ(platform::FindResource("TESTRES", 7).data(), second);
  platform::RegisterResource("TESTRES", 9, nullptr, 5);
  EXPECT_TRUE(platform::FindResource("TESTRES", 9).empty());
}

}  // namespace
