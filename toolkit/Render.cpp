// Drawing primitives on cairo and pango.
#include "toolkit/Render.h"

#include <pango/pangocairo.h>

#include <vector>

#include "platform/Text.h"
#include "toolkit/ImageCache.h"

namespace toolkit {
namespace {

// The colour is split with alpha in the top byte, then red, green and blue, each scaled to 0..1.
void SetColor(cairo_t* cr, Color c) {
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        ((c >> 24) & 0xFF) / 255.0);
}

PangoContext* SharedContext() {
  // Built on the first call and never released; every layout comes from it, so measuring and
  // drawing use the same font options.
  static PangoContext* ctx = [] {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* c = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    return c;
  }();
  return ctx;
}

// The caller owns the returned layout and must unref it. Underline comes from the flag or from the
// font.
PangoLayout* MakeLayout(const std::wstring& text, const FontInfo& font, bool underline) {
  PangoLayout* layout = pango_layout_new(SharedContext());
  pango_layout_set_font_description(layout, FontDescription(font));
  std::string utf8 = platform::WideToUtf8(text);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  if (underline || font.underline) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  return layout;
}

// Draws src_rect of the image into dst_rect (absolute), stretched.
void DrawPatch(cairo_t* cr, cairo_surface_t* image, const RECT& src, const RECT& dst, double alpha) {
  // Empty rectangles are skipped, which also keeps the scale below from dividing by zero.
  if (src.IsEmpty() || dst.IsEmpty()) return;
  // The sub-surface reads the image's pixels in place and is destroyed after the context is
  // restored.
  cairo_surface_t* sub = cairo_surface_create_for_rectangle(image, src.left, src.top, src.Width(), src.Height());
  cairo_save(cr);
  cairo_rectangle(cr, dst.left, dst.top, dst.Width(), dst.Height());
  cairo_clip(cr);
  cairo_translate(cr, dst.left, dst.top);
  cairo_scale(cr, static_cast<double>(dst.Width()) / src.Width(), static_cast<double>(dst.Height()) / src.Height());
  cairo_set_source_surface(cr, sub, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  // PAD repeats edge pixels so a scaled patch does not blend with transparency at its borders.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  bool same = dst.Width() == src.Width() && dst.Height() == src.Height();
  // An unscaled patch is copied pixel for pixel; a scaled one is smoothed.
  cairo_pattern_set_filter(pattern, same ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  if (alpha >= 1.0) cairo_paint(cr);
  else cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  cairo_surface_destroy(sub);
}

}  // namespace

void FillRect(cairo_t* cr, const RECT& rc, Color color) {
  // A colour whose alpha byte is zero draws nothing.
  if ((color >> 24) == 0 || rc.IsEmpty()) return;
  SetColor(cr, color);
  cairo_rectangle(cr, rc.left, rc.top, rc.Width(), rc.Height());
  cairo_fill(cr);
}

void FillGradient(cairo_t* cr, const RECT& rc, Color top, Color bottom) {
  // A vertical gradient from rc.top to rc.bottom; unlike FillRect it does not skip transparent
  // colours.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, rc.top, 0, rc.bottom);
  auto stop = [&](double at, Color c) {
    cairo_pattern_add_color_stop_rgba(p, at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                      (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
  };
  stop(0, top);
  stop(1, bottom);
  cairo_set_source(cr, p);
  cairo_rectangle(cr, rc.left, rc.top, rc.Width(), rc.Height());
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void DrawBorder(cairo_t* cr, const RECT& rc, int size, Color color) {
  if (size <= 0) return;
  DrawBorderSides(cr, rc, RECT{size, size, size, size}, color);
}

void DrawBorderSides(cairo_t* cr, const RECT& rc, const RECT& s, Color color) {
  // Top and bottom span the full width and the sides fit between them, so no corner is painted
  // twice; a zero side gives an empty rectangle that FillRect skips.
  FillRect(cr, RECT{rc.left, rc.top, rc.right, rc.top + s.top}, color);
  FillRect(cr, RECT{rc.left, rc.bottom - s.bottom, rc.right, rc.bottom}, color);
  FillRect(cr, RECT{rc.left, rc.top + s.top, rc.left + s.left, rc.bottom - s.bottom}, color);
  FillRect(cr, RECT{rc.right - s.right, rc.top + s.top, rc.right, rc.bottom - s.bottom}, color);
}

void DrawFocusMark(cairo_t* cr, const RECT& rc, Color color) {
  // Too small for a frame, or fully transparent: nothing is drawn.
  if (rc.Width() < 3 || rc.Height() < 3 || (color >> 24) == 0) return;
  cairo_save(cr);
  SetColor(cr, color);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1);
  const double dash[] = {2, 2};
  cairo_set_dash(cr, dash, 2, 0);
  // The half-pixel offset puts the 1-pixel line on pixel centres; rc from 10 to 20 strokes from
  // 10.5 to 19.5.
  cairo_rectangle(cr, rc.left + 0.5, rc.top + 0.5, rc.Width() - 1, rc.Height() - 1);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void DrawDropArrow(cairo_t* cr, const RECT& rc) {
  // The tip sits 10 pixels in from the right edge; the triangle is 8 wide and 5 tall.
  const int cx = rc.right - 10, cy = (rc.top + rc.bottom) / 2;
  cairo_move_to(cr, cx - 4, cy - 2);
  cairo_line_to(cr, cx + 4, cy - 2);
  cairo_line_to(cr, cx, cy + 3);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
  cairo_fill(cr);
}

bool DrawImage(cairo_t* cr, const RECT& rc, const ImageSpec& spec) {
  cairo_surface_t* image = ImageCache::Get(spec.file, spec.hasMask, spec.mask);
  if (!image) return false;
  int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  RECT src = spec.hasSource ? spec.source : RECT{0, 0, w, h};
  // A source rectangle reaching past the image is cut to its bounds.
  src = IntersectRects(src, RECT{0, 0, w, h});
  RECT dst = rc;
  if (spec.hasDest) {
    // The dest offsets are relative to the top-left of rc.
    dst = RECT{rc.left + spec.dest.left, rc.top + spec.dest.top, rc.left + spec.dest.right, rc.top + spec.dest.bottom};
  }
  // A fade of 255 gives alpha 1.0, which DrawPatch paints without alpha.
  double alpha = spec.fade / 255.0;
  const RECT& c = spec.corner;
  if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
    DrawPatch(cr, image, src, dst, alpha);
    return true;
  }
  // Nine-slice: corners keep their size, edges stretch along one axis and the centre along both.
  // Source 0..30 with corners 10 gives 0,10,20,30; dest 0..100 gives 0,10,90,100, so the 10-pixel
  // middle stretches to 80.
  int sx[4] = {src.left, src.left + c.left, src.right - c.right, src.right};
  int sy[4] = {src.top, src.top + c.top, src.bottom - c.bottom, src.bottom};
  int dx[4] = {dst.left, dst.left + c.left, dst.right - c.right, dst.right};
  int dy[4] = {dst.top, dst.top + c.top, dst.bottom - c.bottom, dst.bottom};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // With a hole the centre patch is left undrawn.
      if (spec.hole && row == 1 && col == 1) continue;
      DrawPatch(cr, image, RECT{sx[col], sy[row], sx[col + 1], sy[row + 1]},
                RECT{dx[col], dy[row], dx[col + 1], dy[row + 1]}, alpha);
    }
  }
  return true;
}

bool DrawImageString(cairo_t* cr, const RECT& rc, const std::wstring& spec) {
  if (spec.empty()) return false;
  std::optional<ImageSpec> parsed = ParseImageSpec(spec);
  // False for an empty string, an unparsable spec or a missing image.
  return parsed && DrawImage(cr, rc, *parsed);
}

void DrawText(cairo_t* cr, const RECT& rc, const std::wstring& text, const FontInfo& font, Color color,
              unsigned flags) {
  if (text.empty() || rc.IsEmpty()) return;
  PangoLayout* layout = MakeLayout(text, font, flags & kTextUnderline);
  // SingleLine wins over Wrap when both are set.
  bool wrap = (flags & kTextWrap) && !(flags & kTextSingleLine);
  // The width is set first; it constrains wrapping and ellipsizing, and single-line text without
  // ellipsis clears it again below.
  pango_layout_set_width(layout, rc.Width() * PANGO_SCALE);
  if (wrap) {
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  } else {
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    // Ellipsizing needs the width set above; otherwise the width is cleared so the text is never
    // cut short by Pango.
    if (flags & kTextEndEllipsis) pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    else pango_layout_set_width(layout, -1);
  }
  unsigned h = flags & kAlignMaskH;
  pango_layout_set_alignment(layout, h == kAlignCenter ? PANGO_ALIGN_CENTER : h == kAlignRight ? PANGO_ALIGN_RIGHT
                                                                                                 : PANGO_ALIGN_LEFT);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  double x = rc.left;
  // Pango aligns lines only within a set width, so without one the x position is computed from the
  // text's own width.
  if (pango_layout_get_width(layout) < 0) {  // unconstrained: align by hand
    if (h == kAlignCenter) x = rc.left + (rc.Width() - tw) / 2.0;
    else if (h == kAlignRight) x = rc.right - tw;
  }
  unsigned v = flags & kAlignMaskV;
  // Vertical alignment is done by hand from the laid-out pixel height; text taller than rc is cut
  // by the clip.
  double y = v == kVAlignCenter ? rc.top + (rc.Height() - th) / 2.0 : v == kVAlignBottom ? rc.bottom - th : rc.top;
  cairo_save(cr);
  cairo_rectangle(cr, rc.left, rc.top, rc.Width(), rc.Height());
  cairo_clip(cr);
  SetColor(cr, color);
  // The origin is truncated to whole pixels so text stays on the pixel grid.
  cairo_move_to(cr, static_cast<int>(x), static_cast<int>(y));
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

SIZE MeasureText(const std::wstring& text, const FontInfo& font, int maxWidth) {
  if (text.empty()) return SIZE{0, 0};
  PangoLayout* layout = MakeLayout(text, font, false);
  // With no positive maxWidth the text is measured unwrapped, though explicit line breaks still
  // add lines.
  if (maxWidth > 0) {
    pango_layout_set_width(layout, maxWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  SIZE size;
  pango_layout_get_pixel_size(layout, &size.cx, &size.cy);
  g_object_unref(layout);
  return size;
}

std::vector<int> CharacterOffsets(const std::wstring& text, const FontInfo& font) {
  // One entry per character boundary; empty text returns a single zero.
  std::vector<int> out(text.size() + 1, 0);
  if (text.empty()) return out;
  PangoLayout* layout = MakeLayout(text, font, false);
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  const char* utf8 = pango_layout_get_text(layout);
  int byte = 0;
  // Entry i is the x of the boundary before character i, and the last is the end of the text; the
  // byte index moves one UTF-8 character per step.
  for (size_t i = 0; i <= text.size(); ++i) {
    PangoRectangle pos;
    pango_layout_index_to_pos(layout, byte, &pos);
    // PANGO_PIXELS rounds Pango units to whole pixels.
    out[i] = PANGO_PIXELS(pos.x);
    if (i < text.size()) byte = static_cast<int>(g_utf8_next_char(utf8 + byte) - utf8);
  }
  g_object_unref(layout);
  return out;
}

}  // namespace toolkit
