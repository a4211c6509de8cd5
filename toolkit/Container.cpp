// CContainerUI: child ownership, scrolling, hit testing and drawing of containers.
#include "toolkit/Container.h"

#include <algorithm>

#include "toolkit/Attributes.h"
#include "toolkit/PaintManager.h"
#include "toolkit/ScrollBar.h"

namespace toolkit {

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
  std::vector<CControlUI*> items;
  items.swap(items_);
  if (autoDestroy_) {
    for (CControlUI* c : items) delete c;
  }
  delete vscroll_;
}

bool CContainerUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CContainerUI::AddAt(CControlUI* control, int index) {
  if (!control || index < 0 || index > GetCount()) return false;
  items_.insert(items_.begin() + index, control);
  control->SetManager(manager_, this);
  ItemsMoved();
  return true;
}

bool CContainerUI::Remove(CControlUI* control, bool doNotDestroy) {
  auto it = std::find(items_.begin(), items_.end(), control);
  if (it == items_.end()) return false;
  items_.erase(it);
  if (manager_) manager_->ReapControl(control);
  if (autoDestroy_ && !doNotDestroy) delete control;
  ItemsMoved();
  return true;
}

bool CContainerUI::RemoveAt(int index, bool doNotDestroy) {
  CControlUI* c = GetItemAt(index);
  return c && Remove(c, doNotDestroy);
}

void CContainerUI::RemoveAll() {
  std::vector<CControlUI*> items;
  items.swap(items_);
  for (CControlUI* c : items) {
    if (manager_) manager_->ReapControl(c);
    if (autoDestroy_) delete c;
  }
  scrollPos_ = 0;
  ItemsMoved();
}

// Rows came, went or scrolled: what lies under a resting pointer changed, so its tooltip goes.
void CContainerUI::ItemsMoved() {
  NeedUpdate();
  if (manager_) manager_->RestartHover();
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)] : nullptr;
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
  auto it = std::find(items_.begin(), items_.end(), control);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void CContainerUI::EnableScrollBar(bool vertical) {
  if (vertical && !vscroll_) {
    vscroll_ = new CScrollBarUI();
    vscroll_->SetOwner(this);
    vscroll_->SetVisible(false);
    vscroll_->SetManager(manager_, this);
    if (manager_) vscroll_->ApplyAttributeList(manager_->GetDefaultAttributeList(L"VScrollBar"));
  } else if (!vertical && vscroll_) {
    delete vscroll_;
    vscroll_ = nullptr;
  }
  NeedUpdate();
}

void CContainerUI::SetScrollPos(int pos) {
  pos = std::clamp(pos, 0, scrollRange_);
  if (pos == scrollPos_) return;
  scrollPos_ = pos;
  SetPos(rect_);
  if (manager_) manager_->RestartHover();
}

void CContainerUI::LineUp() { SetScrollPos(scrollPos_ - 30); }
void CContainerUI::LineDown() { SetScrollPos(scrollPos_ + 30); }
void CContainerUI::PageUp() { SetScrollPos(scrollPos_ - std::max(30, InnerRect().Height() - 30)); }
void CContainerUI::PageDown() { SetScrollPos(scrollPos_ + std::max(30, InnerRect().Height() - 30)); }

void CContainerUI::ScrollToControl(CControlUI* control) {
  RECT inner = InnerRect();
  const RECT& r = control->GetPos();
  if (r.top < inner.top) SetScrollPos(scrollPos_ - (inner.top - r.top));
  else if (r.bottom > inner.bottom) SetScrollPos(scrollPos_ + (r.bottom - inner.bottom));
}

RECT CContainerUI::InnerRect() const {
  return RECT{rect_.left + inset_.left, rect_.top + inset_.top, rect_.right - inset_.right, rect_.bottom - inset_.bottom};
}

RECT CContainerUI::ApplyVerticalScroll(const RECT& inner, int contentHeight) {
  if (!vscroll_) {
    scrollRange_ = 0;
    scrollPos_ = 0;
    return inner;
  }
  int range = std::max(0, contentHeight - inner.Height());
  scrollRange_ = range;
  scrollPos_ = std::clamp(scrollPos_, 0, range);
  if (range == 0) {
    vscroll_->SetVisible(false);
    return inner;
  }
  vscroll_->SetVisible(true);
  int w = vscroll_->Thickness();
  vscroll_->SetPos(RECT{inner.right - w, inner.top, inner.right, inner.bottom});
  vscroll_->SetScrollRange(range, inner.Height());
  RECT r = inner;
  r.right -= w;
  return r;
}

void CContainerUI::PlaceFloat(CControlUI* child, const RECT& inner) {
  const RECT& fp = child->GetFloatPos();
  SIZE sz = child->EstimateSize(SIZE{inner.Width(), inner.Height()});
  int w = sz.cx > 0 ? sz.cx : fp.Width();
  int h = sz.cy > 0 ? sz.cy : fp.Height();
  child->SetPos(RECT{inner.left + fp.left, inner.top + fp.top, inner.left + fp.left + w, inner.top + fp.top + h});
}

void CContainerUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  RECT inner = InnerRect();
  for (CControlUI* c : items_) {
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      PlaceFloat(c, inner);
      continue;
    }
    const RECT& p = c->GetPadding();
    SIZE sz = c->EstimateSize(SIZE{inner.Width(), inner.Height()});
    RECT r{inner.left + p.left, inner.top + p.top, inner.right - p.right, inner.bottom - p.bottom};
    if (sz.cx > 0) r.right = r.left + sz.cx;
    if (sz.cy > 0) r.bottom = r.top + sz.cy;
    c->SetPos(r);
  }
}

void CContainerUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"inset") SetInset(ParseRect(value));
  else if (name == L"childpadding") SetChildPadding(ParseInt(value));
  else if (name == L"vscrollbar") EnableScrollBar(ParseBool(value));
  else if (name == L"vscrollbarstyle") {
    EnableScrollBar(true);
    vscroll_->ApplyAttributeList(value);
  } else if (name == L"hscrollbar" || name == L"hscrollbarstyle") {
    // Horizontal scrolling is not offered; the layouts here never need it.
  } else CControlUI::SetAttribute(name, value);
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
  bool gained = manager && !manager_;
  CControlUI::SetManager(manager, parent);
  for (CControlUI* c : items_) c->SetManager(manager, this);
  if (vscroll_) {
    vscroll_->SetManager(manager, this);
    if (gained) vscroll_->ApplyAttributeList(manager->GetDefaultAttributeList(L"VScrollBar"));
  }
}

CControlUI* CContainerUI::FindControlAt(POINT pt) {
  if (!visible_ || !rect_.Contains(pt)) return nullptr;
  if (vscroll_ && vscroll_->IsVisible() && vscroll_->GetPos().Contains(pt)) return vscroll_;
  RECT inner = InnerRect();
  bool inInner = inner.Contains(pt);
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if (!(*it)->IsFloat() && !inInner) continue;
    if (CControlUI* hit = (*it)->FindControlAt(pt)) return hit;
  }
  return mouseEnabled_ ? this : nullptr;
}

CControlUI* CContainerUI::FindControl(const std::function<bool(CControlUI*)>& fn) {
  if (fn(this)) return this;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (CControlUI* found = items_[i]->FindControl(fn)) return found;
  }
  return nullptr;
}

void CContainerUI::DoEvent(ControlEvent& event) {
  if (event.kind == EventKind::ScrollWheel && vscroll_ && vscroll_->IsVisible()) {
    if (static_cast<int>(event.wParam) > 0) LineUp();
    else LineDown();
    event.handled = true;
    return;
  }
  CControlUI::DoEvent(event);
}

void CContainerUI::DoPaint(cairo_t* cr, const RECT& dirty) {
  RECT clip = IntersectRects(dirty, rect_);
  if (clip.IsEmpty()) return;
  cairo_save(cr);
  cairo_rectangle(cr, rect_.left, rect_.top, rect_.Width(), rect_.Height());
  cairo_clip(cr);
  PaintBkColor(cr);
  PaintBkImage(cr);
  PaintStatusImage(cr);
  PaintText(cr);
  RECT inner = IntersectRects(clip, InnerRect());
  for (CControlUI* c : items_) {
    if (!c->IsVisible()) continue;
    const RECT& r = c->GetPos();
    if (c->IsFloat()) {
      c->DoPaint(cr, clip);
    } else if (!IntersectRects(inner, r).IsEmpty()) {
      cairo_save(cr);
      cairo_rectangle(cr, inner.left, inner.top, inner.Width(), inner.Height());
      cairo_clip(cr);
      c->DoPaint(cr, inner);
      cairo_restore(cr);
    }
  }
  if (vscroll_ && vscroll_->IsVisible()) vscroll_->DoPaint(cr, clip);
  PaintBorder(cr);
  cairo_restore(cr);
}

}  // namespace toolkit
