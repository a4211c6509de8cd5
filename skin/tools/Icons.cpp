// The small pictures of the skin: logos, message box icons, step badges, search and
// patch-selection buttons, and the window icon.
#include "ImageWriters.h"
#include "Paint.h"

namespace skinimg {
namespace {

// A shield filling a s x s box at (x, y).
void Shield(cairo_t* cr, double x, double y, double s) {
  // The path starts at the top centre, curves out to the right shoulder at 0.92, down to the point
  // at 0.97, and back up through the left shoulder at 0.08. Only the path is built; the caller
  // fills it.
  cairo_move_to(cr, x + 0.5 * s, y + 0.04 * s);
  cairo_curve_to(cr, x + 0.66 * s, y + 0.14 * s, x + 0.80 * s, y + 0.17 * s, x + 0.92 * s, y + 0.17 * s);
  cairo_curve_to(cr, x + 0.92 * s, y + 0.58 * s, x + 0.78 * s, y + 0.82 * s, x + 0.5 * s, y + 0.97 * s);
  cairo_curve_to(cr, x + 0.22 * s, y + 0.82 * s, x + 0.08 * s, y + 0.58 * s, x + 0.08 * s, y + 0.17 * s);
  cairo_curve_to(cr, x + 0.20 * s, y + 0.17 * s, x + 0.34 * s, y + 0.14 * s, x + 0.5 * s, y + 0.04 * s);
  cairo_close_path(cr);
}

// This tick differs in proportions from the one in DrawImages.cpp; it too builds only the path.
void Tick(cairo_t* cr, double x, double y, double s) {
  cairo_move_to(cr, x + 0.27 * s, y + 0.52 * s);
  cairo_line_to(cr, x + 0.44 * s, y + 0.68 * s);
  cairo_line_to(cr, x + 0.74 * s, y + 0.36 * s);
}

void Logo(cairo_t* cr) {  // 16 x 16, white on the blue title strip
  // A white shield with a blue tick stroked over it, so the tick reads as cut out of the shield.
  Shield(cr, 0, 0, 16);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  Tick(cr, 0, 0, 16);
  SetRgb(cr, kBlue);
  cairo_set_line_width(cr, 1.8);
  cairo_stroke(cr);
}

void UpdLogo(cairo_t* cr) {  // 16 x 16: two arrows chasing round, "working"
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 1.8);
  for (int i = 0; i < 2; ++i) {
    // Two arcs of π − 0.7 radians each, starting at 0.35 and π + 0.35, leave two 0.7-radian gaps.
    // For i = 0 the arc runs from 0.35 to about 2.79.
    const double a0 = i * M_PI + 0.35, a1 = a0 + M_PI - 0.7;
    // Starting a new sub-path keeps cairo_arc from drawing a line from any current point to the
    // arc's start.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 8, 8, 5.5, a0, a1);
    cairo_stroke(cr);
    // The arrowhead sits at the arc's end: its tip is 2.6 ahead along the tangent and its base
    // spans 2.4 either side along the radius.
    const double ex = 8 + 5.5 * std::cos(a1), ey = 8 + 5.5 * std::sin(a1);
    const double tx = -std::sin(a1), ty = std::cos(a1);  // direction of travel
    cairo_move_to(cr, ex + tx * 2.6, ey + ty * 2.6);
    cairo_line_to(cr, ex + std::cos(a1) * 2.4, ey + std::sin(a1) * 2.4);
    cairo_line_to(cr, ex - std::cos(a1) * 2.4, ey - std::sin(a1) * 2.4);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}

void Notice(cairo_t* cr, bool error) {  // 40 x 40
  cairo_arc(cr, 20, 20, 19, 0, 2 * M_PI);
  SetRgb(cr, error ? kRed : kBlue);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 3.4);
  // The error icon is an exclamation mark (a bar from y 10 to 23 plus a dot at 29.5); the other
  // icon is the tick scaled to the full 40 x 40.
  if (error) {
    cairo_move_to(cr, 20, 10);
    cairo_line_to(cr, 20, 23);
    cairo_stroke(cr);
    cairo_arc(cr, 20, 29.5, 2.2, 0, 2 * M_PI);
    cairo_fill(cr);
  } else {
    Tick(cr, 0, 0, 40);
    cairo_stroke(cr);
  }
}

void Search(cairo_t* cr) {  // 20 x 20 magnifier
  SetRgb(cr, Rgb{0.45, 0.47, 0.50});
  cairo_set_line_width(cr, 1.6);
  cairo_arc(cr, 8.5, 8.5, 5, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, 12.3, 12.3);
  cairo_line_to(cr, 16.5, 16.5);
  cairo_stroke(cr);
}

// 24 x 136: three 24 x 45 badges at y 0, 46, 91, joined into one time line.
void StepBadges(cairo_t* cr) {
  const double tops[3] = {0, 46, 91};
  for (int i = 0; i < 3; ++i) {
    // The badge centre lies 22.5 below the top of its cell. For i = 1, cy = 68.5, and the joining
    // lines run 46–57.5 above and 79.5–91 below. The first badge has no line above it and the last
    // none below.
    const double cy = tops[i] + 22.5;
    cairo_set_source_rgba(cr, 0, 0.5, 0.98, 0.35);
    cairo_set_line_width(cr, 2);
    if (i > 0) { cairo_move_to(cr, 12, tops[i]); cairo_line_to(cr, 12, cy - 11); }
    if (i < 2) { cairo_move_to(cr, 12, cy + 11); cairo_line_to(cr, 12, tops[i] + 45); }
    // The lines are stroked before the circle is filled, so the circle covers their inner ends.
    cairo_stroke(cr);
    cairo_arc(cr, 12, cy, 11, 0, 2 * M_PI);
    SetRgb(cr, kBlue);
    cairo_fill(cr);
  }
}

void WaitDownload(cairo_t* cr) {  // 16 x 16: a list with a tick, "choose"
  SetRgb(cr, kBlue);
  // A blue outlined box with three bars on the right and a small tick on the left.
  RoundRect(cr, 1.5, 1.5, 13, 13, 2);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  for (int i = 0; i < 3; ++i) {
    cairo_rectangle(cr, 7, 4 + i * 3.2, 5, 1.3);
    cairo_fill(cr);
  }
  cairo_set_line_width(cr, 1.3);
  cairo_move_to(cr, 3.6, 6.2);
  cairo_line_to(cr, 4.6, 7.3);
  cairo_line_to(cr, 6.2, 5.0);
  cairo_stroke(cr);
}

void AppIcon(cairo_t* cr) {  // 48 x 48
  // A blue rounded square inset by 1 pixel, with a white shield (28 x 28 at 10, 9) on it and a
  // blue tick 3 wide over the shield.
  RoundRect(cr, 1, 1, 46, 46, 10);
  SetRgb(cr, kBlue);
  cairo_fill(cr);
  Shield(cr, 10, 9, 28);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  Tick(cr, 10, 9, 28);
  SetRgb(cr, kBlue);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
}

}  // namespace

bool DrawIcons(const std::string& folder) {
  // `folder` must already end in a separator because the names are appended to it directly. Every
  // image is attempted, and the result is false if any write failed.
  bool ok = WritePng(folder + "logo.png", 16, 16, Logo);
  ok = WritePng(folder + "upd_logo.png", 16, 16, UpdLogo) && ok;
  ok = WritePng(folder + "notice_ok_image.png", 40, 40, [](cairo_t* cr) { Notice(cr, false); }) && ok;
  ok = WritePng(folder + "notice_error_image.png", 40, 40, [](cairo_t* cr) { Notice(cr, true); }) && ok;
  ok = WritePng(folder + "search_patchid.png", 20, 20, Search) && ok;
  ok = WritePng(folder + "step_logo.png", 24, 136, StepBadges) && ok;
  ok = WritePng(folder + "wait_download.png", 16, 16, WaitDownload) && ok;
  ok = WritePng(folder + "app_icon.png", 48, 48, AppIcon) && ok;
  return ok;
}

}  // namespace skinimg
