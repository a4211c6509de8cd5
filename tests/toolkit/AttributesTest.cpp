// Attribute parsing shared by layouts and code: lists, rectangles, colours, image specs.
#include <gtest/gtest.h>

#include "toolkit/Attributes.h"

using namespace toolkit;

TEST(Attributes, ListKeepsOrderAndQuotedImageSpecs) {
  auto list = ParseAttributeList(
      L"width=\"178\" padding=\"15, 0, 0, 0\" selectedimage=\"file='checkbox_image.png' source='14,0,28,14' "
      L"dest='0,8,16,24'\" font='3'");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].first, L"width");
  EXPECT_EQ(list[1].second, L"15, 0, 0, 0");
  EXPECT_EQ(list[2].second, L"file='checkbox_image.png' source='14,0,28,14' dest='0,8,16,24'");
  EXPECT_EQ(list[3].second, L"3");
  // An unterminated value ends the list without inventing entries.
  EXPECT_EQ(ParseAttributeList(L"a=\"1\" b=\"2").size(), 1u);
  EXPECT_TRUE(ParseAttributeList(L"").empty());
}

TEST(Attributes, RectanglesAndColours) {
  EXPECT_EQ(ParseRect(L"15, 0, 0, 0"), (RECT{15, 0, 0, 0}));
  EXPECT_EQ(ParseRect(L"1,7"), (RECT{1, 7, 0, 0}));
  EXPECT_EQ(ParseRect(L"-3,4,5,6"), (RECT{-3, 4, 5, 6}));
  struct Case { const wchar_t* text; std::optional<Color> want; };
  for (const Case& c : {Case{L"#FFF9F9F9", 0xFFF9F9F9u}, Case{L"#ff007ffa", 0xFF007FFAu}, Case{L"#0000FF", 0xFF0000FFu},
                        Case{L"0xFFFB471E", 0xFFFB471Eu}, Case{L"red", std::nullopt}, Case{L"#12345", std::nullopt},
                        Case{L"#GG000000", std::nullopt}}) {
    EXPECT_EQ(ParseColor(c.text), c.want);
  }
}

TEST(Attributes, ImageSpecs) {
  auto bare = ParseImageSpec(L"logo.png");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->file, L"logo.png");
  EXPECT_FALSE(bare->hasSource);
  auto full = ParseImageSpec(L"file='scrollbar.bmp' source='0,126,16,142' corner='2,2,2,2' mask='#FFFF00FF' fade='128'");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->file, L"scrollbar.bmp");
  EXPECT_EQ(full->source, (RECT{0, 126, 16, 142}));
  EXPECT_EQ(full->corner, (RECT{2, 2, 2, 2}));
  EXPECT_TRUE(full->hasMask);
  EXPECT_EQ(full->mask, 0xFFFF00FFu);
  EXPECT_EQ(full->fade, 128);
  EXPECT_FALSE(ParseImageSpec(L"source='0,0,1,1'"));  // no file
  EXPECT_FALSE(ParseImageSpec(L"  "));
}
