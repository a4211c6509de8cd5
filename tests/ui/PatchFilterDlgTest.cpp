// The patch selection dialog on a real work dialog (offscreen): the fill, the header box, the
// search, and what Confirm and Cancel leave in the engine and in the work dialog's patch row.
#include <gtest/gtest.h>

#include "PatchDlgFixture.h"
#include "toolkit/TestDriver.h"
#include "ui/FormatByteSize.h"

namespace {

using toolkit::TestDriver;
using uitest::PatchDlgFixture;
using uitest::SeenBox;

std::wstring Raw(toolkit::WindowImplBase& w, const wchar_t* name) {
  toolkit::CControlUI* c = w.GetPaintManager().FindControl(name);
  return c ? c->GetRawText() : L"<missing>";
}

bool HeaderChecked(ui::PatchFilterDlg& dlg) { return TestDriver::IsChecked(dlg, L"PatchDataTypeCheck"); }

TEST_F(PatchDlgFixture, FillShowsThePatchListInOrder) {
  MakePatches({{"KB5001", true, 100}, {"KB5002", false, 200}, {"KB5003", true, 300}});
  ui::PatchFilterDlg& dlg = OpenFilter();
  ASSERT_EQ(dlg.Rows().size(), 3u);
  const uint32_t colors[] = {0xFFF9F9F9u, 0xFFFFFFFFu, 0xFFF9F9F9u};
  for (size_t i = 0; i < 3; ++i) {
    const auto* row = dlg.Rows()[i];
    const std::wstring kb = L"KB500" + std::to_wstring(i + 1);
    EXPECT_EQ(row->GetClass(), L"MyPatchFilterListUI");
    EXPECT_EQ(row->GetCheckBox()->GetText(), kb);
    EXPECT_EQ(row->GetCheckBox()->GetName(), L"checkbox");
    EXPECT_EQ(row->GetNameLabel()->GetText(), L"name " + kb);
    EXPECT_EQ(row->GetDescriptionLabel()->GetText(), L"description of " + kb);
    EXPECT_EQ(row->GetDateLabel()->GetText(), L"2021-11-" + std::to_wstring(28 - i));
    EXPECT_EQ(row->GetNameLabel()->GetToolTip(), row->GetNameLabel()->GetText());
    EXPECT_EQ(row->GetBkColor(), colors[i]) << i;
    EXPECT_EQ(RowChecked(i), i != 1);
  }
  EXPECT_EQ(Raw(dlg, L"LabelMid"), L"2");
  // Some but not all checked: the header shows the partial state, checked.
  EXPECT_TRUE(dlg.IsPartial());
  EXPECT_TRUE(dlg.HeaderShowsPartial());
  EXPECT_TRUE(HeaderChecked(dlg));

  // A header click checks every row; a second one unchecks them all.
  ASSERT_TRUE(TestDriver::Click(dlg, L"PatchDataTypeCheck"));
  TestDriver::RunUntilIdle(300);
  EXPECT_TRUE(RowChecked(0) && RowChecked(1) && RowChecked(2));
  EXPECT_TRUE(HeaderChecked(dlg));
  EXPECT_FALSE(dlg.IsPartial());
  EXPECT_FALSE(dlg.HeaderShowsPartial());
  EXPECT_EQ(Raw(dlg, L"LabelMid"), L"3");
  ASSERT_TRUE(TestDriver::Click(dlg, L"PatchDataTypeCheck"));
  TestDriver::RunUntilIdle(300);
  EXPECT_FALSE(RowChecked(0) || RowChecked(1) || RowChecked(2));
  EXPECT_FALSE(HeaderChecked(dlg));
  EXPECT_EQ(Raw(dlg, L"LabelMid"), L"0");
}

// A list longer than one batch arrives whole and in order.
TEST_F(PatchDlgFixture, LongListIsFilledInBatches) {
  std::vector<uitest::TestPatch> patches;
  const size_t n = ui::PatchFilterDlg::kFillBatch * 2 + 5;
  for (size_t i = 0; i < n; ++i) patches.push_back({"KB" + std::to_string(100000 + i), i % 3 != 0, 1});
  MakePatches(patches);
  ui::PatchFilterDlg& dlg = OpenFilter();
  ASSERT_TRUE(dlg.IsFilled());
  ASSERT_EQ(dlg.Rows().size(), n);
  size_t checked = 0;
  for (size_t i = 0; i < n; ++i) {
    EXPECT_EQ(dlg.Rows()[i]->GetCheckBox()->GetText(), L"KB" + std::to_wstring(100000 + i));
    checked += RowChecked(i) ? 1 : 0;
  }
  EXPECT_EQ(Raw(dlg, L"LabelMid"), std::to_wstring(checked));
}

TEST_F(PatchDlgFixture, SearchByPatchNumber) {
  MakePatches({{"KB100", true, 1}, {"KB101", true, 1}, {"KB200", true, 1}, {"kb300", true, 1}});
  ui::PatchFilterDlg& dlg = OpenFilter();
  // While the field shows its placeholder a search is refused.
  ASSERT_TRUE(TestDriver::Click(dlg, L"SearchImageButton"));
  TestDriver::RunUntilIdle(300);
  ASSERT_EQ(boxes->boxes.size(), 1u);
  EXPECT_EQ(boxes->boxes[0], (SeenBox{1, L"ids_error", L"ids_enter_patch_num"}));

  struct Case {
    const wchar_t* term;
    std::vector<bool> visible;
  };
  const Case cases[] = {
      {L"KB1", {true, true, false, false}},
      {L"01", {false, true, false, false}},
      {L"kb", {false, false, false, true}},       // case counts
      {L"KB1000", {false, false, false, false}},  // longer than every number
      {L"0", {true, true, true, true}},
  };
  for (const Case& c : cases) {
    // Focusing the field empties it and shows every row; typing searches on each change.
    TestDriver::Key(dlg, toolkit::VK_TAB);  // focus away, so the next click focuses the field anew
    ASSERT_TRUE(TestDriver::TypeText(dlg, L"PatchIDEdit", c.term));
    TestDriver::RunUntilIdle(300);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(dlg.Rows()[i]->IsVisible(), c.visible[i]) << c.term << " row " << i;
      EXPECT_EQ(dlg.Rows()[i]->GetCheckBox()->IsEnabled(), c.visible[i]) << c.term << " row " << i;
    }
  }
  // No match: the header is unchecked while the count still holds the hidden checked rows.
  TestDriver::Key(dlg, toolkit::VK_TAB);
  ASSERT_TRUE(TestDriver::TypeText(dlg, L"PatchIDEdit", L"XYZ"));
  TestDriver::RunUntilIdle(300);
  EXPECT_FALSE(HeaderChecked(dlg));
  EXPECT_EQ(Raw(dlg, L"LabelMid"), L"4");
  EXPECT_EQ(TestDriver::Text(dlg, L"PatchIDEdit"), L"XYZ");
}

// The header acts on the visible rows only; hidden rows keep their check and are written back.
TEST_F(PatchDlgFixture, HeaderActsOnVisibleRowsAndConfirmKeepsHiddenOnes) {
  MakePatches({{"KB100", true, 10}, {"KB200", true, 20}, {"KB300", true, 40}});
  ui::PatchFilterDlg& dlg = OpenFilter();
  ASSERT_TRUE(TestDriver::TypeText(dlg, L"PatchIDEdit", L"KB2"));
  TestDriver::RunUntilIdle(300);
  ASSERT_TRUE(TestDriver::Click(dlg, L"PatchDataTypeCheck"));  // unchecks KB200 only
  TestDriver::RunUntilIdle(300);
  EXPECT_TRUE(RowChecked(0));
  EXPECT_FALSE(RowChecked(1));
  EXPECT_TRUE(RowChecked(2));
  EXPECT_EQ(Raw(dlg, L"LabelMid"), L"2");
  ASSERT_TRUE(TestDriver::Click(dlg, L"ConfirmButton"));
  TestDriver::RunUntilIdle(300);
  EXPECT_TRUE(FilterClosed());
  EXPECT_EQ(EngineSelection(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(PatchRow()->GetSizeLabel()->GetText(), FormatByteSize(50));
}

TEST_F(PatchDlgFixture, ConfirmWritesTheChoiceIntoEngineAndPatchRow) {
  MakePatches({{"KB1", true, 1000}, {"KB2", true, 2000}, {"KB3", true, 4000}, {"KB4", true, 8000},
               {"KB5", true, 16000}});
  OpenFilter();
  for (size_t i : {0u, 2u, 4u}) ClickRow(i);  // leaves KB2 and KB4
  EXPECT_EQ(Raw(*filter, L"LabelMid"), L"2");
  ASSERT_TRUE(TestDriver::Click(*filter, L"ConfirmButton"));
  TestDriver::RunUntilIdle(300);
  ASSERT_TRUE(FilterClosed());
  EXPECT_TRUE(boxes->boxes.empty());

  CLogic& engine = harness->Engine();
  EXPECT_EQ(EngineSelection(), (std::vector<bool>{false, true, false, true, false}));
  EXPECT_EQ(engine.patchKbids, (std::map<std::string, bool>{
                                   {"KB1", false}, {"KB2", true}, {"KB3", false}, {"KB4", true}, {"KB5", false}}));
  std::vector<int32_t> fileFlags;
  for (const DownloadRecord& f : PatchItem().files) fileFlags.push_back(f.selected);
  EXPECT_EQ(fileFlags, (std::vector<int32_t>{0, 1, 0, 1, 0}));
  EXPECT_EQ(PatchRow()->GetCountLabel()->GetText(), L"2/5");
  EXPECT_EQ(PatchRow()->GetCountLabel()->GetToolTip(), L"2/5");
  EXPECT_EQ(PatchRow()->GetSizeLabel()->GetText(), FormatByteSize(10000));
  EXPECT_TRUE(PatchRow()->GetCheckBox()->GetCheck());
  EXPECT_TRUE(PatchItem().selected);
  EXPECT_EQ(PatchItem().totalBytes, 31000);  // left as the check found it
  EXPECT_EQ(PatchItem().state, DataItemState::Pending);
}

TEST_F(PatchDlgFixture, ConfirmWithNothingCheckedAsksFirst) {
  MakePatches({{"KB1", true, 1000}, {"KB2", true, 2000}});
  OpenFilter();
  ASSERT_TRUE(TestDriver::Click(*filter, L"PatchDataTypeCheck"));  // unchecks both
  TestDriver::RunUntilIdle(300);
  ASSERT_FALSE(RowChecked(0) || RowChecked(1));

  boxes->answers = {0};  // Cancel: the dialog stays and nothing is written
  ASSERT_TRUE(TestDriver::Click(*filter, L"ConfirmButton"));
  TestDriver::RunUntilIdle(500);
  ASSERT_EQ(boxes->boxes.size(), 1u);
  EXPECT_EQ(boxes->boxes[0], (SeenBox{2, L"ids_remind", L"ids_no_patch_contiue"}));
  EXPECT_FALSE(FilterClosed());
  EXPECT_EQ(EngineSelection(), (std::vector<bool>{true, true}));

  boxes->answers = {1};
  ASSERT_TRUE(TestDriver::Click(*filter, L"ConfirmButton"));
  TestDriver::RunUntilIdle(500);
  EXPECT_TRUE(FilterClosed());
  EXPECT_EQ(EngineSelection(), (std::vector<bool>{false, false}));
  for (const DownloadRecord& f : PatchItem().files) EXPECT_EQ(f.selected, 0);
  EXPECT_EQ(PatchRow()->GetCountLabel()->GetText(), L"0/2");
  EXPECT_EQ(PatchRow()->GetSizeLabel()->GetText(), FormatByteSize(0));
  EXPECT_FALSE(PatchRow()->GetCheckBox()->GetCheck());
  EXPECT_FALSE(PatchItem().selected);
}

TEST_F(PatchDlgFixture, CancelAndCloseWriteNothing) {
  for (const wchar_t* button : {L"ConcelButton", L"PathFilterclosebtn"}) {
    SCOPED_TRACE(testing::Message() << std::string(button, button + wcslen(button)));
    harness = std::make_unique<uitest::WorkDlgHarness>(ui::WorkDlgMode::Download);
    MakePatches({{"KB1", true, 1000}, {"KB2", false, 2000}, {"KB3", true, 4000}});
    const std::wstring sizeBefore = PatchRow()->GetSizeLabel()->GetText();
    const auto kbidsBefore = harness->Engine().patchKbids;
    OpenFilter();
    ClickRow(0);
    ClickRow(1);
    ASSERT_TRUE(TestDriver::Click(*filter, button));
    TestDriver::RunUntilIdle(300);
    EXPECT_TRUE(FilterClosed());
    EXPECT_EQ(EngineSelection(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(harness->Engine().patchKbids, kbidsBefore);
    for (const DownloadRecord& f : PatchItem().files) EXPECT_EQ(f.selected, 1);
    EXPECT_EQ(PatchRow()->GetCountLabel()->GetText(), L"3/3");
    EXPECT_EQ(PatchRow()->GetSizeLabel()->GetText(), sizeBefore);
    EXPECT_TRUE(PatchItem().selected);
    filter.reset();
  }
}

// Closing while the rows are still coming in stops the fill and writes nothing.
TEST_F(PatchDlgFixture, CancelDuringTheFillStopsIt) {
  std::vector<uitest::TestPatch> patches;
  const size_t n = ui::PatchFilterDlg::kFillBatch * 8;
  for (size_t i = 0; i < n; ++i) patches.push_back({"KB" + std::to_string(200000 + i), true, 1});
  MakePatches(patches);
  OpenFilter(false);
  ASSERT_TRUE(TestDriver::Click(*filter, L"ConcelButton"));
  TestDriver::RunUntilIdle(500);
  EXPECT_TRUE(FilterClosed());
  EXPECT_FALSE(filter->IsFilled());
  EXPECT_LT(filter->Rows().size(), n);
  EXPECT_EQ(EngineSelection(), std::vector<bool>(n, true));
  EXPECT_EQ(PatchRow()->GetCountLabel()->GetText(), std::to_wstring(n) + L"/" + std::to_wstring(n));
}

}  // namespace
