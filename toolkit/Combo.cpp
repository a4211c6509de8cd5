// CComboUI and its drop-down list drawn inside the window.
#include "toolkit/Combo.h"

#include <algorithm>

#include "toolkit/Attributes.h"
#include "toolkit/ListLabelElement.h"
#include "toolkit/Messages.h"
#include "toolkit/PaintManager.h"
#include "toolkit/Render.h"

namespace toolkit {

// The open list: an overlay control positioned below (or above) its combo.
class ComboDropDown : public CControlUI {
 public:
  explicit ComboDropDown(CComboUI* owner) : owner_(owner) {}
  std::wstring GetClass() const override { return L"ComboDropDownUI"; }

  void Open() {
    int count = owner_->GetCount();
    int h = std::min(count * owner_->itemHeight_, std::max(owner_->itemHeight_, owner_->dropHeight_)) + 2;
    const RECT& c = owner_->GetPos();
    SIZE client = manager_->GetClientSize();
    RECT r{c.left, c.bottom, c.right, c.bottom + h};
    if (r.bottom > client.cy && c.top - h >= 0) r = RECT{c.left, c.top - h, c.right, c.top};
    SetPos(r);
    maxScroll_ = std::max(0, count * owner_->itemHeight_ - (h - 2));
    hot_ = owner_->curSel_;
    scroll_ = 0;
    if (hot_ >= 0) scroll_ = std::clamp(hot_ * owner_->itemHeight_ - (h - 2) / 2, 0, maxScroll_);
  }

  int ItemAt(POINT pt) const {
    if (!rect_.Contains(pt)) return -1;
    int index = (pt.y - rect_.top - 1 + scroll_) / owner_->itemHeight_;
    return index < owner_->GetCount() ? index : -1;
  }

  void DoEvent(ControlEvent& event) override {
    switch (event.kind) {
      case EventKind::MouseMove: {
        int hot = ItemAt(event.pt);
        if (hot != hot_ && hot >= 0) { hot_ = hot; Invalidate(); }
        break;
      }
      case EventKind::ButtonUp: {
        int index = ItemAt(event.pt);
        if (index >= 0) Choose(index);
        break;
      }
      case EventKind::ScrollWheel:
        scroll_ = std::clamp(scroll_ - static_cast<int>(event.wParam) * owner_->itemHeight_ * 3, 0, maxScroll_);
        Invalidate();
        break;
      case EventKind::KeyDown:
        if (event.wParam == VK_UP || event.wParam == VK_DOWN) {
          hot_ = std::clamp(hot_ + (event.wParam == VK_UP ? -1 : 1), 0, owner_->GetCount() - 1);
          int top = hot_ * owner_->itemHeight_, visible = rect_.Height() - 2;
          if (top < scroll_) scroll_ = top;
          if (top + owner_->itemHeight_ > scroll_ + visible) scroll_ = top + owner_->itemHeight_ - visible;
          Invalidate();
        } else if (event.wParam == VK_RETURN && hot_ >= 0) {
          Choose(hot_);
        } else if (event.wParam == VK_ESCAPE) {
          owner_->CloseDropDown();
        }
        event.handled = true;
        break;
      default:
        break;
    }
  }

  void Choose(int index) {
    CComboUI* owner = owner_;
    owner->CloseDropDown();
    owner->SelectItem(index, true, true);
  }

  void DoPaint(cairo_t* cr, const RECT&) override {
    FillRect(cr, rect_, owner_->itemBkColor_);
    cairo_save(cr);
    RECT inner{rect_.left + 1, rect_.top + 1, rect_.right - 1, rect_.bottom - 1};
    cairo_rectangle(cr, inner.left, inner.top, inner.Width(), inner.Height());
    cairo_clip(cr);
    FontInfo font = manager_->GetFont(owner_->itemFont_ >= 0 ? owner_->itemFont_ : owner_->GetFont());
    int first = scroll_ / owner_->itemHeight_;
    for (int i = first; i < owner_->GetCount(); ++i) {
      int top = inner.top + i * owner_->itemHeight_ - scroll_;
      if (top >= inner.bottom) break;
      RECT item{inner.left, top, inner.right, top + owner_->itemHeight_};
      if (i == hot_) FillRect(cr, item, owner_->itemHotBkColor_);
      else if (i == owner_->curSel_) FillRect(cr, item, owner_->itemSelectedBkColor_);
      const RECT& p = owner_->itemTextPadding_;
      RECT text{item.left + p.left, item.top + p.top, item.right - p.right, item.bottom - p.bottom};
      DrawText(cr, text, owner_->GetItemAt(i)->GetText(), font, owner_->itemTextColor_,
               kAlignLeft | kVAlignCenter | kTextSingleLine | kTextEndEllipsis);
    }
    if (maxScroll_ > 0) {  // a thin position mark on the right
      int visible = inner.Height();
      int total = visible + maxScroll_;
      int h = std::max(12, visible * visible / total);
      int y = inner.top + (visible - h) * scroll_ / maxScroll_;
      FillRect(cr, RECT{inner.right - 4, y, inner.right - 1, y + h}, 0xFFB0B0B0);
    }
    cairo_restore(cr);
    DrawBorder(cr, rect_, 1, 0xFFA0A0A0);
  }

 private:
  CComboUI* owner_;
  int hot_ = -1, scroll_ = 0, maxScroll_ = 0;
};

CComboUI::CComboUI() : dropDown_(std::make_unique<ComboDropDown>(this)) {
  textPadding_ = RECT{4, 0, 20, 0};
}

CComboUI::~CComboUI() { CloseDropDown(); }

bool CComboUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CComboUI::AddAt(CControlUI* control, int index) {
  if (!CContainerUI::AddAt(control, index)) return false;
  if (curSel_ >= index) ++curSel_;
  auto* item = dynamic_cast<CListLabelElementUI*>(control);
  if (item && item->WantsSelection()) curSel_ = index;
  Invalidate();
  return true;
}

bool CComboUI::Remove(CControlUI* control, bool doNotDestroy) {
  int index = GetItemIndex(control);
  if (index < 0) return false;
  CloseDropDown();
  CContainerUI::Remove(control, doNotDestroy);
  if (curSel_ == index) curSel_ = -1;
  else if (curSel_ > index) --curSel_;
  Invalidate();
  return true;
}

void CComboUI::RemoveAll() {
  CloseDropDown();
  CContainerUI::RemoveAll();
  curSel_ = -1;
  Invalidate();
}

bool CComboUI::SelectItem(int index, bool takeFocus, bool notify) {
  if (index < -1 || index >= GetCount()) return false;
  if (takeFocus) SetFocus();
  if (index == curSel_) return true;
  int old = curSel_;
  curSel_ = index;
  Invalidate();
  if (notify && manager_) manager_->SendNotify(this, L"itemselect", static_cast<WPARAM>(index), old);
  return true;
}

std::wstring CComboUI::GetText() const {
  CControlUI* item = GetItemAt(curSel_);
  return item ? item->GetText() : std::wstring();
}

bool CComboUI::IsDropped() const { return manager_ && manager_->GetOverlay() == dropDown_.get(); }

void CComboUI::DropDown() {
  if (!manager_ || GetCount() == 0 || !IsEnabled()) return;
  dropDown_->SetManager(manager_, this);
  dropDown_->Open();
  manager_->SetOverlay(dropDown_.get());
  manager_->SendNotify(this, L"dropdown");
}

void CComboUI::CloseDropDown() {
  if (IsDropped()) manager_->SetOverlay(nullptr);
}

void CComboUI::SetAttribute(const std::wstring& n, const std::wstring& v) {
  if (n == L"normalimage") normalImage_ = v;
  else if (n == L"hotimage") hotImage_ = v;
  else if (n == L"pushedimage") pushedImage_ = v;
  else if (n == L"disabledimage") disabledImage_ = v;
  else if (n == L"dropboxsize") { SIZE s = ParseSize(v); if (s.cy > 0) dropHeight_ = s.cy; }
  else if (n == L"itemfont") itemFont_ = ParseInt(v, -1);
  else if (n == L"itemtextcolor") itemTextColor_ = ParseColor(v).value_or(0xFF000000);
  else if (n == L"itemhotbkcolor") itemHotBkColor_ = ParseColor(v).value_or(itemHotBkColor_);
  else if (n == L"itemselectedbkcolor") itemSelectedBkColor_ = ParseColor(v).value_or(itemSelectedBkColor_);
  else if (n == L"itembkcolor") itemBkColor_ = ParseColor(v).value_or(itemBkColor_);
  else if (n == L"itemheight") itemHeight_ = std::max(8, ParseInt(v, 22));
  else if (n == L"itemtextpadding") itemTextPadding_ = ParseRect(v);
  else { CContainerUI::SetAttribute(n, v); return; }
  Invalidate();
}

void CComboUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
  CloseDropDown();
  CContainerUI::SetManager(manager, parent);
}

void CComboUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);  // the items are drawn by the drop-down, not laid out here
}

void CComboUI::SetEnabled(bool enabled) {
  if (!enabled) CloseDropDown();
  CContainerUI::SetEnabled(enabled);
}

CControlUI* CComboUI::FindControlAt(POINT pt) {
  return visible_ && rect_.Contains(pt) ? this : nullptr;
}

void CComboUI::DoEvent(ControlEvent& event) {
  if (!IsEnabled()) return CContainerUI::DoEvent(event);
  switch (event.kind) {
    case EventKind::MouseEnter: hot_ = true; Invalidate(); break;
    case EventKind::MouseLeave: hot_ = false; Invalidate(); break;
    case EventKind::ButtonDown:
      event.handled = true;
      if (IsDropped()) CloseDropDown();
      else DropDown();
      break;
    case EventKind::KeyDown:
      if (event.wParam == VK_UP && curSel_ > 0) SelectItem(curSel_ - 1);
      else if (event.wParam == VK_DOWN && curSel_ + 1 < GetCount()) SelectItem(curSel_ + 1);
      else if (event.wParam == VK_SPACE || event.wParam == VK_RETURN) DropDown();
      else break;
      event.handled = true;
      break;
    case EventKind::ScrollWheel: break;  // the closed combo does not change on the wheel
    default: CContainerUI::DoEvent(event);
  }
}

void CComboUI::DoPaint(cairo_t* cr, const RECT& dirty) {
  if (IntersectRects(dirty, rect_).IsEmpty()) return;
  cairo_save(cr);
  cairo_rectangle(cr, rect_.left, rect_.top, rect_.Width(), rect_.Height());
  cairo_clip(cr);
  PaintBkColor(cr);
  PaintBkImage(cr);
  const std::wstring* image = &normalImage_;
  if (!IsEnabled() && !disabledImage_.empty()) image = &disabledImage_;
  else if (IsDropped() && !pushedImage_.empty()) image = &pushedImage_;
  else if (hot_ && !hotImage_.empty()) image = &hotImage_;
  if (image->empty()) {
    DrawBorder(cr, rect_, 1, IsEnabled() ? 0xFFA0A0A0 : 0xFFCCCCCC);
    DrawDropArrow(cr, rect_);
  } else {
    DrawImageAttr(cr, *image);
  }
  Color color = IsEnabled() ? (textColor_ ? textColor_ : 0xFF000000) : (disabledTextColor_ ? disabledTextColor_ : 0xFFA7A6AA);
  DrawText(cr, TextRect(), GetText(), ResolveFont(), color, TextStyle() | kTextEndEllipsis);
  PaintBorder(cr);
  cairo_restore(cr);
}

}  // namespace toolkit
