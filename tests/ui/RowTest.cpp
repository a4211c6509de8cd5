// Work list rows built in code: colours by position, cells, tooltips, the count label.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/MyListContainerElementUI.h"

namespace {

using ui::CMyListContainerElementUI;

TEST(WorkListRow, BackgroundAlternatesFromGrey) {
  for (auto [index, colour] : {std::pair{0, 0xFFF9F9F9u}, {1, 0xFFFFFFFFu}, {2, 0xFFF9F9F9u}}) {
    CMyListContainerElementUI row(index, L"norwen_win_client", L"1.0", L"-", L"ids_check_ing_updata");
    EXPECT_EQ(row.GetBkColor(), colour) << index;
    EXPECT_EQ(row.GetFixedHeight(), 30);
  }
}

TEST(WorkListRow, CellsTextsTooltipsAndKinds) {
  CMyListContainerElementUI row(0, L"norwen_win_client", L"", L"1.50 MB", L"ids_check_ing_updata");
  EXPECT_EQ(row.GetClass(), L"MyListContainerElementUI");
  ASSERT_NE(row.GetCheckBox(), nullptr);
  EXPECT_TRUE(row.GetCheckBox()->GetCheck());
  EXPECT_TRUE(row.GetCheckBox()->IsResourceText());
  EXPECT_EQ(row.GetCheckBox()->GetRawText(), L"norwen_win_client");
  EXPECT_EQ(row.GetCheckBox()->GetUserData(), L"norwen_win_client");
  EXPECT_EQ(row.GetCheckBox()->GetFixedWidth(), 178);
  EXPECT_EQ(row.GetVersionLabel()->GetRawText(), L"");
  EXPECT_EQ(row.GetVersionLabel()->GetToolTip(), L"");
  EXPECT_FALSE(row.GetVersionLabel()->IsResourceText());
  EXPECT_EQ(row.GetVersionLabel()->GetFixedWidth(), 100);
  EXPECT_EQ(row.GetSizeLabel()->GetRawText(), L"1.50 MB");
  EXPECT_EQ(row.GetSizeLabel()->GetFixedWidth(), 96);
  EXPECT_TRUE(row.GetStateLabel()->IsResourceText());
  EXPECT_EQ(row.GetStateLabel()->GetRawText(), L"ids_check_ing_updata");
  // cells: check box, separator, version, separator, size, separator, state
  EXPECT_EQ(row.GetCells()->GetCount(), 7);
  EXPECT_EQ(row.GetCells()->GetItemAt(1)->GetFixedWidth(), 1);

  row.SetVersionText(L"3.0.0.1");
  EXPECT_EQ(row.GetVersionLabel()->GetToolTip(), L"3.0.0.1");
  row.SetSizeText(L"");
  EXPECT_EQ(row.GetSizeLabel()->GetRawText(), L"");
  EXPECT_EQ(row.GetSizeLabel()->GetToolTip(), L"");
  row.SetStateText(L"ids_download_completed");
  EXPECT_EQ(row.GetStateLabel()->GetRawText(), L"ids_download_completed");
}

TEST(WorkListRow, CountLabelAndPatchButtonFollowTheStateCell) {
  CMyListContainerElementUI row(3, L"ids_patch_file", L"-", L"-", L"ids_wait_to_be_downloaded");
  EXPECT_EQ(row.GetCountLabel(), nullptr);
  EXPECT_EQ(row.GetPatchButton(), nullptr);
  row.AddCountLabel(12);
  row.AddPatchButton();
  ASSERT_NE(row.GetCountLabel(), nullptr);
  EXPECT_EQ(row.GetCountLabel()->GetRawText(), L"12/12");
  EXPECT_EQ(row.GetCountLabel()->GetToolTip(), L"12/12");
  EXPECT_EQ(row.GetCells()->GetItemAt(7), row.GetCountLabel());
  EXPECT_EQ(row.GetCells()->GetItemAt(8), row.GetPatchButton());
  EXPECT_EQ(row.GetPatchButton()->GetName(), L"WaitDownloadButton");
  EXPECT_EQ(row.GetPatchButton()->GetBkImage(), L"wait_download.png");
  EXPECT_EQ(row.GetPatchButton()->GetFixedWidth(), 16);
}

}  // namespace
