// CComboUI: a drop-down list of text items (from the layout or added in code). The list opens
// inside the window, above the other controls, and scrolls when it is longer than its box.
// "itemselect" is sent when the selection changes (user or SelectItem). User-interface thread only.
#pragma once

#include <memory>

#include "toolkit/Container.h"

namespace toolkit {

class CListLabelElementUI;
class ComboDropDown;

class CComboUI : public CContainerUI {
 public:
  CComboUI();
  ~CComboUI() override;
  std::wstring GetClass() const override { return L"ComboUI"; }
  bool IsFocusable() const override { return IsEnabled(); }

  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control, bool doNotDestroy = false) override;
  void RemoveAll() override;
  int GetCurSel() const { return curSel_; }
  // Selects an item (-1 for none); "itemselect" when it changed and notify is true.
  bool SelectItem(int index, bool takeFocus = false, bool notify = true);
  // The selected item's text (empty without selection).
  std::wstring GetText() const override;
  bool IsDropped() const;
  void DropDown();
  void CloseDropDown();

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
  void SetPos(const RECT& rc) override;
  void SetEnabled(bool enabled) override;
  CControlUI* FindControlAt(POINT pt) override;
  void DoEvent(ControlEvent& event) override;
  void DoPaint(cairo_t* cr, const RECT& dirty) override;

 private:
  friend class ComboDropDown;
  std::unique_ptr<ComboDropDown> dropDown_;
  std::wstring normalImage_, hotImage_, pushedImage_, disabledImage_, itemTextPaddingText_;
  RECT itemTextPadding_{4, 0, 4, 0};
  Color itemTextColor_ = 0xFF000000, itemHotBkColor_ = 0xFFE5F3FF, itemSelectedBkColor_ = 0xFFCCE8FF;
  Color itemBkColor_ = 0xFFFFFFFF;
  int itemFont_ = -1, itemHeight_ = 22, dropHeight_ = 150, curSel_ = -1;
  bool hot_ = false;
};

}  // namespace toolkit
