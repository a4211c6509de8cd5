// The selected-patches view: a read-only list of the patches checked at this moment in the patch
// selection dialog, or one "no data" line when none is. User-interface thread only.
#pragma once

#include <vector>

#include "ui/DialogBase.h"
#include "ui/MyPatchFilterListUI.h"

namespace ui {

class PatchSlectedDlg : public DialogBase {
 public:
  // `sourceRows` belongs to the opener and must outlive this dialog's window.
  explicit PatchSlectedDlg(const std::vector<MyPatchFilterListUI*>* sourceRows);

  std::wstring GetSkinFile() override { return L"UIPatchSlectedDlg.xml"; }
  void InitWindow() override;
  void OnClick(toolkit::TNotifyUI& msg) override;
  toolkit::LRESULT OnClose(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM l, bool& handled) override;

  toolkit::CListUI* List() const { return list_; }

 private:
  toolkit::CListUI* list_ = nullptr;
  const std::vector<MyPatchFilterListUI*>* sourceRows_ = nullptr;
};

}  // namespace ui
