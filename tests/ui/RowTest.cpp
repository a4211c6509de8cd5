// Work list rows built in code: colours by position, cells, tooltips, the count label.
#include <gtest/gtest.h>

#include <string>

#include "UiTestSupport.h"
#include "WorkDlgHarness.h"
#include "platform/Text.h"
#include "toolkit/Render.h"
#include "toolkit/TestDriver.h"
#include "ui/Language.h"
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
  EXPECT_EQ(row.GetTypeCell()->GetFixedWidth(), 178);
  EXPECT_EQ(row.GetCells()->GetItemAt(0), row.GetTypeCell());
  EXPECT_EQ(row.GetTypeCell()->GetItemAt(0), row.GetCheckBox());
  EXPECT_EQ(row.GetVersionLabel()->GetRawText(), L"");
  EXPECT_EQ(row.GetVersionLabel()->GetToolTip(), L"");
  EXPECT_FALSE(row.GetVersionLabel()->IsResourceText());
  EXPECT_EQ(row.GetVersionLabel()->GetFixedWidth(), 100);
  EXPECT_EQ(row.GetSizeLabel()->GetRawText(), L"1.50 MB");
  EXPECT_EQ(row.GetSizeLabel()->GetFixedWidth(), 96);
  EXPECT_TRUE(row.GetStateLabel()->IsResourceText());
  EXPECT_EQ(row.GetStateLabel()->GetRawText(), L"ids_check_ing_updata");
  // cells: type (check box), separator, version, separator, size, separator, state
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

TEST(WorkListRow, CountLabelAndPatchButtonFollowTheTypeName) {
  CMyListContainerElementUI row(3, L"ids_patch_file", L"-", L"-", L"ids_wait_to_be_downloaded");
  EXPECT_EQ(row.GetCountLabel(), nullptr);
  EXPECT_EQ(row.GetPatchButton(), nullptr);
  row.AddCountLabel(12);
  row.AddPatchButton();
  ASSERT_NE(row.GetCountLabel(), nullptr);
  EXPECT_EQ(row.GetCountLabel()->GetRawText(), L"12/12");
  EXPECT_EQ(row.GetCountLabel()->GetToolTip(), L"12/12");
  EXPECT_EQ(row.GetTypeCell()->GetItemAt(1), row.GetCountLabel());
  EXPECT_EQ(row.GetTypeCell()->GetItemAt(2), row.GetPatchButton());
  EXPECT_EQ(row.GetCells()->GetCount(), 7);
  EXPECT_EQ(row.GetPatchButton()->GetName(), L"WaitDownloadButton");
  EXPECT_EQ(row.GetPatchButton()->GetBkImage(), L"wait_download.png");
  EXPECT_EQ(row.GetPatchButton()->GetFixedWidth(), 16);
}

// The patch row of a real work dialog, with a scroll bar showing: in every language each state
// the row can show, and its count, are drawn whole (neither is cut to an ellipsis).
TEST(WorkListRow, PatchRowShowsStateAndCountWholeInEveryLanguage) {
  ASSERT_TRUE(uitest::EnsureSkin());
  const int languages[] = {ui::kLangSimplifiedChinese, ui::kLangTraditionalChinese, ui::kLangEnglish};
  const wchar_t* states[] = {L"ids_wait_to_be_downloaded", L"ids_download_ing_ing", L"ids_download_failed",
                             L"ids_download_completed", L"ids_check_ing_updata", L"ids_check_failed"};
  for (int language : languages) {
    ASSERT_TRUE(ui::LoadLanguage(language));
    uitest::WorkDlgHarness h(ui::WorkDlgMode::Download);
    for (int i = 0; i < 20; ++i) h.AddItem(L"norwen_win_client", DataItemState::Unchecked, 10);
    h.AddItem(kPatchItemName, DataItemState::Unchecked, 20);
    for (uintptr_t i = 0; i < h.Engine().items.size(); ++i) h.Event(LogicEvent::CheckItemAdded, i);
    h.Engine().patchList.resize(1045);  // the widest count a real library gives
    h.Engine().items.back().state = DataItemState::Pending;
    h.Event(LogicEvent::CheckItemResult, h.Engine().items.size() - 1);
    ui::CMyListContainerElementUI* row = h.Row(h.Engine().items.size() - 1);
    ASSERT_NE(row->GetCountLabel(), nullptr);
    toolkit::CPaintManagerUI& pm = h.Dlg().GetPaintManager();
    for (const wchar_t* state : states) {
      SCOPED_TRACE(language);
      SCOPED_TRACE(platform::WideToUtf8(state));
      row->SetStateText(state);
      toolkit::TestDriver::Layout(h.Dlg());
      for (toolkit::CLabelUI* cell : {row->GetStateLabel(), row->GetCountLabel()}) {
        const toolkit::RECT rc = cell->GetPos();
        const int needed = toolkit::MeasureText(cell->GetText(), pm.GetFont(cell->GetFont())).cx;
        EXPECT_GE(rc.right - rc.left, needed) << platform::WideToUtf8(cell->GetText());
      }
      // The type's name beside them (after the box image's 20 pixels) is whole too.
      const toolkit::RECT box = row->GetCheckBox()->GetPos();
      const int nameNeeded = toolkit::MeasureText(row->GetCheckBox()->GetText(), pm.GetFont(3)).cx + 20;
      EXPECT_GE(box.right - box.left, nameNeeded);
      // The count and the button stay inside the type column.
      EXPECT_LE(row->GetPatchButton()->GetPos().right, row->GetTypeCell()->GetPos().right);
    }
    if (language == ui::kLangEnglish) {
      row->SetStateText(L"ids_wait_to_be_downloaded");
      toolkit::TestDriver::Layout(h.Dlg());
      for (toolkit::CControlUI* c = row->GetParent(); c != nullptr; c = c->GetParent()) {
        if (auto* scrolled = dynamic_cast<toolkit::CContainerUI*>(c); scrolled && scrolled->GetScrollRange() > 0) {
          scrolled->ScrollToControl(row);
          break;
        }
      }
      toolkit::TestDriver::Layout(h.Dlg());
      toolkit::TestDriver::Screenshot(h.Dlg(), toolkit::TestDriver::ScreenshotDir() + "/ui_workdlg_patch_row_en.png");
    }
  }
}

}  // namespace
