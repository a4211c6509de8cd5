// The keyboard focus mark: Tab draws it on every kind of focusable control in the skin's colour
// (the window's, a control's own, the toolkit's default), a mouse click focuses without it, and
// keys act on a control only while it is marked. Keys go in as SDL events of the window.
#include <gtest/gtest.h>

#include <map>

#include "tests/toolkit/SkinFixture.h"
#include "toolkit/Render.h"
#include "toolkit/TestDriver.h"

using namespace toolkit;
using namespace toolkit_test;

namespace {

constexpr Color kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kFocusBorder = 0xFF007FFA;

std::string Form(const char* windowAttributes) {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><Window size=\"300,330\" ") + windowAttributes +
         "><VerticalLayout bkcolor=\"#FFFFFFFF\" inset=\"10,10,10,10\" childpadding=\"4\">"
         "<Button name=\"button\" height=\"30\" text=\"OK\" bkcolor=\"#FF3060A0\" textcolor=\"#FFFFFFFF\"/>"
         "<Button name=\"link\" height=\"20\" text=\"Settings\" textcolor=\"#FF0000FF\" underline=\"true\"/>"
         "<Option name=\"option\" group=\"g\" height=\"24\" text=\"option\"/>"
         "<CheckBox name=\"check\" height=\"24\" text=\"check\" textpadding=\"20,0,0,0\" "
         "normalimage=\"file='checkbox_image.png' source='0,0,14,14' dest='0,5,14,19'\" "
         "selectedimage=\"file='checkbox_image.png' source='14,0,28,14' dest='0,5,14,19'\"/>"
         "<Edit name=\"field\" height=\"24\"/>"
         "<Edit name=\"bordered\" height=\"24\" bordersize=\"1\" bordercolor=\"#FFDCDEE3\" focusbordercolor=\"#FF007FFA\"/>"
         "<Combo name=\"combo\" height=\"22\"><ListLabelElement text=\"English\" selected=\"true\"/></Combo>"
         "<DateTime name=\"date\" height=\"24\"/>"
         "<Button name=\"own\" height=\"30\" text=\"own colour\" focusmarkcolor=\"#FF00FF00\"/>"
         "<Button name=\"off\" height=\"30\" text=\"disabled\" enabled=\"false\"/>"
         "</VerticalLayout></Window>";
}

// Pixels of `colour` in a part of the window.
int CountColour(CPaintManagerUI& pm, const RECT& area, Color colour) {
  pm.Render();
  cairo_surface_t* s = pm.GetSurface();
  const RECT r = IntersectRects(area, RECT{0, 0, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)});
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    for (int x = r.left; x < r.right; ++x) n += row[x] == colour;
  }
  return n;
}

class FocusMark : public ::testing::Test {
 protected:
  void Open(const char* windowAttributes) {
    InstallSkin({{"focus.xml", Form(windowAttributes)}});
    ASSERT_TRUE(w.Open());
    w.ShowWindow(true, false);
    TestDriver::RunUntilIdle(200);
    ASSERT_NE(w.GetNativeId(), 0u) << "key events need SDL's offscreen window";
    w.events.clear();
  }
  void TearDown() override { w.DestroyWindow(); }
  CPaintManagerUI& Pm() { return w.GetPaintManager(); }
  // The control and the two pixels around it, where a mark may stand.
  RECT Rect(const wchar_t* name) {
    TestDriver::Layout(w);
    const RECT r = TestDriver::Find(w, name)->GetPos();
    EXPECT_FALSE(r.IsEmpty()) << testing::PrintToString(name);
    return RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
  }
  int Marked(const wchar_t* name, Color colour) { return CountColour(Pm(), Rect(name), colour); }
  void Press(WPARAM key, LPARAM mods = 0) { ASSERT_TRUE(TestDriver::PressKey(w, key, mods)); }
  RecordingWindow w{L"focus.xml"};
};

TEST_F(FocusMark, TabMarksEveryKindOfControlInTheSkinsColour) {
  Open("focusmarkcolor=\"#FFFF0000\"");
  const struct { const wchar_t* name; Color colour; } order[] = {
      {L"button", kRed}, {L"link", kRed},   {L"option", kRed},       {L"check", kRed}, {L"field", kRed},
      {L"bordered", kFocusBorder},           {L"combo", kRed},        {L"date", kRed},  {L"own", kGreen}};
  std::map<std::wstring, int> before;
  for (const auto& c : order) before[c.name] = Marked(c.name, c.colour);
  for (const auto& c : order) {
    Press(VK_TAB);
    ASSERT_EQ(Pm().GetFocus(), TestDriver::Find(w, c.name)) << "Tab order, at " << testing::PrintToString(c.name);
    EXPECT_TRUE(Pm().IsFocusShown(Pm().GetFocus()));
    EXPECT_GT(Marked(c.name, c.colour), before[c.name] + 8) << testing::PrintToString(c.name);
    for (const auto& other : order) {
      if (std::wstring(other.name) == c.name) continue;
      EXPECT_EQ(Marked(other.name, other.colour), before[other.name]) << "one mark only";
    }
    if (std::wstring(c.name) == L"check") {
      TestDriver::Screenshot(w, TestDriver::ScreenshotDir() + "/focus_mark_check.png");
    }
  }
  Press(VK_TAB);  // the disabled button is skipped: round to the first again
  EXPECT_EQ(Pm().GetFocus(), TestDriver::Find(w, L"button"));
  Press(VK_TAB, KEYMOD_SHIFT);
  EXPECT_EQ(Pm().GetFocus(), TestDriver::Find(w, L"own"));
  EXPECT_GT(Marked(L"own", kGreen), before[L"own"] + 8);
}

TEST_F(FocusMark, WithoutASkinColourTheDefaultMarkShows) {
  Open("");
  const int before = Marked(L"button", kDefaultFocusMarkColor);
  Press(VK_TAB);
  EXPECT_GT(Marked(L"button", kDefaultFocusMarkColor), before + 8);
  TestDriver::Screenshot(w, TestDriver::ScreenshotDir() + "/focus_mark_default.png");
}

// A button flush with its bar (a title bar's close button) cannot have the mark around it: it gets
// it two pixels inside, in full.
TEST_F(FocusMark, AButtonFlushWithItsBarIsMarkedInside) {
  InstallSkin({{"bar.xml",
                "<?xml version=\"1.0\" encoding=\"utf-8\"?><Window size=\"200,80\" focusmarkcolor=\"#FFFF0000\">"
                "<VerticalLayout bkcolor=\"#FFFFFFFF\"><HorizontalLayout height=\"32\" bkcolor=\"#FF007FFA\">"
                "<Control/><Button name=\"closebtn\" width=\"32\" height=\"32\"/></HorizontalLayout><Control/>"
                "</VerticalLayout></Window>"}});
  RecordingWindow bar{L"bar.xml"};
  ASSERT_TRUE(bar.Open());
  bar.ShowWindow(true, false);
  ASSERT_TRUE(TestDriver::PressKey(bar, VK_TAB));
  TestDriver::Layout(bar);
  const RECT r = TestDriver::Find(bar, L"closebtn")->GetPos();
  ASSERT_EQ(r, (RECT{168, 0, 200, 32}));
  const RECT inside{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  const int perimeter = 2 * (inside.Width() + inside.Height()) - 4;
  EXPECT_GE(CountColour(bar.GetPaintManager(), inside, kRed), perimeter / 2 - 4) << "a dotted frame on all four sides";
  EXPECT_EQ(CountColour(bar.GetPaintManager(), RECT{r.left - 2, r.bottom, r.right, r.bottom + 2}, kRed), 0);
  bar.DestroyWindow();
}

// A click focuses a button without a mark, and Enter or Space do nothing to it; after Tab the
// marked button answers them. A field shows its mark however it got the focus.
TEST_F(FocusMark, AClickFocusesWithoutAMarkAndKeysWaitForTheNextTab) {
  Open("focusmarkcolor=\"#FFFF0000\"");
  ASSERT_TRUE(TestDriver::Click(w, L"button"));
  EXPECT_EQ(w.events, (std::vector<std::wstring>{L"setfocus:button", L"click:button"}));
  EXPECT_EQ(Marked(L"button", kRed), 0);
  w.events.clear();
  Press(VK_RETURN);
  Press(VK_SPACE);
  EXPECT_TRUE(w.events.empty()) << "an unmarked button takes no keys";

  Press(VK_TAB);
  Press(VK_TAB, KEYMOD_SHIFT);
  EXPECT_GT(Marked(L"button", kRed), 8);
  w.events.clear();
  Press(VK_RETURN);
  Press(VK_SPACE);
  EXPECT_EQ(w.events, (std::vector<std::wstring>{L"click:button", L"click:button"}));

  ASSERT_TRUE(TestDriver::Click(w, L"check"));
  EXPECT_TRUE(TestDriver::IsChecked(w, L"check"));
  EXPECT_EQ(Marked(L"check", kRed), 0);
  EXPECT_EQ(Marked(L"button", kRed), 0) << "the click took the mark away";
  Press(VK_SPACE);
  EXPECT_TRUE(TestDriver::IsChecked(w, L"check"));
  Press(VK_TAB);
  Press(VK_TAB, KEYMOD_SHIFT);
  Press(VK_SPACE);
  EXPECT_FALSE(TestDriver::IsChecked(w, L"check"));

  ASSERT_TRUE(TestDriver::Click(w, L"field"));
  EXPECT_GT(Marked(L"field", kRed), 8);
  ASSERT_TRUE(TestDriver::TypeChars(w, L"ab"));
  Press(VK_BACK);
  EXPECT_EQ(TestDriver::Text(w, L"field"), L"a");
}

}  // namespace
