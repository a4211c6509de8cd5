// CListUI: header, scrolling body and row colours.
#include "toolkit/List.h"

#include "toolkit/Attributes.h"
#include "toolkit/Render.h"

namespace toolkit {

CListUI::CListUI() {
  header_ = new CListHeaderUI();
  header_->SetVisible(false);
  body_ = new CVerticalLayoutUI();
  CContainerUI::AddAt(header_, 0);
  CContainerUI::AddAt(body_, 1);
}

bool CListUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CListUI::AddAt(CControlUI* control, int index) {
  if (auto* header = dynamic_cast<CListHeaderUI*>(control)) {
    CContainerUI::Remove(header_);
    header_ = header;
    return CContainerUI::AddAt(header_, 0);
  }
  return body_->AddAt(control, index);
}

bool CListUI::Remove(CControlUI* control, bool doNotDestroy) { return body_->Remove(control, doNotDestroy); }
bool CListUI::RemoveAt(int index, bool doNotDestroy) { return body_->RemoveAt(index, doNotDestroy); }
void CListUI::RemoveAll() { body_->RemoveAll(); }
int CListUI::GetCount() const { return body_->GetCount(); }
CControlUI* CListUI::GetItemAt(int index) const { return body_->GetItemAt(index); }
int CListUI::GetItemIndex(CControlUI* control) const { return body_->GetItemIndex(control); }

Color CListUI::ItemBkColor(int index) const {
  if (altBk_ && index % 2 == 1) return itemAltBkColor_;
  return itemBkColor_;
}

void CListUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"vscrollbar" || name == L"vscrollbarstyle") body_->SetAttribute(name, value);
  else if (name == L"itemaltbk") altBk_ = ParseBool(value);
  else if (name == L"itembkcolor") itemBkColor_ = ParseColor(value).value_or(0);
  else if (name == L"itemaltbkcolor") itemAltBkColor_ = ParseColor(value).value_or(0);
  else if (name == L"header") header_->SetVisible(value != L"hidden" && value != L"false");
  else if (name == L"childpadding") body_->SetChildPadding(ParseInt(value));
  else CVerticalLayoutUI::SetAttribute(name, value);
}

void CListContainerElementUI::PaintBkColor(cairo_t* cr) {
  if (bkColor_ == 0 && parent_) {
    auto* list = dynamic_cast<CListUI*>(parent_->GetParent());
    if (list) {
      Color c = list->ItemBkColor(list->GetItemIndex(this));
      FillRect(cr, rect_, c);
      return;
    }
  }
  CHorizontalLayoutUI::PaintBkColor(cr);
}

}  // namespace toolkit
