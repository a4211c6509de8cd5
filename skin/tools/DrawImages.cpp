// Draws every image of the skin (and the window icon) with cairo into one folder.
// Run by the build; the cell geometry here is what the layout files' source rectangles use.
// Usage: orv_draw_images <output folder>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "ImageWriters.h"
#include "Paint.h"

namespace {

using skinimg::Rgb;
using skinimg::kBlue;

void BackImage(cairo_t* cr) {  // 580 x 220: the main window's header
  // A diagonal gradient from the top-left corner to the bottom-right corner, running from a deeper
  // blue to a lighter one.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 580, 220);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.0, 0.42, 0.92);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.0, 0.58, 1.0);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  // Soft circles give the flat header some depth without drawing attention.
  const double circles[][3] = {{520, 30, 120}, {60, 210, 90}, {430, 230, 70}, {140, -20, 60}};
  // Each entry is {centre x, centre y, radius}; circles reaching past the 580 x 220 surface, such
  // as the one centred at y -20, are clipped to it.
  for (const auto& c : circles) {
    cairo_arc(cr, c[0], c[1], c[2], 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.06);
    cairo_fill(cr);
  }
  // Six faint lines that all start at the left edge (y 150, 164, … 220) and end at the right edge
  // (y 140, 152, … 200).
  cairo_set_source_rgba(cr, 1, 1, 1, 0.10);
  cairo_set_line_width(cr, 1);
  for (int i = 0; i < 6; ++i) {
    cairo_move_to(cr, 0, 150 + i * 14);
    cairo_curve_to(cr, 180, 110 + i * 14, 380, 200 + i * 10, 580, 140 + i * 12);
    cairo_stroke(cr);
  }
}

void BackYuan(cairo_t* cr) {  // 38 x 38; the round backdrop lies in 3,3,35,35
  // A radius of 16 about (19, 19) gives the 3..35 box. fill_preserve keeps the circle path so the
  // stroke outlines the same circle.
  cairo_arc(cr, 19, 19, 16, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void CloseButtons(cairo_t* cr) {  // 128 x 32: normal, hot, pushed, disabled at x 1, 33, 65, 97
  // Per state: the hot and pushed cells get a white backdrop of rising strength; the normal and
  // disabled cells get none. The cross is drawn faded only in the disabled cell.
  const double bg[4] = {0.0, 0.18, 0.30, 0.0};
  const double fg[4] = {1.0, 1.0, 1.0, 0.45};
  for (int s = 0; s < 4; ++s) {
    // The cells are 31 wide on a 32-pixel pitch, so state 2 starts at x 65, as the header comment
    // gives.
    double x = 1 + s * 32;
    if (bg[s] > 0) {
      cairo_rectangle(cr, x, 0, 31, 32);
      cairo_set_source_rgba(cr, 1, 1, 1, bg[s]);
      cairo_fill(cr);
    }
    cairo_set_source_rgba(cr, 1, 1, 1, fg[s]);
    cairo_set_line_width(cr, 1.6);
    // The cross spans 10 pixels each way, measured from the cell's own x.
    cairo_move_to(cr, x + 10.5, 10.5);
    cairo_line_to(cr, x + 20.5, 20.5);
    cairo_move_to(cr, x + 20.5, 10.5);
    cairo_line_to(cr, x + 10.5, 20.5);
    cairo_stroke(cr);
  }
}

// Flat buttons side by side (horizontal) or stacked (vertical), one cell per state.
void StateButtons(cairo_t* cr, int w, int h, int step, bool vertical, const Rgb fills[3],
                  const Rgb borders[3]) {
  // A horizontal strip advances x by `step`; a vertical one advances y. The half-pixel offset and
  // the w - 1 / h - 1 size keep the 1-pixel border on whole pixels and inside the cell.
  for (int s = 0; s < 3; ++s) {
    double x = vertical ? 0 : s * step, y = vertical ? s * step : 0;
    skinimg::RoundRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 3);
    skinimg::SetRgb(cr, fills[s]);
    cairo_fill_preserve(cr);
    skinimg::SetRgb(cr, borders[s]);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
}

void CommandButtons(cairo_t* cr) {  // 363 x 30: three 121 x 30 cells
  const Rgb fills[3] = {kBlue, {0.16, 0.57, 1.0}, {0.0, 0.42, 0.84}};
  // The fill colours are passed as the border colours too, so these buttons show no separate edge.
  StateButtons(cr, 121, 30, 121, false, fills, fills);
}

void StepButtons(cairo_t* cr) {  // 228 x 109: three 228 x 36 cells at y 0, 37, 73
  const Rgb fills[3] = {{1, 1, 1}, {0.90, 0.95, 1.0}, {0.80, 0.90, 1.0}};
  const Rgb borders[3] = {kBlue, kBlue, {0.0, 0.42, 0.84}};
  for (int s = 0; s < 3; ++s) {
    // Cells start at y 0, 37 and 73 and are 36 high, so the last one ends at 109, the image
    // height.
    const int ys[3] = {0, 37, 73};
    skinimg::RoundRect(cr, 0.5, ys[s] + 0.5, 227, 35, 18);
    skinimg::SetRgb(cr, fills[s]);
    cairo_fill_preserve(cr);
    skinimg::SetRgb(cr, borders[s]);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
}

void TestButtons(cairo_t* cr) {  // 210 x 26: three 70 x 26 cells
  const Rgb fills[3] = {{1, 1, 1}, {0.90, 0.95, 1.0}, {0.80, 0.90, 1.0}};
  const Rgb borders[3] = {kBlue, kBlue, {0.0, 0.42, 0.84}};
  StateButtons(cr, 70, 26, 70, false, fills, borders);
}

// Builds only the path, scaled to an s x s box at (x, y); the caller sets the colour and the line
// and strokes it.
void Tick(cairo_t* cr, double x, double y, double s) {
  cairo_move_to(cr, x + 0.25 * s, y + 0.52 * s);
  cairo_line_to(cr, x + 0.43 * s, y + 0.70 * s);
  cairo_line_to(cr, x + 0.76 * s, y + 0.32 * s);
}

// 56 x 14 check box cells: unchecked, checked, partial, disabled.
void CheckBoxes(cairo_t* cr) {
  for (int s = 0; s < 4; ++s) {
    double x = s * 14;
    // The checked and partial cells are filled blue with a blue border; the disabled cell gets a
    // grey fill.
    bool filled = s == 1 || s == 2;
    skinimg::RoundRect(cr, x + 0.5, 0.5, 13, 13, 2);
    skinimg::SetRgb(cr, filled ? kBlue : (s == 3 ? Rgb{0.93, 0.93, 0.94} : Rgb{1, 1, 1}));
    cairo_fill_preserve(cr);
    skinimg::SetRgb(cr, filled ? kBlue : Rgb{0.70, 0.72, 0.76});
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The white mark is added only in the checked (tick) and partial (bar) cells; in the other
    // cells this stroke has no path and draws nothing.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.8);
    if (s == 1) Tick(cr, x, 0, 14);
    if (s == 2) { cairo_move_to(cr, x + 3.5, 7); cairo_line_to(cr, x + 10.5, 7); }
    cairo_stroke(cr);
  }
}

// 56 x 14 option cells: normal, selected, disabled, selected while disabled.
void Options(cairo_t* cr) {
  for (int s = 0; s < 4; ++s) {
    // The centres lie at x 7, 21, 35 and 49. A radius of 6.5 plus a 1-pixel line keeps each circle
    // inside its 14-pixel cell.
    double cx = s * 14 + 7;
    bool dim = s >= 2;
    cairo_arc(cr, cx, 7, 6.5, 0, 2 * M_PI);
    skinimg::SetRgb(cr, dim ? Rgb{0.94, 0.94, 0.95} : Rgb{1, 1, 1});
    cairo_fill_preserve(cr);
    skinimg::SetRgb(cr, s == 1 ? kBlue : Rgb{0.70, 0.72, 0.76});
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The inner dot marks the two selected states: blue when enabled, grey when disabled.
    if (s == 1 || s == 3) {
      cairo_arc(cr, cx, 7, 3.5, 0, 2 * M_PI);
      skinimg::SetRgb(cr, s == 1 ? kBlue : Rgb{0.65, 0.67, 0.70});
      cairo_fill(cr);
    }
  }
}

void Arrow(cairo_t* cr, bool pushed) {  // 20 x 20 drop-down arrow
  // The pushed arrow gets a light blue wash over the whole 20 x 20 cell, and its chevron turns
  // blue.
  if (pushed) {
    cairo_rectangle(cr, 0, 0, 20, 20);
    cairo_set_source_rgba(cr, 0, 0.5, 0.98, 0.12);
    cairo_fill(cr);
  }
  skinimg::SetRgb(cr, pushed ? kBlue : Rgb{0.45, 0.47, 0.50});
  cairo_set_line_width(cr, 1.5);
  cairo_move_to(cr, 6, 8);
  cairo_line_to(cr, 10, 12);
  cairo_line_to(cr, 14, 8);
  cairo_stroke(cr);
}

void ProgressFore(cairo_t* cr) {  // 224 x 30 fore image of the main window's progress bar
  // A left-to-right gradient across the full 224-pixel width.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 224, 0);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.20, 0.62, 1.0);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.10, 0.55, 1.0);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  cairo_rectangle(cr, 0.5, 0.5, 223, 29);  // a fine light edge sets it off the blue behind it
  cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

}  // namespace

int main(int argc, char** argv) {
  // The exit code is 2 for wrong usage, 1 if any image failed and 0 otherwise.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  // The trailing "/" lets every file name, including those written in DrawIcons, be appended
  // directly.
  const std::string out = std::string(argv[1]) + "/";
  bool ok = true;
  auto png = [&](const char* name, int w, int h, const std::function<void(cairo_t*)>& draw) {
    // WritePng is called before `&& ok`, so a failure does not stop the remaining images from
    // being written; `ok` remembers that any write failed.
    ok = skinimg::WritePng(out + name, w, h, draw) && ok;
  };
  png("back_image.png", 580, 220, BackImage);
  png("back_yuan_image.png", 38, 38, BackYuan);
  png("btn_close_normal.png", 128, 32, CloseButtons);
  png("btn_image.png", 363, 30, CommandButtons);
  png("btn_step_image.png", 228, 109, StepButtons);
  png("btn_test_image.png", 210, 26, TestButtons);
  png("checkbox_image.png", 56, 14, CheckBoxes);
  png("option_image.png", 56, 14, Options);
  png("Expand.png", 20, 20, [](cairo_t* cr) { Arrow(cr, false); });
  png("Expand_Push.png", 20, 20, [](cairo_t* cr) { Arrow(cr, true); });
  png("fg.png", 224, 30, ProgressFore);
  // Solid 580 x 1 strips: grey for the back image, blue for the fore image.
  png("process_back_image.png", 580, 1, [](cairo_t* cr) { skinimg::Fill(cr, {0.86, 0.87, 0.89}); });
  png("process_fore_image.png", 580, 1, [](cairo_t* cr) { skinimg::Fill(cr, kBlue); });
  // The icon set and the scrollbar bitmap come from the skinimg helpers, and their results join
  // the same success flag.
  ok = skinimg::DrawIcons(out) && ok;
  ok = skinimg::WriteScrollbarBmp(out + "scrollbar.bmp") && ok;
  return ok ? 0 : 1;
}
