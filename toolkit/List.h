// CListUI: a list with a header row that may hold any controls and a scrolling body of rows
// (usually built in code from CListContainerElementUI subclasses). Hidden rows take no space.
// User-interface thread only.
#pragma once

#include "toolkit/HorizontalLayout.h"
#include "toolkit/VerticalLayout.h"
#include "toolkit/Label.h"

namespace toolkit {

class CListHeaderUI : public CHorizontalLayoutUI {
 public:
  std::wstring GetClass() const override { return L"ListHeaderUI"; }
};

class CListHeaderItemUI : public CLabelUI {
 public:
  std::wstring GetClass() const override { return L"ListHeaderItemUI"; }
};

// One row: its children are laid out left to right.
class CListContainerElementUI : public CHorizontalLayoutUI {
 public:
  std::wstring GetClass() const override { return L"ListContainerElementUI"; }

 protected:
  void PaintBkColor(cairo_t* cr) override;
};

class CListUI : public CVerticalLayoutUI {
 public:
  CListUI();
  std::wstring GetClass() const override { return L"ListUI"; }

  // A CListHeaderUI becomes the header; anything else is a row.
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control, bool doNotDestroy = false) override;
  bool RemoveAt(int index, bool doNotDestroy = false) override;
  void RemoveAll() override;
  int GetCount() const;
  CControlUI* GetItemAt(int index) const;
  int GetItemIndex(CControlUI* control) const;
  CListHeaderUI* GetHeader() const { return header_; }
  CVerticalLayoutUI* GetList() const { return body_; }
  bool IsAltBk() const { return altBk_; }
  Color ItemBkColor(int index) const;

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 private:
  CListHeaderUI* header_ = nullptr;
  CVerticalLayoutUI* body_ = nullptr;
  Color itemBkColor_ = 0, itemAltBkColor_ = 0xFFF9F9F9;
  bool altBk_ = false;
};

}  // namespace toolkit
