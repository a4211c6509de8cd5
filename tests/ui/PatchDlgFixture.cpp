// Patch dialog test support; see PatchDlgFixture.h.
#include "PatchDlgFixture.h"

#include "UiTestSupport.h"
#include "platform/Text.h"
#include "toolkit/TestDriver.h"
#include "ui/Language.h"

namespace uitest {

bool ClickControl(toolkit::WindowImplBase& window, toolkit::CControlUI* control) {
  if (control == nullptr) return false;
  toolkit::TestDriver::Layout(window);
  const toolkit::RECT& rc = control->GetPos();
  return toolkit::TestDriver::ClickAt(window, toolkit::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
}

void PatchDlgFixture::SetUp() {
  ASSERT_TRUE(EnsureSkin());
  ASSERT_TRUE(ui::LoadLanguage(ui::kLangEnglish));
  boxes = std::make_unique<BoxRecorder>();
  harness = std::make_unique<WorkDlgHarness>(ui::WorkDlgMode::Download);
}

void PatchDlgFixture::TearDown() {
  if (filter && !FilterClosed()) filter->Close(1);
  toolkit::TestDriver::RunUntilIdle(300);
  filter.reset();
  harness.reset();
  boxes.reset();
}

void PatchDlgFixture::MakePatches(const std::vector<TestPatch>& patches) {
  harness->AddItem(L"norwen_win_client", DataItemState::Unchecked, 10);
  harness->AddItem(kPatchItemName, DataItemState::Unchecked, 0);
  CLogic& engine = harness->Engine();
  DataItem& item = engine.items.back();
  item.key = kPatchItemKey;
  int day = 28;
  for (const TestPatch& p : patches) {
    PatchEntry entry;
    entry.kbid = p.kbid;
    entry.name = L"name " + platform::Utf8ToWide(p.kbid);
    entry.description = L"description of " + platform::Utf8ToWide(p.kbid);
    entry.publishDate = L"2021-11-" + std::to_wstring(day--);
    entry.selected = p.selected;
    engine.patchList.emplace_back(p.kbid, entry);
    engine.patchKbids[p.kbid] = p.selected;
    DownloadRecord file;
    file.fileName = p.kbid + ".msu";
    file.kbid = p.kbid;
    file.fileSize = p.fileSize;
    item.files.push_back(file);
    item.totalBytes += static_cast<int64_t>(p.fileSize);
  }
  harness->Event(LogicEvent::CheckItemAdded, 0);
  harness->Event(LogicEvent::CheckItemAdded, 1);
  item.state = DataItemState::Pending;
  harness->Event(LogicEvent::CheckItemResult, 1);
  ASSERT_NE(PatchRow(), nullptr);
  ASSERT_NE(PatchRow()->GetPatchButton(), nullptr);
}

ui::PatchFilterDlg& PatchDlgFixture::OpenFilter(bool waitFilled) {
  filter = std::make_unique<ui::PatchFilterDlg>(&harness->Engine(), &harness->Dlg().Rows());
  filter->Create(harness->Dlg().GetHWND(), ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, ui::kExStyleAppDialog);
  filter->ShowWindow(true, true);
  if (!waitFilled) return *filter;
  RunUntil([this] { return filter->IsFilled(); }, 5000);
  toolkit::TestDriver::RunUntilIdle(300);
  return *filter;
}

bool PatchDlgFixture::FilterClosed() const {
  return filter == nullptr || !toolkit::IsWindow(filter->GetHWND());
}

void PatchDlgFixture::ClickRow(size_t i) {
  ASSERT_LT(i, filter->Rows().size());
  ASSERT_TRUE(ClickControl(*filter, filter->Rows()[i]->GetCheckBox()));
  toolkit::TestDriver::RunUntilIdle(300);
}

bool PatchDlgFixture::RowChecked(size_t i) const { return filter->Rows()[i]->GetCheckBox()->GetCheck(); }

std::vector<bool> PatchDlgFixture::EngineSelection() const {
  std::vector<bool> out;
  for (const auto& entry : harness->Engine().patchList) out.push_back(entry.second.selected);
  return out;
}

}  // namespace uitest
