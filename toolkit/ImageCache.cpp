// Image decoding through SDL_image into cairo surfaces.
#include "toolkit/ImageCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <map>
#include <tuple>

#include "toolkit/Log.h"
#include "toolkit/ResourceZip.h"

namespace toolkit {
namespace {

using Key = std::tuple<std::wstring, bool, Color>;
std::map<Key, cairo_surface_t*>& Cache() {
  static auto* c = new std::map<Key, cairo_surface_t*>();
  return *c;
}

void CopyPixels(SDL_Surface* src, cairo_surface_t* dst, bool hasMask, Color mask) {
  cairo_surface_flush(dst);
  unsigned char* out = cairo_image_surface_get_data(dst);
  int stride = cairo_image_surface_get_stride(dst);
  for (int y = 0; y < src->h; ++y) {
    const auto* in = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(src->pixels) + y * src->pitch);
    auto* row = reinterpret_cast<uint32_t*>(out + y * stride);
    for (int x = 0; x < src->w; ++x) {
      uint32_t p = in[x];  // ARGB8888
      uint32_t a = p >> 24;
      if (hasMask && (p & 0xFFFFFF) == (mask & 0xFFFFFF)) a = 0;
      uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(dst);
}

}  // namespace

cairo_surface_t* ImageCache::Decode(const std::string& bytes, bool hasMask, Color mask) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return nullptr;
  SDL_Surface* loaded = IMG_Load_RW(rw, 1);
  if (!loaded) return nullptr;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!argb) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, argb->w, argb->h);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    SDL_LockSurface(argb);
    CopyPixels(argb, surface, hasMask, mask);
    SDL_UnlockSurface(argb);
  }
  SDL_FreeSurface(argb);
  return surface;
}

std::map<std::wstring, Color>& DeclaredMasks() {
  static auto* m = new std::map<std::wstring, Color>();
  return *m;
}

void ImageCache::DeclareMask(const std::wstring& file, Color mask) { DeclaredMasks()[file] = mask; }

cairo_surface_t* ImageCache::Get(const std::wstring& file, bool hasMask, Color mask) {
  if (!hasMask) {
    auto declared = DeclaredMasks().find(file);
    if (declared != DeclaredMasks().end()) {
      hasMask = true;
      mask = declared->second;
    }
  }
  Key key{file, hasMask, hasMask ? mask : 0};
  auto it = Cache().find(key);
  if (it != Cache().end()) return it->second;
  cairo_surface_t* surface = nullptr;
  if (std::optional<std::string> bytes = ResourceZip::Read(file)) {
    surface = Decode(*bytes, hasMask, mask);
    if (!surface) Log(ToolkitLogLevel::Error, L"image " + file + L": cannot decode");
  }
  Cache()[key] = surface;  // a failure is remembered too, so it is logged once
  return surface;
}

void ImageCache::Clear() {
  for (auto& [key, surface] : Cache()) {
    if (surface) cairo_surface_destroy(surface);
  }
  Cache().clear();
}

}  // namespace toolkit
