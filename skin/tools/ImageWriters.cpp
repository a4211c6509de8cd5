// PNG output of the skin image program.
#include "ImageWriters.h"

#include <cstdio>

namespace skinimg {

// Makes a w x h ARGB32 surface, lets the callback draw on it with grayscale antialiasing, then
// ends the context and flushes before saving the PNG. The surface is freed either way, and a
// failed write prints cairo's status and returns false.
bool WritePng(const std::string& path, int w, int h, const std::function<void(cairo_t*)>& draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
    return false;
  }
  return true;
}

}  // namespace skinimg
