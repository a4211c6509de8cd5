// The patch selection dialog: lists the engine's patch list with a check box per patch, searches
// by patch number, checks all visible rows from the list header, counts the checked patches and,
// on Confirm, writes the choice into the engine and into the work dialog's patch row.
//
// Threads: user-interface thread only. The list is filled in batches, each batch a message the
// dialog posts to itself, so the window opens at once and rows are only ever touched by the
// user-interface thread; a batch posted to a closed window is dropped by the toolkit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/CLogic.h"
#include "ui/DialogBase.h"
#include "ui/MyListContainerElementUI.h"
#include "ui/MyPatchFilterListUI.h"

namespace ui {

// The size text of a confirmed patch selection, as FormatByteSize gives it.
std::wstring FormatPatchSize(uint64_t bytes);

class PatchFilterDlg : public DialogBase {
 public:
  // Both belong to the work dialog and outlive this dialog.
  PatchFilterDlg(CLogic* engine, const std::vector<CMyListContainerElementUI*>* workRows);
  ~PatchFilterDlg() override;

  std::wstring GetSkinFile() override { return L"UIPatchFilterDlg.xml"; }
  void InitWindow() override;
  void OnClick(toolkit::TNotifyUI& msg) override;
  void Notify(toolkit::TNotifyUI& msg) override;
  const toolkit::NotifyMap& GetMessageMap() const override;
  toolkit::LRESULT HandleCustomMessage(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM l,
                                       bool& handled) override;

  // Adds the next batch of rows (the whole fill when rows are few) and posts the next batch.
  void FillListThreadProc();
  void SearchPatch();

  const std::vector<MyPatchFilterListUI*>& Rows() const { return rows_; }
  bool IsFilled() const { return filled_; }
  bool IsPartial() const { return partial_; }
  bool HeaderShowsPartial() const { return headerPartialImage_; }

  // Rows added per batch of the fill.
  static constexpr size_t kFillBatch = 64;

 private:
  void OnSetFocus(toolkit::TNotifyUI& msg);
  void OnSelectChanged(toolkit::TNotifyUI&) {}
  void Recount();
  void SetHeader(bool checked, bool partialImage);
  void HeaderClick();
  void OpenSelected();
  bool Confirm();
  void WriteToWorkDialog(uint64_t sum);
  int CountEngineSelected() const;

  std::vector<MyPatchFilterListUI*> rows_;
  const std::vector<CMyListContainerElementUI*>* workRows_ = nullptr;
  CLogic* engine_ = nullptr;
  toolkit::CListUI* list_ = nullptr;
  toolkit::CCheckBoxUI* header_ = nullptr;
  toolkit::CLabelUI* countLabel_ = nullptr;
  toolkit::CEditUI* searchEdit_ = nullptr;
  toolkit::CButtonUI* closeButton_ = nullptr;
  toolkit::CButtonUI* confirmButton_ = nullptr;
  toolkit::CButtonUI* cancelButton_ = nullptr;
  bool counting_ = false;
  bool partial_ = false;
  bool stop_ = false;
  bool filled_ = false;
  bool headerPartialImage_ = false;  // the header shows the partial image
  size_t fillNext_ = 0;
};

}  // namespace ui
