// Output of the skin image program: PNG files drawn with cairo, the icons, and the
// scroll bar bitmap (a 24-bit BMP written byte by byte, so it is the same on every build).
#pragma once

#include <cairo.h>

#include <functional>
#include <string>

namespace skinimg {

// Draws into a transparent w x h ARGB surface and saves it as PNG; false (with a message) on failure.
bool WritePng(const std::string& path, int w, int h, const std::function<void(cairo_t*)>& draw);

// logo.png, upd_logo.png, notice_ok_image.png, notice_error_image.png, search_patchid.png,
// step_logo.png, wait_download.png and the window icon app_icon.png into `folder` (ends in '/').
bool DrawIcons(const std::string& folder);

// scrollbar.bmp: parts in rows 18 pixels apart, states in columns at x 0, 18, 36, 54.
bool WriteScrollbarBmp(const std::string& path);

}  // namespace skinimg
