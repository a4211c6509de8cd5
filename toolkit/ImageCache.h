// Images of the skin archive decoded once into cairo surfaces (premultiplied ARGB), with an
// optional colour key applied. User-interface thread.
#pragma once

#include <cairo.h>

#include <string>

#include "toolkit/Types.h"

namespace toolkit {

class ImageCache {
 public:
  // The image of an archive entry; nullptr (logged once) when missing or undecodable.
  // With a mask, pixels of the mask's RGB become transparent.
  static cairo_surface_t* Get(const std::wstring& file, bool hasMask = false, Color mask = 0);
  // Decodes image bytes (PNG, BMP, ...) into a new surface; the caller owns it.
  static cairo_surface_t* Decode(const std::string& bytes, bool hasMask, Color mask);
  static void Clear();
  // A colour key declared for an image name in a layout; used when a reference names no mask.
  static void DeclareMask(const std::wstring& file, Color mask);
};

}  // namespace toolkit
