// Tooltips come only after the pointer moved onto a control and rested there, and go away with
// everything that moves the content or the pointer away: the wheel, rows added or removed, the
// pointer leaving, the window losing the focus, a modal window opening over it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/toolkit/SkinFixture.h"
#include "toolkit/TestDriver.h"

using namespace toolkit;
using namespace toolkit_test;

namespace {

const char* kRows =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Window size=\"300,200\"><VerticalLayout>"
    "<List name=\"list\" vscrollbar=\"true\"><ListHeader height=\"20\"/></List>"
    "</VerticalLayout></Window>";

class ToolTips : public ::testing::Test {
 public:
  void SetUp() override {
    InstallSkin({{"rows.xml", kRows}});
    ASSERT_TRUE(w.Open());
    list = dynamic_cast<CListUI*>(TestDriver::Find(w, L"list"));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 20; ++i) AddRow(i);
    w.ShowWindow();
    TestDriver::RunUntilIdle(200);
  }
  void TearDown() override { w.DestroyWindow(); }

  void AddRow(int i) {
    auto* row = new CLabelUI();
    row->ApplyAttributeList(L"height=\"30\"");
    row->SetText(L"row " + std::to_wstring(i));
    row->SetToolTip(L"tip " + std::to_wstring(i));
    list->Add(row);
  }
  void AddRowAt0WithoutTip() {
    auto* row = new CLabelUI();
    row->ApplyAttributeList(L"height=\"30\"");
    list->AddAt(row, 0);
  }
  void Move(int x, int y) { w.HandleMessage(WM_MOUSEMOVE, 0, MakeMouseLParam(x, y)); }
  std::wstring Shown() { return w.GetPaintManager().GetShownToolTip(); }
  // Enters the window and moves onto the first row, then rests until its tooltip shows.
  void RestOnFirstRow() {
    Move(40, 22);
    Move(50, 30);
    TestDriver::RunFor(700);
    ASSERT_EQ(Shown(), L"tip 0");
  }

  RecordingWindow w{L"rows.xml"};
  CListUI* list = nullptr;
};

}  // namespace

TEST_F(ToolTips, EachWayOfLeavingTheRestHidesIt) {
  struct Case {
    const char* what;
    std::function<void(ToolTips&)> act;
    std::wstring after;  // the tooltip once the pointer rested again without moving
  };
  const Case cases[] = {
      // The rows moved under the pointer: the row under it now gets its own tooltip after a rest.
      {"wheel", [](ToolTips& t) { TestDriver::Wheel(t.w, POINT{50, 30}, -1); }, L"tip 1"},
      {"row removed", [](ToolTips& t) { t.list->RemoveAt(0); }, L"tip 1"},
      {"row added", [](ToolTips& t) { t.AddRowAt0WithoutTip(); }, L""},
      // The pointer went away: nothing shows until it moves inside again.
      {"pointer left", [](ToolTips& t) { t.w.HandleMessage(WM_MOUSELEAVE, 0, 0); }, L""},
      {"focus lost", [](ToolTips& t) { t.w.HandleMessage(WM_KILLFOCUS, 0, 0); }, L""},
      {"window hidden and shown", [](ToolTips& t) { t.w.ShowWindow(false); t.w.ShowWindow(true); }, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list->RemoveAll();
    for (int i = 0; i < 20; ++i) AddRow(i);
    TestDriver::RunUntilIdle(200);
    RestOnFirstRow();
    c.act(*this);
    EXPECT_EQ(Shown(), L"");
    TestDriver::RunFor(1100);  // a rest long enough for the delay twice
    EXPECT_EQ(Shown(), c.after);
  }
}

TEST_F(ToolTips, AWindowOpenedUnderARestingPointerShowsNone) {
  // The first move only tells where the pointer is (the window appeared under it).
  Move(50, 30);
  TestDriver::RunFor(700);
  EXPECT_EQ(Shown(), L"");
  Move(51, 30);
  TestDriver::RunFor(700);
  EXPECT_EQ(Shown(), L"tip 0");
}

TEST_F(ToolTips, AModalWindowOverTheOwnerTakesItsTooltipAway) {
  RestOnFirstRow();
  RecordingWindow dlg(L"rows.xml");
  ASSERT_TRUE(dlg.Open(w.GetHWND()));
  std::wstring duringModal = L"?";
  PostTask([&] {
    TestDriver::RunFor(700);
    duringModal = Shown();
    dlg.Close(1);
  });
  dlg.ShowModal();
  EXPECT_EQ(duringModal, L"");
}
