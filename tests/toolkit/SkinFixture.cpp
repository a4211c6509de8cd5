// Skins made inside the tests.
#include "tests/toolkit/SkinFixture.h"

#include <SDL.h>
#include <cairo.h>
#include <zlib.h>

#include <cstring>

#include "platform/Text.h"

namespace toolkit_test {
namespace {

// Little-endian writers as the zip layout requires: Put16(s, 0x0102) appends 0x02 then 0x01, and
// Put32 writes its low half first.
void Put16(std::string& s, uint32_t v) { s.push_back(char(v & 0xFF)); s.push_back(char((v >> 8) & 0xFF)); }
void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF); Put16(s, v >> 16); }

// The surface as PNG bytes; the surface is destroyed.
std::string PngOf(cairo_surface_t* s) {
  std::string out;
  // cairo calls the lambda for each chunk of encoded PNG; the closure is the output string, so the
  // whole file ends up in out.
  cairo_surface_write_to_png_stream(
      s, [](void* closure, const unsigned char* bytes, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &out);
  // The surface is released here, so callers must not use it after passing it in.
  cairo_surface_destroy(s);
  return out;
}

}  // namespace

// Writes every entry stored, uncompressed, in std::map order by name, each as a local header
// followed by its bytes; the central records are gathered apart and appended after all data, then
// the end record pointing at them.
std::string MakeZip(const std::map<std::string, std::string>& entries) {
  std::string out, central;
  uint16_t count = 0;
  for (const auto& [name, data] : entries) {
    // zlib crc32 over the raw bytes; since nothing is compressed, both size fields hold
    // data.size().
    uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    // Where this entry's local header starts, saved in its central record so a reader can seek to
    // it.
    uint32_t offset = static_cast<uint32_t>(out.size());
    // Signature, version 20, then flags, method (0 means stored), time and date, all zero.
    Put32(out, 0x04034b50); Put16(out, 20); Put16(out, 0); Put16(out, 0); Put16(out, 0); Put16(out, 0);
    Put32(out, crc); Put32(out, static_cast<uint32_t>(data.size())); Put32(out, static_cast<uint32_t>(data.size()));
    Put16(out, static_cast<uint32_t>(name.size())); Put16(out, 0);
    out += name;
    out += data;
    Put32(central, 0x02014b50); Put16(central, 20); Put16(central, 20); Put16(central, 0); Put16(central, 0);
    Put16(central, 0); Put16(central, 0); Put32(central, crc); Put32(central, static_cast<uint32_t>(data.size()));
    Put32(central, static_cast<uint32_t>(data.size())); Put16(central, static_cast<uint32_t>(name.size()));
    // Extra, comment, disk, internal and external attribute fields are zero; the last field is the
    // local header offset saved above.
    Put16(central, 0); Put16(central, 0); Put16(central, 0); Put16(central, 0); Put32(central, 0); Put32(central, offset);
    central += name;
    ++count;
  }
  uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out += central;
  // One disk, so both counts hold the same 16-bit number; with no comment the end record is 22
  // bytes long.
  Put32(out, 0x06054b50); Put16(out, 0); Put16(out, 0); Put16(out, count); Put16(out, count);
  Put32(out, static_cast<uint32_t>(central.size())); Put32(out, centralOffset); Put16(out, 0);
  return out;
}

std::string MakePng(int w, int h, const std::function<uint32_t(int, int)>& fn) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t c = fn(x, y);
      // cairo's ARGB32 holds premultiplied colour, so each channel is scaled by alpha: 0x80FF0000
      // gives a = 128 and r = 255 * 128 / 255 = 128.
      uint32_t a = c >> 24;
      uint32_t r = ((c >> 16) & 0xFF) * a / 255, g = ((c >> 8) & 0xFF) * a / 255, b = (c & 0xFF) * a / 255;
      // Stored as a native 32-bit word, the layout cairo uses for ARGB32, with each row found
      // through the stride rather than w * 4.
      reinterpret_cast<uint32_t*>(data + y * stride)[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  // Tells cairo the pixels were written directly before the surface is encoded.
  cairo_surface_mark_dirty(s);
  return PngOf(s);
}

std::string MakeBmp(int w, int h, const std::function<uint32_t(int, int)>& fn) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t c = fn(x, y);
      auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 3;
      // RGB24 lays bytes out red, green, blue; the alpha byte of fn's colour is dropped.
      p[0] = uint8_t(c >> 16); p[1] = uint8_t(c >> 8); p[2] = uint8_t(c);
    }
  }
  // Four bytes per pixel plus 1024 leaves room for a 24-bit image's row padding and header; the
  // string is trimmed to what SDL wrote.
  std::string out(static_cast<size_t>(w * h * 4 + 1024), '\0');
  SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
  // The last argument 0 keeps the stream open, so SDL_RWtell can still report how many bytes were
  // written.
  SDL_SaveBMP_RW(s, rw, 0);
  out.resize(static_cast<size_t>(SDL_RWtell(rw)));
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  return out;
}

namespace {

// Draws on a new ARGB surface and returns it as PNG bytes.
std::string DrawPng(int w, int h, const std::function<void(cairo_t*)>& draw) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  // The context is destroyed before encoding so all drawing has reached the surface.
  draw(cr);
  cairo_destroy(cr);
  return PngOf(s);
}

// Check box cells 14x14: normal (white box), selected (blue with a tick), partial (blue with a dash).
std::string CheckboxPng() {
  return DrawPng(42, 14, [](cairo_t* cr) {
    for (int cell = 0; cell < 3; ++cell) {
      double x = cell * 14;
      // Half-pixel offsets put the 1-pixel outline on pixel centres; fill_preserve keeps the path
      // for the stroke that follows.
      cairo_rectangle(cr, x + 0.5, 0.5, 13, 13);
      if (cell == 0) cairo_set_source_rgb(cr, 1, 1, 1);
      else cairo_set_source_rgb(cr, 0, 0.5, 0.98);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, cell == 0 ? 0.6 : 0, cell == 0 ? 0.6 : 0.45, cell == 0 ? 0.6 : 0.9);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_set_line_width(cr, 2);
      if (cell == 1) {
        cairo_move_to(cr, x + 3, 7);
        cairo_line_to(cr, x + 6, 10);
        cairo_line_to(cr, x + 11, 4);
        cairo_stroke(cr);
      } else if (cell == 2) {
        // An 8 by 2 dash across the middle of the third cell.
        cairo_rectangle(cr, x + 3, 6, 8, 2);
        cairo_fill(cr);
      }
    }
  });
}

// Option cells 14x14: normal ring, selected ring with dot, disabled-selected grey dot.
std::string OptionPng() {
  return DrawPng(56, 14, [](cairo_t* cr) {
    for (int cell = 0; cell < 4; ++cell) {
      double cx = cell * 14 + 7;
      // 6.2832 is about 2π, so each arc is a full circle.
      cairo_arc(cr, cx, 7, 6, 0, 6.2832);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, cell == 0 ? 0.6 : 0, cell == 0 ? 0.6 : 0.5, cell == 0 ? 0.6 : 0.98);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      // Cell 1's dot reuses the blue outline colour still set as source; only cell 3 switches to
      // grey.
      if (cell == 1 || cell == 3) {
        cairo_arc(cr, cx, 7, 3, 0, 6.2832);
        if (cell == 3) cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
        cairo_fill(cr);
      }
    }
  });
}

// The title bar's close button: four 32x32 states with a white cross (hot and pushed shaded).
std::string CloseButtonPng() {
  return DrawPng(128, 32, [](cairo_t* cr) {
    for (int cell = 0; cell < 4; ++cell) {
      double x = cell * 32;
      // Cells 1 and 2 get a white wash of 20% and 35%; the layout's sources start at x 1, 33 and
      // 65, inside cells 0 to 2.
      if (cell == 1 || cell == 2) {
        cairo_rectangle(cr, x, 0, 32, 32);
        cairo_set_source_rgba(cr, 1, 1, 1, cell == 1 ? 0.2 : 0.35);
        cairo_fill(cr);
      }
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_set_line_width(cr, 1.5);
      cairo_move_to(cr, x + 11, 11);
      cairo_line_to(cr, x + 21, 21);
      cairo_move_to(cr, x + 21, 11);
      cairo_line_to(cr, x + 11, 21);
      cairo_stroke(cr);
    }
  });
}

// Command buttons 121x30: normal, hot, pushed side by side, rounded.
std::string ButtonPng() {
  return DrawPng(363, 30, [](cairo_t* cr) {
    const double shades[3][3] = {{0, 0.5, 0.98}, {0.2, 0.6, 1}, {0, 0.4, 0.8}};
    for (int cell = 0; cell < 3; ++cell) {
      // Corner radius 3; the four arcs trace a rounded rectangle clockwise from the top right,
      // angles in radians (1.5708 is about π/2).
      double x = cell * 121 + 0.5, r = 3;
      cairo_new_sub_path(cr);
      cairo_arc(cr, x + 120 - r - 0.5, r + 0.5, r, -1.5708, 0);
      cairo_arc(cr, x + 120 - r - 0.5, 29 - r, r, 0, 1.5708);
      cairo_arc(cr, x + r, 29 - r, r, 1.5708, 3.1416);
      cairo_arc(cr, x + r, r + 0.5, r, 3.1416, 4.7124);
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, shades[cell][0], shades[cell][1], shades[cell][2]);
      cairo_fill(cr);
    }
  });
}

}  // namespace

std::map<std::string, std::string> BaseImages() {
  std::map<std::string, std::string> images;
  images["checkbox_image.png"] = CheckboxPng();
  images["option_image.png"] = OptionPng();
  images["btn_close_normal.png"] = CloseButtonPng();
  images["logo.png"] = DrawPng(16, 16, [](cairo_t* cr) {
    cairo_arc(cr, 8, 8, 7.5, 0, 6.2832);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    cairo_arc(cr, 8, 8, 4, 0, 6.2832);
    cairo_set_source_rgb(cr, 0, 0.31, 0.78);
    cairo_fill(cr);
  });
  images["btn_image.png"] = ButtonPng();
  images["fg.png"] = MakePng(8, 8, [](int, int) { return 0xFF2E9BFFu; });
  // A 4 by 10 grid of 18-pixel tiles, 16 pixels used and 2 magenta; columns cx < 2 and cx > 13 are
  // magenta too. Tile rows 2 and 7 are darker: the thumb source y = 126 lies in row 7 (126 / 18 =
  // 7, 7 % 5 = 2).
  images["scrollbar.bmp"] = MakeBmp(72, 180, [](int x, int y) -> uint32_t {
    int cx = x % 18, cy = y % 18;
    if (cx >= 16 || cy >= 16) return 0xFFFF00FF;
    if (cx < 2 || cx > 13) return 0xFFFF00FF;  // transparent sides
    return (y / 18) % 5 == 2 ? 0xFFB0B0B0 : 0xFFE8E8E8;
  });
  return images;
}

void InstallSkin(std::map<std::string, std::string> files) {
  // emplace keeps an existing key, so a test file named like a base image takes its place.
  for (auto& [name, data] : BaseImages()) files.emplace(name, data);
  std::string zip = MakeZip(files);
  // Cached images are dropped so none decoded from an earlier skin is reused.
  toolkit::ImageCache::Clear();
  // A fatal failure here ends only InstallSkin; the calling test goes on unless it checks for one.
  ASSERT_TRUE(toolkit::CPaintManagerUI::SetResourceZip(zip.data(), zip.size()));
}

uint32_t PixelAt(toolkit::CPaintManagerUI& pm, int x, int y) {
  // Renders first so the buffer shows the current tree; x and y must lie inside the surface.
  pm.Render();
  cairo_surface_t* s = pm.GetSurface();
  unsigned char* data = cairo_image_surface_get_data(s);
  return reinterpret_cast<uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x];
}

void RecordingWindow::Notify(toolkit::TNotifyUI& msg) {
  // A notification without a sender is stored as its type followed by a bare colon.
  events.push_back(msg.sType + L":" + (msg.pSender ? msg.pSender->GetName() : L""));
  // The test hook sees the message before the base class handles it.
  if (onNotify) onNotify(msg);
  WindowImplBase::Notify(msg);
}

toolkit::HWND RecordingWindow::Open(toolkit::HWND parent) {
  // The dialog style with the visible bit cleared, so the window is created hidden.
  return Create(parent, L"test", toolkit::UI_WNDSTYLE_DIALOG & ~toolkit::WS_VISIBLE, 0);
}

toolkit::LRESULT RecordingWindow::HandleCustomMessage(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM l,
                                                      bool& handled) {
  // Only messages from WM_USER upwards are taken; others return unhandled so the default
  // processing applies.
  if (msg >= toolkit::WM_USER) {
    messages.push_back(msg);
    if (onMessage) onMessage(msg, w, l);
    handled = true;
    // Replies w + 1, so a sender can tell its message reached this handler and which wParam it
    // carried.
    return static_cast<toolkit::LRESULT>(w + 1);
  }
  handled = false;
  return 0;
}

toolkit::LRESULT RecordingWindow::OnClose(toolkit::UINT msg, toolkit::WPARAM w, toolkit::LPARAM l, bool& handled) {
  // Every close request is logged with its arguments, whether refused or not.
  closes.emplace_back(w, l);
  // Handled only when a hook exists and returns true, which the header documents as refusing the
  // close.
  handled = onClose && onClose(msg, w, l);
  return 0;
}

}  // namespace toolkit_test
