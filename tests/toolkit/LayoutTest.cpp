// Layout of a test skin: window size, fixed and shared sizes, padding, inset, floats, fitted
// widths, shared fonts and defaults, includes, hidden rows and the list's scroll bar.
#include <gtest/gtest.h>

#include "tests/toolkit/SkinFixture.h"
#include "toolkit/TestDriver.h"

using namespace toolkit;
using namespace toolkit_test;

namespace {

const char* kScrollbar =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><ScrollbarConfig>"
    "<Image name=\"scrollbar.bmp\" mask=\"#FFFF00FF\" shared=\"true\"/>"
    "<Default shared=\"true\" name=\"VScrollBar\" value=\"width=&quot;16&quot; "
    "thumbnormalimage=&quot;file='scrollbar.bmp' source='0,126,16,142' corner='2,2,2,2' mask='#FFFF00FF'&quot; "
    "bknormalimage=&quot;file='scrollbar.bmp' source='0,162,16,178' corner='2,2,2,2' mask='#FFFF00FF'&quot;\"/>"
    "</ScrollbarConfig>";

const char* kLayout =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Window size=\"580,482\" caption=\"0,0,0,35\" sizebox=\"0,0,0,0\" mininfo=\"580,482\" maxinfo=\"580,482\">"
    "<Font id=\"3\" name=\"微软雅黑\" size=\"12\" shared=\"true\"/>"
    "<Default name=\"CheckBox\" value=\"textpadding=&quot;20,2,0,0&quot; align=&quot;left&quot;\"/>"
    "<Include source=\"scrollbar.xml\"/>"
    "<VerticalLayout name=\"root\" bkcolor=\"#FFFFFFFF\">"
    "  <HorizontalLayout name=\"title\" height=\"32\" inset=\"8,0,0,0\" bkcolor=\"#FF007FFA\">"
    "    <Control name=\"logo\" width=\"16\" height=\"16\" padding=\"0,8,0,0\" bkimage=\"logo.png\"/>"
    "    <Label name=\"caption\" text=\"Title\" padding=\"6,0,0,0\"/>"
    "    <Button name=\"closebtn\" width=\"32\" height=\"32\"/>"
    "  </HorizontalLayout>"
    "  <VerticalLayout name=\"body\" inset=\"10,10,10,10\" childpadding=\"5\">"
    "    <Label name=\"fixed\" height=\"40\"/>"
    "    <Label name=\"shareA\"/>"
    "    <Label name=\"shareB\"/>"
    "    <Label name=\"hidden\" height=\"50\" visible=\"false\"/>"
    "    <HorizontalLayout name=\"status\" height=\"49\">"
    "      <Label name=\"fit\" text=\"Status\" autocalcwidth=\"true\" font=\"3\" padding=\"15,0,0,0\"/>"
    "      <Control name=\"rest\"/>"
    "      <Button name=\"ok\" width=\"121\" height=\"30\" padding=\"0,10,0,0\"/>"
    "    </HorizontalLayout>"
    "  </VerticalLayout>"
    "  <CheckBox name=\"check\" height=\"30\" text=\"x\"/>"
    "  <Control name=\"floater\" float=\"true\" pos=\"100,200,150,260\"/>"
    "</VerticalLayout></Window>";

const char* kListLayout =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Window size=\"400,300\"><Include source=\"scrollbar.xml\"/>"
    "<VerticalLayout><List name=\"list\" vscrollbar=\"true\" bkcolor=\"#FFFFFFFF\">"
    "<ListHeader height=\"30\"><CheckBox name=\"head\" width=\"178\" padding=\"15,0,0,0\"/><Control width=\"1\"/>"
    "<Label name=\"h2\"/></ListHeader>"
    "</List></VerticalLayout></Window>";

CListContainerElementUI* MakeRow(int index) {
  auto* row = new CListContainerElementUI();
  row->ApplyAttributeList(index % 2 ? L"height=\"30\" bkcolor=\"#FFFFFFFF\"" : L"height=\"30\" bkcolor=\"#FFF9F9F9\"");
  auto* cells = new CHorizontalLayoutUI();
  auto* check = new CCheckBoxUI();
  check->ApplyAttributeList(L"width=\"178\" padding=\"15, 0, 0, 0\" font=\"3\"");
  check->SetName(L"row" + std::to_wstring(index));
  cells->Add(check);
  auto* state = new CLabelUI();
  state->SetText(L"state");
  cells->Add(state);
  row->Add(cells);
  return row;
}

}  // namespace

TEST(Layout, RectanglesOfATestSkin) {
  InstallSkin({{"scrollbar.xml", kScrollbar}, {"main.xml", kLayout}});
  RecordingWindow w(L"main.xml");
  ASSERT_TRUE(w.Open());
  TestDriver::Layout(w);
  EXPECT_EQ(w.GetClientSize().cx, 580);
  EXPECT_EQ(w.GetClientSize().cy, 482);
  EXPECT_EQ(w.GetPaintManager().GetCaptionHeight(), 35);
  auto pos = [&](const wchar_t* name) { return TestDriver::Find(w, name)->GetPos(); };
  EXPECT_EQ(pos(L"title"), (RECT{0, 0, 580, 32}));
  EXPECT_EQ(pos(L"logo"), (RECT{8, 8, 24, 24}));
  EXPECT_EQ(pos(L"closebtn"), (RECT{548, 0, 580, 32}));
  EXPECT_EQ(pos(L"caption"), (RECT{30, 0, 548, 32}));
  // Body: 482 - 32 (title) - 30 (check box) = 420 high; inset 10, child padding 5.
  EXPECT_EQ(pos(L"body"), (RECT{0, 32, 580, 452}));
  EXPECT_EQ(pos(L"fixed"), (RECT{10, 42, 570, 82}));
  // 400 inner - 40 - 49 - 3 * 5 padding = 296 shared by two; the hidden label takes nothing.
  EXPECT_EQ(pos(L"shareA"), (RECT{10, 87, 570, 235}));
  EXPECT_EQ(pos(L"shareB"), (RECT{10, 240, 570, 388}));
  EXPECT_EQ(pos(L"status"), (RECT{10, 393, 570, 442}));
  RECT fit = pos(L"fit");
  EXPECT_EQ(fit.left, 25);
  EXPECT_GT(fit.Width(), 20);  // fitted to "Status"
  EXPECT_LT(fit.Width(), 80);
  EXPECT_EQ(pos(L"ok"), (RECT{449, 403, 570, 433}));
  EXPECT_EQ(pos(L"rest").left, fit.right);
  EXPECT_EQ(pos(L"rest").right, 449);
  EXPECT_EQ(pos(L"floater"), (RECT{100, 200, 150, 260}));
  // The window's own default for CheckBox applied before the element's attributes.
  auto* check = dynamic_cast<CCheckBoxUI*>(TestDriver::Find(w, L"check"));
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->GetClass(), L"CheckBoxUI");
  // Shared font 3 serves a later window too.
  EXPECT_EQ(w.GetPaintManager().GetFont(3).size, 12);
  w.DestroyWindow();
  CPaintManagerUI other;
  EXPECT_EQ(other.GetFont(3).name, L"微软雅黑");
}

TEST(Layout, HiddenRowsTakeNoSpaceAndLongListsScroll) {
  InstallSkin({{"scrollbar.xml", kScrollbar}, {"list.xml", kListLayout}});
  RecordingWindow w(L"list.xml");
  ASSERT_TRUE(w.Open());
  auto* list = dynamic_cast<CListUI*>(TestDriver::Find(w, L"list"));
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < 5; ++i) list->Add(MakeRow(i));
  list->GetItemAt(1)->SetVisible(false);
  TestDriver::Layout(w);
  EXPECT_EQ(TestDriver::Find(w, L"head")->GetPos(), (RECT{15, 0, 193, 30}));
  EXPECT_EQ(list->GetItemAt(0)->GetPos(), (RECT{0, 30, 400, 60}));
  EXPECT_EQ(list->GetItemAt(2)->GetPos(), (RECT{0, 60, 400, 90}));  // row 1 hidden: row 2 moves up
  EXPECT_EQ(TestDriver::Find(w, L"row2")->GetPos(), (RECT{15, 60, 193, 90}));
  ASSERT_NE(list->GetList()->GetVerticalScrollBar(), nullptr);
  EXPECT_FALSE(list->GetList()->GetVerticalScrollBar()->IsVisible());

  for (int i = 5; i < 200; ++i) list->Add(MakeRow(i));
  TestDriver::Layout(w);
  CScrollBarUI* bar = list->GetList()->GetVerticalScrollBar();
  EXPECT_TRUE(bar->IsVisible());
  EXPECT_EQ(bar->GetPos(), (RECT{384, 30, 400, 300}));
  EXPECT_EQ(list->GetItemAt(0)->GetPos().right, 384);  // rows make room for the bar
  EXPECT_EQ(list->GetList()->GetScrollRange(), 199 * 30 - 270);
  TestDriver::Wheel(w, POINT{200, 150}, -1);
  TestDriver::Layout(w);
  EXPECT_EQ(list->GetList()->GetScrollPos(), 30);
  EXPECT_EQ(list->GetItemAt(0)->GetPos().top, 0);
  list->GetList()->SetScrollPos(1 << 20);
  EXPECT_EQ(list->GetList()->GetScrollPos(), list->GetList()->GetScrollRange());
  // A click lands on the row drawn under the mouse after scrolling.
  TestDriver::Layout(w);
  CControlUI* last = list->GetItemAt(199);
  EXPECT_EQ(last->GetPos().bottom, 300);
  EXPECT_EQ(w.GetPaintManager().FindControl(POINT{100, 285}), TestDriver::Find(w, L"row199"));
  w.DestroyWindow();
}

TEST(Layout, BrokenLayoutsFailCleanly) {
  InstallSkin({{"bad.xml", "<Window size=\"100,100\"><VerticalLayout><Label"},
               {"unknown.xml", "<Window size=\"100,100\"><VerticalLayout><Blink name=\"b\"/><Label name=\"l\"/>"
                               "</VerticalLayout></Window>"},
               {"loop.xml", "<Window size=\"100,100\"><Include source=\"loop.xml\"/><VerticalLayout/></Window>"}});
  CPaintManagerUI pm;
  EXPECT_EQ(CDialogBuilder::Create(L"bad.xml", &pm), nullptr);
  EXPECT_EQ(CDialogBuilder::Create(L"missing.xml", &pm), nullptr);
  CControlUI* root = CDialogBuilder::Create(L"unknown.xml", &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  EXPECT_EQ(pm.FindControl(L"b"), nullptr);  // skipped, logged
  EXPECT_NE(pm.FindControl(L"l"), nullptr);
  CPaintManagerUI pm2;
  CControlUI* looped = CDialogBuilder::Create(L"loop.xml", &pm2);  // include loop cut off, no hang
  EXPECT_NE(looped, nullptr);
  delete looped;
  RecordingWindow w(L"bad.xml");
  EXPECT_TRUE(w.Open());  // a window whose skin fails is still a window (empty), never a crash
  w.DestroyWindow();
}
