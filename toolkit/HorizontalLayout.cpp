// CHorizontalLayoutUI: the row layout.
#include "toolkit/HorizontalLayout.h"

#include <algorithm>
#include <vector>

namespace toolkit {

void CHorizontalLayoutUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  RECT inner = InnerRect();
  int fixed = 0, adjustable = 0, count = 0;
  std::vector<SIZE> sizes(items_.size());
  for (size_t i = 0; i < items_.size(); ++i) {
    CControlUI* c = items_[i];
    if (!c->IsVisible() || c->IsFloat()) continue;
    sizes[i] = c->EstimateSize(SIZE{inner.Width(), inner.Height()});
    const RECT& p = c->GetPadding();
    fixed += p.left + p.right;
    if (sizes[i].cx > 0) fixed += std::clamp(sizes[i].cx, c->GetMinWidth(), c->GetMaxWidth());
    else ++adjustable;
    ++count;
  }
  if (count > 1) fixed += childPadding_ * (count - 1);
  int remaining = std::max(0, inner.Width() - fixed);
  int share = adjustable ? remaining / adjustable : 0;
  int x = inner.left, left = adjustable;
  for (size_t i = 0; i < items_.size(); ++i) {
    CControlUI* c = items_[i];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      PlaceFloat(c, inner);
      continue;
    }
    const RECT& p = c->GetPadding();
    int w = sizes[i].cx > 0 ? sizes[i].cx : (--left == 0 ? remaining - share * (adjustable - 1) : share);
    w = std::clamp(w, c->GetMinWidth(), c->GetMaxWidth());
    int h = sizes[i].cy > 0 ? std::clamp(sizes[i].cy, c->GetMinHeight(), c->GetMaxHeight())
                            : inner.Height() - p.top - p.bottom;
    x += p.left;
    c->SetPos(RECT{x, inner.top + p.top, x + w, inner.top + p.top + h});
    x += w + p.right + childPadding_;
  }
}

}  // namespace toolkit
