// The selected-patches view and the openings of both patch dialogs through their buttons, on real
// windows (offscreen): the work dialog's patch button, and the selection dialog's view link.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <functional>

#include "PatchDlgFixture.h"
#include "toolkit/TestDriver.h"
#include "ui/MySelectedPatchListUI.h"
#include "ui/PathSelectedDlg.h"

namespace {

using toolkit::TestDriver;
using uitest::PatchDlgFixture;
using uitest::WhenOpen;

struct ShownRow {
  std::wstring kbid, name, description, date;
  uint32_t bk;
  bool operator==(const ShownRow&) const = default;
};

std::vector<ShownRow> ShownRows(ui::PatchSlectedDlg& dlg) {
  std::vector<ShownRow> out;
  toolkit::CListUI* list = dlg.List();
  for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
    auto* row = dynamic_cast<ui::MySelectedPatchListUI*>(list->GetItemAt(i));
    if (row == nullptr) {
      out.push_back({L"<" + list->GetItemAt(i)->GetRawText() + L">", L"", L"", L"", 0});
      continue;
    }
    out.push_back({row->GetKbidLabel()->GetText(), row->GetNameLabel()->GetText(),
                   row->GetDescriptionLabel()->GetText(), row->GetDateLabel()->GetText(), row->GetBkColor()});
  }
  return out;
}

// The "no data" line is really on screen: a line of height, with dark text pixels in it.
void ExpectNoDataLineDrawn(ui::PatchSlectedDlg& dlg) {
  const std::string path = TestDriver::ScreenshotDir() + "/PatchSelectedDlg_empty.png";
  ASSERT_TRUE(TestDriver::Screenshot(dlg, path));
  const toolkit::RECT line = dlg.List()->GetItemAt(0)->GetPos();
  EXPECT_GE(line.Height(), 16);
  cairo_surface_t* surface = dlg.GetPaintManager().GetSurface();
  ASSERT_NE(surface, nullptr);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  int dark = 0;
  for (int y = std::max(0, line.top); y < line.bottom; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = std::max(0, line.left); x < line.right; ++x) {
      if ((row[x] & 0xFFu) < 0x80u && ((row[x] >> 8) & 0xFFu) < 0x80u) ++dark;
    }
  }
  EXPECT_GT(dark, 20) << "the no-data line shows no text";
}

std::vector<ShownRow> ShowSelected(const std::vector<ui::MyPatchFilterListUI*>& rows, toolkit::HWND parent) {
  ui::PatchSlectedDlg dlg(&rows);
  dlg.Create(parent, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, ui::kExStyleAppDialog);
  dlg.ShowWindow(true, true);
  TestDriver::RunUntilIdle(200);
  std::vector<ShownRow> shown = ShownRows(dlg);
  if (shown.size() == 1 && shown[0].kbid == L"<ids_no_data_now>") ExpectNoDataLineDrawn(dlg);
  EXPECT_TRUE(TestDriver::Click(dlg, L"Selectedclosebtn"));
  TestDriver::RunUntilIdle(200);
  EXPECT_FALSE(toolkit::IsWindow(dlg.GetHWND()));
  return shown;
}

ShownRow Row(const char* kb, int day, uint32_t bk) {
  const std::wstring k(kb, kb + strlen(kb));
  return {k, L"name " + k, L"description of " + k, L"2021-11-" + std::to_wstring(day), bk};
}

constexpr uint32_t kGrey = 0xFFF9F9F9u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Only the rows checked now are shown, hidden ones included, grey and white in turn; nothing
// checked shows the one "no data" line; the view changes nothing.
TEST_F(PatchDlgFixture, SelectedViewShowsTheRowsCheckedNow) {
  MakePatches({{"KB1", true, 1}, {"KB2", false, 1}, {"KB3", true, 1}, {"KB4", true, 1}});
  OpenFilter();
  ASSERT_TRUE(TestDriver::TypeText(*filter, L"PatchIDEdit", L"KB4"));  // hides KB1..KB3
  TestDriver::RunUntilIdle(300);
  ASSERT_FALSE(filter->Rows()[0]->IsVisible());
  EXPECT_EQ(ShowSelected(filter->Rows(), filter->GetHWND()),
            (std::vector<ShownRow>{Row("KB1", 28, kGrey), Row("KB3", 26, kWhite), Row("KB4", 25, kGrey)}));
  EXPECT_TRUE(filter->Rows()[0]->GetCheckBox()->GetCheck());

  // The header starts partial (KB2 is unchecked): a first click checks the visible rows, a second
  // one unchecks them: KB4 only.
  for (int click = 0; click < 2; ++click) {
    ASSERT_TRUE(TestDriver::Click(*filter, L"PatchDataTypeCheck"));
    TestDriver::RunUntilIdle(300);
  }
  ASSERT_FALSE(filter->Rows()[3]->GetCheckBox()->GetCheck());
  TestDriver::Key(*filter, toolkit::VK_TAB);
  ASSERT_TRUE(TestDriver::TypeText(*filter, L"PatchIDEdit", L""));  // focus shows every row again
  TestDriver::RunUntilIdle(300);
  ClickRow(0);
  ClickRow(2);
  EXPECT_EQ(ShowSelected(filter->Rows(), filter->GetHWND()),
            (std::vector<ShownRow>{{L"<ids_no_data_now>", L"", L"", L"", 0}}));
  EXPECT_EQ(EngineSelection(), (std::vector<bool>{true, false, true, true}));

  const std::vector<ui::MyPatchFilterListUI*> none;
  EXPECT_EQ(ShowSelected(none, filter->GetHWND()), (std::vector<ShownRow>{{L"<ids_no_data_now>", L"", L"", L"", 0}}));
}

// The view link opens the view modally over the selection dialog, hiding it meanwhile.
TEST_F(PatchDlgFixture, ViewLinkOpensTheSelectedView) {
  MakePatches({{"KB1", true, 1}, {"KB2", false, 1}});
  OpenFilter();
  std::vector<ShownRow> shown;
  bool openerHidden = false;
  WhenOpen<ui::PatchSlectedDlg>([](ui::PatchSlectedDlg& d) { return d.List() != nullptr; },
                                [&](ui::PatchSlectedDlg& d) {
                                  shown = ShownRows(d);
                                  openerHidden = !filter->IsWindowVisible();
                                  TestDriver::Click(d, L"Selectedclosebtn");
                                });
  ASSERT_TRUE(TestDriver::Click(*filter, L"ClickViewButton"));
  TestDriver::RunUntilIdle(300);
  EXPECT_EQ(shown, (std::vector<ShownRow>{Row("KB1", 28, kGrey)}));
  EXPECT_TRUE(openerHidden);
  EXPECT_TRUE(filter->IsWindowVisible());
  EXPECT_FALSE(FilterClosed());
}

// The work dialog's patch button opens the selection modally; its Confirm reaches the engine.
TEST_F(PatchDlgFixture, PatchButtonOpensTheSelection) {
  MakePatches({{"KB1", true, 100}, {"KB2", true, 200}});
  harness->Event(LogicEvent::CheckFinished, 1);  // the button acts once the check has ended
  harness->TaskThreadEnded(TaskType::CheckUpdate);
  bool opened = false;
  WhenOpen<ui::PatchFilterDlg>([](ui::PatchFilterDlg& d) { return d.IsFilled(); },
                               [&](ui::PatchFilterDlg& d) {
                                 opened = true;
                                 uitest::ClickControl(d, d.Rows()[0]->GetCheckBox());
                                 TestDriver::Click(d, L"ConfirmButton");
                               });
  ASSERT_TRUE(TestDriver::Click(harness->Dlg(), L"WaitDownloadButton"));
  TestDriver::RunUntilIdle(300);
  EXPECT_TRUE(opened);
  EXPECT_EQ(EngineSelection(), (std::vector<bool>{false, true}));
  EXPECT_EQ(PatchRow()->GetCountLabel()->GetText(), L"1/2");
  EXPECT_TRUE(harness->Dlg().IsWindowVisible());
}

}  // namespace
