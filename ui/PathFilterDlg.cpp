// Patch selection dialog; see PathFilterDlg.h.
#include "ui/PathFilterDlg.h"

#include <limits>

#include "foundation/Format.h"
#include "foundation/Logger.h"
#include "platform/Text.h"
#include "ui/FormatByteSize.h"
#include "ui/MsgDlg.h"
#include "ui/PathSelectedDlg.h"

namespace ui {
namespace {

// The next batch of the list fill, and a recount after a click has changed a check box.
constexpr toolkit::UINT kFillMessage = toolkit::WM_USER + 120;
constexpr toolkit::UINT kRecountMessage = toolkit::WM_USER + 121;

constexpr const wchar_t* kPlaceholderId = L"ids_enter_patch_num";
constexpr const wchar_t* kFullImage = L"file='checkbox_image.png' source='14,0,28,14' dest='0,8,16,24'";
constexpr const wchar_t* kPartialImage = L"file='checkbox_image.png' source='28,0,42,14' dest='0,8,16,24'";

bool IsChecked(const MyPatchFilterListUI* row) {
  return row->GetCheckBox() != nullptr && row->GetCheckBox()->GetCheck();
}

}  // namespace

std::wstring FormatPatchSize(uint64_t bytes) {
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  return FormatByteSize(static_cast<int64_t>(bytes > kMax ? kMax : bytes));
}

PatchFilterDlg::PatchFilterDlg(CLogic* engine, const std::vector<CMyListContainerElementUI*>* workRows)
    : workRows_(workRows), engine_(engine) {}

// The rows belong to the list control and go with the window.
PatchFilterDlg::~PatchFilterDlg() = default;

const toolkit::NotifyMap& PatchFilterDlg::GetMessageMap() const {
  static const toolkit::NotifyMap map = {
      toolkit::MapNotify(L"click", &PatchFilterDlg::OnClick),
      toolkit::MapNotify(L"setfocus", &PatchFilterDlg::OnSetFocus),
      toolkit::MapNotify(L"selectchanged", &PatchFilterDlg::OnSelectChanged)};
  return map;
}

int PatchFilterDlg::CountEngineSelected() const {
  int n = 0;
  if (engine_ == nullptr) return 0;
  for (const auto& entry : engine_->patchList) n += entry.second.selected ? 1 : 0;
  return n;
}

void PatchFilterDlg::InitWindow() {
  list_ = FindAs<toolkit::CListUI>(L"PatchDataList");
  header_ = FindAs<toolkit::CCheckBoxUI>(L"PatchDataTypeCheck");
  countLabel_ = FindAs<toolkit::CLabelUI>(L"LabelMid");
  searchEdit_ = FindAs<toolkit::CEditUI>(L"PatchIDEdit");
  closeButton_ = FindAs<toolkit::CButtonUI>(L"PathFilterclosebtn");
  confirmButton_ = FindAs<toolkit::CButtonUI>(L"ConfirmButton");
  cancelButton_ = FindAs<toolkit::CButtonUI>(L"ConcelButton");
  if (countLabel_ != nullptr) countLabel_->SetText(FormatW(L"%d", CountEngineSelected()));
  stop_ = false;
  fillNext_ = 0;
  toolkit::PostMessage(GetHWND(), kFillMessage, 0, 0);
}

void PatchFilterDlg::FillListThreadProc() {
  if (engine_ == nullptr || list_ == nullptr) {
    filled_ = true;
    return;
  }
  if (fillNext_ == 0 && header_ != nullptr && !engine_->items.empty()) {
    header_->SetCheck(engine_->items.back().selected, false);
  }
  const auto& patches = engine_->patchList;
  const size_t end = std::min(patches.size(), fillNext_ + kFillBatch);
  for (; fillNext_ < end && !stop_; ++fillNext_) {
    const PatchEntry& entry = patches[fillNext_].second;
    auto* row = new MyPatchFilterListUI(platform::Utf8ToWide(entry.kbid), entry.name, entry.description,
                                        entry.publishDate, entry.selected);
    row->ApplyAttributeList(PatchRowAttributes(rows_.size()));
    list_->Add(row);
    rows_.push_back(row);
  }
  if (stop_) return;
  if (fillNext_ < patches.size()) {
    toolkit::PostMessage(GetHWND(), kFillMessage, 0, 0);
    return;
  }
  filled_ = true;
  size_t checked = 0;
  for (const MyPatchFilterListUI* row : rows_) checked += IsChecked(row) ? 1 : 0;
  if (countLabel_ != nullptr) countLabel_->SetText(FormatW(L"%d", static_cast<int>(checked)));
  if (checked > 0 && checked < rows_.size()) {
    SetHeader(true, true);
    partial_ = true;
  }
}

// Changes the header only when its look differs, since the recount runs on every message.
void PatchFilterDlg::SetHeader(bool checked, bool partialImage) {
  if (header_ == nullptr) return;
  if (partialImage != headerPartialImage_) {
    header_->SetAttribute(L"selectedimage", partialImage ? kPartialImage : kFullImage);
    headerPartialImage_ = partialImage;
  }
  if (header_->GetCheck() != checked) header_->SetCheck(checked, false);
}

void PatchFilterDlg::Recount() {
  size_t checked = 0, visible = 0, visibleChecked = 0;
  for (const MyPatchFilterListUI* row : rows_) {
    const bool isChecked = IsChecked(row);
    checked += isChecked ? 1 : 0;
    if (!row->IsVisible()) continue;
    ++visible;
    visibleChecked += isChecked ? 1 : 0;
  }
  const std::wstring count = FormatW(L"%d", static_cast<int>(checked));
  if (countLabel_ != nullptr && countLabel_->GetText() != count) countLabel_->SetText(count);
  if (visible > 0 && visibleChecked == visible) {
    SetHeader(true, false);
    partial_ = false;
  } else if (visibleChecked > 0) {
    SetHeader(true, true);
    partial_ = true;
  } else {
    SetHeader(false, false);
    partial_ = false;
  }
}

toolkit::LRESULT PatchFilterDlg::HandleCustomMessage(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM l,
                                                     bool& handled) {
  if (msg == kFillMessage) {
    handled = true;
    if (!stop_) FillListThreadProc();
    return 0;
  }
  if (counting_) Recount();
  if (msg == kRecountMessage) {
    handled = true;
    return 0;
  }
  return DialogBase::HandleCustomMessage(msg, w, l, handled);
}

void PatchFilterDlg::Notify(toolkit::TNotifyUI& msg) {
  if (msg.sType == L"textchanged" && msg.pSender == searchEdit_) SearchPatch();
  DialogBase::Notify(msg);
}

void PatchFilterDlg::SearchPatch() {
  if (searchEdit_ == nullptr) return;
  if (searchEdit_->IsResourceText() && searchEdit_->GetRawText() == kPlaceholderId) {
    ShowMsgDlg(GetHWND(), MsgDlgType::Error, L"ids_error", kPlaceholderId);
    return;
  }
  const std::wstring term = searchEdit_->GetText();
  for (MyPatchFilterListUI* row : rows_) {
    const std::wstring kbid = row->GetCheckBox() != nullptr ? row->GetCheckBox()->GetText() : std::wstring();
    const bool match = term.size() <= kbid.size() && kbid.find(term) != std::wstring::npos;
    row->SetVisible(match);
    if (row->GetCheckBox() != nullptr) row->GetCheckBox()->SetEnabled(match);
  }
}

void PatchFilterDlg::OnSetFocus(toolkit::TNotifyUI& msg) {
  if (searchEdit_ == nullptr || msg.pSender != searchEdit_) return;
  searchEdit_->SetResourceText(false);
  searchEdit_->SetText(L"");
  searchEdit_->SetTextColor(0xFF000000);
  for (MyPatchFilterListUI* row : rows_) {
    row->SetVisible(true);
    if (row->GetCheckBox() != nullptr) row->GetCheckBox()->SetEnabled(true);
  }
}

void PatchFilterDlg::HeaderClick() {
  for (MyPatchFilterListUI* row : rows_) {
    toolkit::CCheckBoxUI* check = row->GetCheckBox();
    if (check == nullptr || !row->IsVisible()) continue;
    check->SetCheck(partial_ ? true : !check->GetCheck(), false);
  }
}

void PatchFilterDlg::OpenSelected() {
  RunModal(std::make_unique<PatchSlectedDlg>(&rows_), GetHWND(), kExStyleAppDialog, this);
}

void PatchFilterDlg::OnClick(toolkit::TNotifyUI& msg) {
  counting_ = true;
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"PatchDataTypeCheck") {
    HeaderClick();
  } else if (name == L"PathFilterclosebtn" || name == L"ConcelButton") {
    stop_ = true;
    Close(1);
  } else if (name == L"ClickViewButton") {
    OpenSelected();
  } else if (name == L"SearchImageButton") {
    SearchPatch();
  } else if (name == L"ConfirmButton") {
    if (!Confirm()) return;
  }
  // The header box changes its own state after this click: recount once it has.
  toolkit::PostMessage(GetHWND(), kRecountMessage, 0, 0);
  DialogBase::OnClick(msg);
}

bool PatchFilterDlg::Confirm() {
  bool any = false;
  for (const MyPatchFilterListUI* row : rows_) any = any || IsChecked(row);
  if (!any && ShowMsgDlg(GetHWND(), MsgDlgType::Question, L"ids_remind", L"ids_no_patch_contiue") != 1) {
    return false;
  }
  stop_ = true;
  if (engine_ == nullptr) {
    Close(1);
    return true;
  }
  auto& patches = engine_->patchList;
  for (size_t i = 0; i < rows_.size() && i < patches.size(); ++i) {
    const bool check = IsChecked(rows_[i]);
    patches[i].second.selected = check;
    const std::wstring kbid = rows_[i]->GetCheckBox() != nullptr ? rows_[i]->GetCheckBox()->GetText() : L"";
    auto known = engine_->patchKbids.find(platform::WideToUtf8(kbid));
    if (known != engine_->patchKbids.end()) known->second = check;
  }
  uint64_t sum = 0;
  DataItem* patchItem = nullptr;
  if (!engine_->items.empty() && engine_->items.back().key == kPatchItemKey) patchItem = &engine_->items.back();
  if (patchItem == nullptr) {
    Logger::Write(LogLevel::Error, L"patch selection: the last work item is not the patch item");
  } else {
    for (DownloadRecord& file : patchItem->files) {
      auto known = engine_->patchKbids.find(file.kbid);
      file.selected = (known != engine_->patchKbids.end() && known->second) ? 1 : 0;
      if (file.selected == 1) sum += file.fileSize;
    }
  }
  WriteToWorkDialog(sum);
  if (patchItem != nullptr) patchItem->selected = CountEngineSelected() > 0;
  Close(1);
  return true;
}

// Count, size and check box of the work dialog's patch row (its last row).
void PatchFilterDlg::WriteToWorkDialog(uint64_t sum) {
  const int selected = CountEngineSelected();
  const int total = engine_ != nullptr ? static_cast<int>(engine_->patchList.size()) : 0;
  if (header_ != nullptr) header_->SetCheck(selected > 0, false);
  if (workRows_ == nullptr || workRows_->empty()) return;
  CMyListContainerElementUI* patchRow = workRows_->back();
  if (patchRow->GetPatchButton() != nullptr && patchRow->GetCountLabel() != nullptr) {
    const std::wstring count = FormatW(L"%d/%d", selected, total);
    patchRow->GetCountLabel()->SetText(count);
    patchRow->GetCountLabel()->SetToolTip(count);
    patchRow->SetSizeText(FormatPatchSize(sum));
  }
  if (patchRow->GetCheckBox() != nullptr) patchRow->GetCheckBox()->SetCheck(selected > 0);
}

}  // namespace ui
