// Drawing: the check box's partial image, password fields in screenshots, colour-keyed BMPs, and
// a window with every control kind in Chinese and English saved as PNG for people to look at.
#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <cstdio>

#include "tests/toolkit/SkinFixture.h"
#include "toolkit/Fonts.h"
#include "toolkit/Render.h"
#include "toolkit/TestDriver.h"

using namespace toolkit;
using namespace toolkit_test;

namespace {

const char* kChecks =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Window size=\"200,60\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
    "<CheckBox name=\"head\" height=\"30\" selected=\"true\" "
    "normalimage=\"file='checkbox_image.png' source='0,0,14,14' dest='0,8,14,22'\" "
    "selectedimage=\"file='checkbox_image.png' source='14,0,28,14' dest='0,8,14,22'\"/>"
    "<Control name=\"masked\" height=\"30\" bkimage=\"file='scrollbar.bmp' source='0,0,16,16' dest='0,0,16,16' mask='#FFFF00FF'\"/>"
    "</VerticalLayout></Window>";

const char* kPassword =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Window size=\"200,40\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
    "<Edit name=\"pw\" height=\"28\" password=\"true\" bordersize=\"1\" bordercolor=\"#FFDCDEE3\"/>"
    "</VerticalLayout></Window>";

bool IsBlue(uint32_t p) { return (p & 0xFF) > 200 && ((p >> 16) & 0xFF) < 40; }

std::vector<uint32_t> Pixels(CPaintManagerUI& pm) {
  pm.Render();
  cairo_surface_t* s = pm.GetSurface();
  std::vector<uint32_t> out;
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    out.insert(out.end(), row, row + w);
  }
  return out;
}

}  // namespace

TEST(Drawing, CheckBoxShowsThePartialImageGivenAsItsSelectedImage) {
  InstallSkin({{"checks.xml", kChecks}});
  RecordingWindow w(L"checks.xml");
  ASSERT_TRUE(w.Open());
  auto* head = dynamic_cast<CCheckBoxUI*>(TestDriver::Find(w, L"head"));
  // The box is drawn at (0, 8)-(14, 22): blue fill with a tick when checked.
  EXPECT_TRUE(IsBlue(PixelAt(w.GetPaintManager(), 3, 11)));
  uint32_t fullMid = PixelAt(w.GetPaintManager(), 10, 15);
  EXPECT_TRUE(IsBlue(fullMid));
  head->ApplyAttributeList(L"selectedimage=\"file='checkbox_image.png' source='28,0,42,14' dest='0,8,14,22'\"");
  EXPECT_EQ(PixelAt(w.GetPaintManager(), 5, 15), 0xFFFFFFFFu);  // the dash of the partial cell
  EXPECT_NE(PixelAt(w.GetPaintManager(), 10, 15), fullMid);
  head->SetCheck(false);
  EXPECT_EQ(PixelAt(w.GetPaintManager(), 5, 15), 0xFFFFFFFFu);  // empty box
  EXPECT_EQ(PixelAt(w.GetPaintManager(), 3, 11), 0xFFFFFFFFu);
  // The colour key of the BMP leaves the window's white where the image is magenta.
  EXPECT_EQ(PixelAt(w.GetPaintManager(), 0, 31), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(w.GetPaintManager(), 5, 31), 0xFFE8E8E8u);
  w.DestroyWindow();
}

TEST(Drawing, PasswordFieldNeverShowsItsTextInAScreenshot) {
  InstallSkin({{"pw.xml", kPassword}});
  RecordingWindow a(L"pw.xml"), b(L"pw.xml");
  ASSERT_TRUE(a.Open());
  ASSERT_TRUE(b.Open());
  TestDriver::TypeText(a, L"pw", L"Secret42");
  TestDriver::TypeText(b, L"pw", L"xxxxxxxx");
  EXPECT_EQ(TestDriver::Text(a, L"pw"), L"Secret42");
  EXPECT_EQ(Pixels(a.GetPaintManager()), Pixels(b.GetPaintManager()));  // same length, same pixels
  std::string path = TestDriver::ScreenshotDir() + "/password_field.png";
  ASSERT_TRUE(TestDriver::Screenshot(a, path));
  dynamic_cast<CEditUI*>(TestDriver::Find(a, L"pw"))->SetPasswordMode(false);
  EXPECT_NE(Pixels(a.GetPaintManager()), Pixels(b.GetPaintManager()));  // the plain text does show
  a.DestroyWindow();
  b.DestroyWindow();
}

TEST(Drawing, NineSliceKeepsCornersAndStretchesTheMiddle) {
  // 10x10: red 2-pixel corners, green edges, blue centre.
  std::string png = MakePng(10, 10, [](int x, int y) -> uint32_t {
    bool ex = x < 2 || x >= 8, ey = y < 2 || y >= 8;
    return ex && ey ? 0xFFFF0000 : (ex || ey) ? 0xFF00FF00 : 0xFF0000FF;
  });
  InstallSkin({{"frame.png", png},
               {"n.xml", "<Window size=\"60,60\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
                         "<Control name=\"c\" height=\"40\" width=\"40\" padding=\"10,10,0,0\" "
                         "bkimage=\"file='frame.png' corner='2,2,2,2'\"/></VerticalLayout></Window>"}});
  RecordingWindow w(L"n.xml");
  ASSERT_TRUE(w.Open());
  CPaintManagerUI& pm = w.GetPaintManager();
  EXPECT_EQ(PixelAt(pm, 10, 10), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(pm, 11, 11), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(pm, 49, 49), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(pm, 12, 30) & 0xFFFFFF, 0x0000FFu);  // stretched centre
  EXPECT_EQ(PixelAt(pm, 30, 10) & 0xFFFFFF, 0x00FF00u);  // top edge
  EXPECT_EQ(PixelAt(pm, 9, 30), 0xFFFFFFFFu);            // outside the control
  w.DestroyWindow();
}

TEST(Drawing, DeclaredFamiliesMapToInstalledFontsWithEveryGlyph) {
  CResourceManager::SetTextLanguage(2052);
  EXPECT_EQ(MapFontFamily(L"微软雅黑").rfind("Noto Sans CJK SC,WenQuanYi Micro Hei", 0), 0u);
  EXPECT_EQ(MapFontFamily(L"Helvetica").rfind("Liberation Sans,", 0), 0u);
  CResourceManager::SetTextLanguage(1028);
  EXPECT_EQ(MapFontFamily(L"微软雅黑").rfind("Noto Sans CJK TC,", 0), 0u);
  struct Case { const wchar_t* family; const char* text; };
  for (const Case& c : {Case{L"微软雅黑", "離線升級工具 OrvalleKestrane"}, Case{L"Helvetica", "Offline update 离线升级"}}) {
    FontInfo font;
    font.name = c.family;
    PangoContext* ctx = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoLayout* layout = pango_layout_new(ctx);
    pango_layout_set_font_description(layout, FontDescription(font));
    pango_layout_set_text(layout, c.text, -1);
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0) << c.text;
    g_object_unref(layout);
    g_object_unref(ctx);
  }
  CResourceManager::SetTextLanguage(2052);
}

TEST(Drawing, LongTextsWrapBetweenChineseCharactersAndEnglishWords) {
  FontInfo font;
  SIZE line = MeasureText(L"离", font);
  struct Case { const wchar_t* text; };
  for (const Case& c : {Case{L"请将更新工具以及DATA目录同时拷贝到可以访问管理中心的内网机器中"},
                        Case{L"Please copy the update tool and DATA directory to the intranet machine"}}) {
    SIZE one = MeasureText(c.text, font);
    SIZE wrapped = MeasureText(c.text, font, 150);
    EXPECT_EQ(one.cy, line.cy);  // one line without a width
    EXPECT_LE(wrapped.cx, 150);
    EXPECT_GE(wrapped.cy, 3 * line.cy);  // broken into lines, no line wider than the box
  }
}

// A disabled field looks disabled: the skin's disabled colours when it gives them, else a grey
// field and border; an empty enabled and disabled field with the same attributes differ.
TEST(Drawing, DisabledFieldsDifferFromEnabledOnes) {
  const char* kFields =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<Window size=\"200,120\"><VerticalLayout>"
      "<Default name=\"Edit\" value=\"height=&quot;26&quot; bkcolor=&quot;#FFFFFFFF&quot; "
      "nativebkcolor=&quot;#FFFFFFFF&quot; bordersize=&quot;1&quot; bordercolor=&quot;#FFDCDEE3&quot; "
      "textcolor=&quot;#FF000000&quot;\"/>"
      "<Edit name=\"on\"/><Edit name=\"off\" enabled=\"false\"/>"
      "<Edit name=\"skinned\" enabled=\"false\" disabledbkcolor=\"#FF102030\" disabledbordercolor=\"#FF405060\"/>"
      "<Edit name=\"texted\" enabled=\"false\" text=\"WWWW\"/>"
      "</VerticalLayout></Window>";
  InstallSkin({{"fields.xml", kFields}});
  RecordingWindow w(L"fields.xml");
  ASSERT_TRUE(w.Open());
  CPaintManagerUI& pm = w.GetPaintManager();
  TestDriver::Layout(w);
  auto at = [&](const wchar_t* name, int dx, int dy) {
    const RECT& r = TestDriver::Find(w, name)->GetPos();
    return PixelAt(pm, r.left + dx, r.top + dy);
  };
  EXPECT_EQ(at(L"on", 100, 13), 0xFFFFFFFFu);
  EXPECT_EQ(at(L"on", 0, 13), 0xFFDCDEE3u);
  EXPECT_NE(at(L"off", 100, 13), at(L"on", 100, 13));  // the field
  EXPECT_NE(at(L"off", 0, 13), at(L"on", 0, 13));      // the border
  EXPECT_EQ(at(L"skinned", 100, 13), 0xFF102030u);
  EXPECT_EQ(at(L"skinned", 0, 13), 0xFF405060u);
  // The text of a disabled field is grey, never the enabled black.
  const RECT& r = TestDriver::Find(w, L"texted")->GetPos();
  bool black = false, drawn = false;
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    for (int x = r.left + 1; x < r.left + 60; ++x) {
      uint32_t p = PixelAt(pm, x, y);
      black = black || p == 0xFF000000u;
      drawn = drawn || (p & 0xFFu) < 0xC0u;
    }
  }
  EXPECT_TRUE(drawn);
  EXPECT_FALSE(black);
  w.DestroyWindow();
}
