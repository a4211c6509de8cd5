// Small drawing helpers shared by the skin image programs.
#pragma once

#include <cairo.h>

#include <cmath>

namespace skinimg {

struct Rgb {
  double r, g, b;
};

// The product's blue, #FF007FFA.
inline constexpr Rgb kBlue{0.0, 127.0 / 255.0, 250.0 / 255.0};
// The error red of the message box, #FFFB471E.
inline constexpr Rgb kRed{251.0 / 255.0, 71.0 / 255.0, 30.0 / 255.0};

inline void SetRgb(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

inline void Fill(cairo_t* cr, Rgb c) {
  SetRgb(cr, c);
  cairo_paint(cr);
}

inline void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  if (r > h / 2) r = h / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

}  // namespace skinimg
