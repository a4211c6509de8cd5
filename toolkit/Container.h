// CContainerUI: a control that owns child controls, with an inner inset, spacing between children
// and an optional vertical scroll bar. The plain container gives every child its whole inner
// rectangle; CVerticalLayoutUI and CHorizontalLayoutUI stack them. User-interface thread only.
#pragma once

#include <vector>

#include "toolkit/Control.h"

namespace toolkit {

class CScrollBarUI;

class CContainerUI : public CControlUI {
 public:
  CContainerUI();
  ~CContainerUI() override;

  std::wstring GetClass() const override { return L"ContainerUI"; }

  // Adding hands ownership to the container (unless auto-destroy is off).
  virtual bool Add(CControlUI* control);
  virtual bool AddAt(CControlUI* control, int index);
  // Removes and destroys (unless doNotDestroy).
  virtual bool Remove(CControlUI* control, bool doNotDestroy = false);
  virtual bool RemoveAt(int index, bool doNotDestroy = false);
  virtual void RemoveAll();
  int GetCount() const { return static_cast<int>(items_.size()); }
  CControlUI* GetItemAt(int index) const;
  int GetItemIndex(CControlUI* control) const;
  void SetAutoDestroy(bool on) { autoDestroy_ = on; }

  void SetInset(const RECT& rc) { inset_ = rc; NeedUpdate(); }
  const RECT& GetInset() const { return inset_; }
  void SetChildPadding(int padding) { childPadding_ = padding; NeedUpdate(); }
  int GetChildPadding() const { return childPadding_; }

  void EnableScrollBar(bool vertical = true);
  CScrollBarUI* GetVerticalScrollBar() const { return vscroll_; }
  int GetScrollPos() const { return scrollPos_; }
  int GetScrollRange() const { return scrollRange_; }
  void SetScrollPos(int pos);
  void LineUp();
  void LineDown();
  void PageUp();
  void PageDown();
  void ScrollToControl(CControlUI* control);

  void SetPos(const RECT& rc) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
  CControlUI* FindControlAt(POINT pt) override;
  CControlUI* FindControl(const std::function<bool(CControlUI*)>& fn) override;
  void DoEvent(ControlEvent& event) override;
  void DoPaint(cairo_t* cr, const RECT& dirty) override;

 protected:
  void ItemsMoved();
  RECT InnerRect() const;
  // Places the scroll bar for a content height; returns the width left for children.
  RECT ApplyVerticalScroll(const RECT& inner, int contentHeight);
  void PlaceFloat(CControlUI* child, const RECT& inner);

  std::vector<CControlUI*> items_;
  RECT inset_;
  int childPadding_ = 0;
  bool autoDestroy_ = true;
  CScrollBarUI* vscroll_ = nullptr;
  int scrollPos_ = 0;
  int scrollRange_ = 0;
};

}  // namespace toolkit
