// CScrollBarUI: geometry, mouse handling and drawing of the vertical scroll bar.
#include "toolkit/ScrollBar.h"

#include <algorithm>

#include "toolkit/Attributes.h"
#include "toolkit/Container.h"
#include "toolkit/PaintManager.h"
#include "toolkit/Render.h"

namespace toolkit {
namespace {
// These arrays follow the order of the Part and State enums, so an attribute name is part plus
// state plus "image", for example "thumbhotimage".
const wchar_t* const kPartNames[] = {L"button1", L"button2", L"thumb", L"rail", L"bk"};
const wchar_t* const kStateNames[] = {L"normal", L"hot", L"pushed", L"disabled"};
}  // namespace

CScrollBarUI::CScrollBarUI() { fixedWidth_ = 16; }

// The range is clamped to at least 0 and the page to at least 1, which keeps the thumb arithmetic
// in PartRect meaningful.
void CScrollBarUI::SetScrollRange(int range, int page) {
  range_ = std::max(0, range);
  page_ = std::max(1, page);
  Invalidate();
}

void CScrollBarUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  for (int p = 0; p < kPartCount; ++p) {
    for (int s = 0; s < kStateCount; ++s) {
      if (name == std::wstring(kPartNames[p]) + kStateNames[s] + L"image") {
        images_[p][s] = value;
        return;
      }
    }
  }
  if (name == L"showbutton1") showButton1_ = ParseBool(value);
  else if (name == L"showbutton2") showButton2_ = ParseBool(value);
  else CControlUI::SetAttribute(name, value);
}

// The buttons are squares as tall as the bar is wide, one at each end; the track is the height
// that lies between them.
RECT CScrollBarUI::PartRect(Part part) const {
  int w = rect_.Width();
  int top = rect_.top + (showButton1_ ? w : 0);
  int bottom = rect_.bottom - (showButton2_ ? w : 0);
  switch (part) {
    case kButton1: return showButton1_ ? RECT{rect_.left, rect_.top, rect_.right, rect_.top + w} : RECT{};
    case kButton2: return showButton2_ ? RECT{rect_.left, rect_.bottom - w, rect_.right, rect_.bottom} : RECT{};
    case kBk: return rect_;
    case kThumb:
    case kRail: {
      int track = std::max(0, bottom - top);
      // The thumb length is the track scaled by page/(range+page), but never shorter than the bar
      // width unless the track itself is shorter. For example, track 200, page 100 and range 300
      // give 200*100/400 = 50.
      int thumb = std::max(std::min(w, track), track * page_ / std::max(1, range_ + page_));
      int pos = owner_ ? owner_->GetScrollPos() : 0;
      // The thumb top moves over track minus thumb in proportion to the owner's scroll position;
      // with the numbers above and pos 150, y is top + 150*150/300 = top + 75.
      int y = top + (range_ > 0 ? (track - thumb) * pos / range_ : 0);
      RECT t{rect_.left, y, rect_.right, y + thumb};
      if (part == kThumb) return t;
      // The rail grip is a square as wide as the bar, centred on the thumb.
      int mid = (t.top + t.bottom) / 2;
      return RECT{t.left, mid - w / 2, t.right, mid - w / 2 + w};
    }
    default: return RECT{};
  }
}

void CScrollBarUI::DoEvent(ControlEvent& event) {
  // Without an owner, no event is handled or marked handled.
  if (!owner_) return;
  switch (event.kind) {
    case EventKind::ButtonDown:
    case EventKind::DoubleClick:
      event.handled = true;
      if (PartRect(kButton1).Contains(event.pt)) { pushedPart_ = kButton1; owner_->LineUp(); }
      else if (PartRect(kButton2).Contains(event.pt)) { pushedPart_ = kButton2; owner_->LineDown(); }
      else if (PartRect(kThumb).Contains(event.pt)) {
        pushedPart_ = kThumb;
        dragStartY_ = event.pt.y;
        dragStartPos_ = owner_->GetScrollPos();
      } else if (event.pt.y < PartRect(kThumb).top) owner_->PageUp();
      else owner_->PageDown();
      break;
    case EventKind::MouseMove:
      if (pushedPart_ == kThumb) {
        RECT thumb = PartRect(kThumb);
        // This recomputes the same track height that PartRect uses.
        int track = rect_.Height() - (showButton1_ ? rect_.Width() : 0) - (showButton2_ ? rect_.Width() : 0);
        int movable = std::max(1, track - thumb.Height());
        // The drag maps the pixel offset from the press to scroll units, relative to the position
        // at the press. For example, movable 150, range 300 and a 15 px drag give +30.
        owner_->SetScrollPos(dragStartPos_ + (event.pt.y - dragStartY_) * range_ / movable);
      } else {
        int hot = -1;
        // Parts later in the list win when they overlap, so the thumb takes precedence over a
        // button.
        for (int p : {kButton1, kButton2, kThumb}) {
          if (PartRect(static_cast<Part>(p)).Contains(event.pt)) hot = p;
        }
        if (hot != hotPart_) { hotPart_ = hot; Invalidate(); }
      }
      break;
    case EventKind::ButtonUp:
      // The pushed part is cleared on any button release, wherever the pointer is.
      pushedPart_ = -1;
      Invalidate();
      break;
    case EventKind::MouseLeave:
      hotPart_ = -1;
      Invalidate();
      break;
    case EventKind::ScrollWheel:
      // Wheel events go to the owner container, which does the scrolling.
      owner_->DoEvent(event);
      break;
    default:
      break;
  }
}

void CScrollBarUI::PaintPart(cairo_t* cr, Part part, const RECT& rc) {
  if (rc.IsEmpty()) return;
  // Disabled takes priority over pushed, pushed over hot, and hot over normal.
  int state = !IsEnabled() ? kDisabled : pushedPart_ == part ? kPushed : hotPart_ == part ? kHot : kNormal;
  // A state that has no image falls back to the part's normal image.
  const std::wstring& image = images_[part][state].empty() ? images_[part][kNormal] : images_[part][state];
  if (!image.empty()) {
    DrawImageString(cr, rc, image);
  } else if (part == kThumb) {
    // Without images, only the thumb gets a fallback fill, inset 3 px at the sides and 1 px at the
    // ends.
    FillRect(cr, RECT{rc.left + 3, rc.top + 1, rc.right - 3, rc.bottom - 1}, state == kPushed ? 0xFF9A9A9A : 0xFFC1C1C1);
  }
}

void CScrollBarUI::DoPaint(cairo_t* cr, const RECT& dirty) {
  if (IntersectRects(dirty, rect_).IsEmpty()) return;
  cairo_save(cr);
  cairo_rectangle(cr, rect_.left, rect_.top, rect_.Width(), rect_.Height());
  cairo_clip(cr);
  // The default background is filled only when there is no normal background image.
  if (images_[kBk][kNormal].empty()) FillRect(cr, rect_, 0xFFF0F0F0);
  PaintPart(cr, kBk, PartRect(kBk));
  PaintPart(cr, kButton1, PartRect(kButton1));
  PaintPart(cr, kButton2, PartRect(kButton2));
  // The thumb is painted before the rail, so the grip ends up on top of it.
  PaintPart(cr, kThumb, PartRect(kThumb));
  PaintPart(cr, kRail, PartRect(kRail));
  cairo_restore(cr);
}

}  // namespace toolkit
