// CVerticalLayoutUI: the column layout.
#include "toolkit/VerticalLayout.h"

#include <algorithm>

namespace toolkit {

// Hidden and floating children are skipped and keep a zero size. Each other child adds its
// padding, plus its height clamped to its limits when the estimate is positive; otherwise it is
// counted as adjustable.
CVerticalLayoutUI::Column CVerticalLayoutUI::Measure(const RECT& area) const {
  Column column;
  column.sizes.resize(items_.size());
  int count = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    CControlUI* c = items_[i];
    if (!c->IsVisible() || c->IsFloat()) continue;
    column.sizes[i] = c->EstimateSize(SIZE{area.Width(), area.Height()});
    const RECT& p = c->GetPadding();
    column.fixed += p.top + p.bottom;
    if (column.sizes[i].cy > 0) column.fixed += std::clamp(column.sizes[i].cy, c->GetMinHeight(), c->GetMaxHeight());
    else ++column.adjustable;
    ++count;
  }
  // The spacing goes only between the children counted, so n children get n-1 gaps.
  if (count > 1) column.fixed += childPadding_ * (count - 1);
  return column;
}

void CVerticalLayoutUI::Place(const RECT& area, const Column& column) {
  int remaining = std::max(0, area.Height() - column.fixed);
  // Adjustable children share the remaining height equally, and the last one takes the rounding
  // remainder. For example, 100 px over 3 children gives 33, 33 and 34.
  int share = column.adjustable ? remaining / column.adjustable : 0;
  int left = column.adjustable;
  // Placement starts above the area by the scroll position, so scrolled content moves up.
  int y = area.top - scrollPos_;
  for (size_t i = 0; i < items_.size(); ++i) {
    CControlUI* c = items_[i];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      PlaceFloat(c, area);
      continue;
    }
    const RECT& p = c->GetPadding();
    SIZE sz = column.sizes[i];
    int h = sz.cy > 0 ? sz.cy : (--left == 0 ? remaining - share * (column.adjustable - 1) : share);
    // Clamping can make the placed heights differ from the share, so the column may end short of
    // or past the area.
    h = std::clamp(h, c->GetMinHeight(), c->GetMaxHeight());
    int w = sz.cx > 0 ? std::clamp(sz.cx, c->GetMinWidth(), c->GetMaxWidth()) : area.Width() - p.left - p.right;
    y += p.top;
    c->SetPos(RECT{area.left + p.left, y, area.left + p.left + w, y + h});
    y += h + p.bottom + childPadding_;
  }
}

void CVerticalLayoutUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  RECT inner = InnerRect();
  Column column = Measure(inner);
  // With adjustable children, the content is at least the inner height so those children fill the
  // layout; otherwise it is exactly the fixed total.
  int content = column.adjustable ? std::max(column.fixed, inner.Height()) : column.fixed;
  RECT area = ApplyVerticalScroll(inner, content);
  // The estimates depend on width, so the children are measured again when the scroll bar narrowed
  // the area.
  if (area.right != inner.right) column = Measure(area);  // the scroll bar took some width
  Place(area, column);
}

}  // namespace toolkit
