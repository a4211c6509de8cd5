// The scroll bar bitmap: drawn with cairo over the mask colour magenta (#FF00FF, shown as
// transparent), then written as a bottom-up 24-bit BMP.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "ImageWriters.h"
#include "Paint.h"

namespace skinimg {
namespace {

constexpr int kWidth = 70;    // columns at x 0, 18, 36, 54, each 16 wide
// The second bar starts at y 90, so its last cell starts at 90 + 72 = 162 and ends at 178.
constexpr int kHeight = 178;  // rows at y 0 .. 162, each 16 high

// Indexed by the state column 0 to 3, so the column at x 36 gets the blue arrow.
const Rgb kArrow[4] = {{0.55, 0.57, 0.61}, {0.35, 0.37, 0.41}, {0.0, 0.5, 0.98}, {0.80, 0.81, 0.83}};
const Rgb kThumb[4] = {{0.78, 0.79, 0.82}, {0.66, 0.68, 0.72}, {0.55, 0.57, 0.61}, {0.88, 0.89, 0.91}};
const Rgb kTrack{0.95, 0.95, 0.96};

// dir: 0 left, 1 right, 2 up, 3 down
void ArrowCell(cairo_t* cr, double x, double y, int dir, int state) {
  // States 1 and 2 get a shaded cell background, and states 0 and 3 get the plain track colour.
  if (state == 1 || state == 2) {
    cairo_rectangle(cr, x, y, 16, 16);
    SetRgb(cr, state == 1 ? Rgb{0.90, 0.91, 0.93} : Rgb{0.84, 0.86, 0.89});
  } else {
    cairo_rectangle(cr, x, y, 16, 16);
    SetRgb(cr, kTrack);
  }
  cairo_fill(cr);
  // Each row holds three x,y points of a chevron inside the 16 x 16 cell, selected by dir, which
  // must be 0 to 3.
  const double pts[4][6] = {{10, 4.5, 6, 8, 10, 11.5}, {6, 4.5, 10, 8, 6, 11.5},
                            {4.5, 10, 8, 6, 11.5, 10}, {4.5, 6, 8, 10, 11.5, 6}};
  const double* p = pts[dir];
  cairo_move_to(cr, x + p[0], y + p[1]);
  cairo_line_to(cr, x + p[2], y + p[3]);
  cairo_line_to(cr, x + p[4], y + p[5]);
  SetRgb(cr, kArrow[state]);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

void ThumbCell(cairo_t* cr, double x, double y, bool vertical, int state) {
  cairo_rectangle(cr, x, y, 16, 16);
  SetRgb(cr, kTrack);
  cairo_fill(cr);
  // The thumb is 8 pixels thick and centred, covering 4 to 12 across the bar.
  if (vertical) RoundRect(cr, x + 4, y, 8, 16, 2);
  else RoundRect(cr, x, y + 4, 16, 8, 2);
  SetRgb(cr, kThumb[state]);
  cairo_fill(cr);
}

void Draw(cairo_t* cr) {
  // Anything not painted afterwards stays mask magenta, including the 2-pixel gaps between the
  // 16-pixel cells.
  cairo_set_source_rgb(cr, 1, 0, 1);
  cairo_paint(cr);
  for (int bar = 0; bar < 2; ++bar) {
    // Bar 0 uses left and right arrows with a horizontal thumb at y 0, and bar 1 uses up and down
    // arrows with a vertical thumb at y 90.
    const double top = bar == 0 ? 0 : 90;
    for (int s = 0; s < 4; ++s) {
      const double x = s * 18;
      ArrowCell(cr, x, top, bar == 0 ? 0 : 2, s);
      ArrowCell(cr, x, top + 18, bar == 0 ? 1 : 3, s);
      ThumbCell(cr, x, top + 36, bar == 1, s);
      // rail (top + 54) stays magenta: the thumb carries no grip mark
      cairo_rectangle(cr, x, top + 72, 16, 16);
      SetRgb(cr, kTrack);
      cairo_fill(cr);
    }
  }
}

// BMP header fields are little endian, so the low byte is pushed first.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

bool WriteScrollbarBmp(const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);  // no blending into the mask colour
  Draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const uint8_t* px = cairo_image_surface_get_data(surface);
  // BMP rows are padded to a multiple of 4 bytes: 70 * 3 = 210 rounds up to 212.
  const uint32_t row = (kWidth * 3 + 3) & ~3u;
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  // The file size is 54 + 212 * 178 = 37790 bytes.
  Put32(b, 54 + row * kHeight);
  Put32(b, 0);
  // Pixel data starts after the 14-byte file header and the 40-byte info header.
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, kWidth);
  // A positive height marks a bottom-up bitmap, which is why the rows below are written from the
  // last one up.
  Put32(b, kHeight);
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, row * kHeight);
  // 2835 pixels per metre is about 72 dots per inch.
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  for (int y = kHeight - 1; y >= 0; --y) {
    const uint8_t* line = px + y * stride;
    for (int x = 0; x < kWidth; ++x) {  // cairo RGB24 is B, G, R, X in memory on little endian
      b.push_back(line[x * 4 + 0]);
      b.push_back(line[x * 4 + 1]);
      b.push_back(line[x * 4 + 2]);
    }
    // This adds the 2 zero bytes that pad each 210-byte row to 212.
    for (uint32_t pad = kWidth * 3; pad < row; ++pad) b.push_back(0);
  }
  cairo_surface_destroy(surface);
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(b.data(), 1, b.size(), f) == b.size();
  // The fclose result counts too, so a failure while flushing buffered bytes is also reported.
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace skinimg
