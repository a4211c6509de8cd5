// Xlib look-ups of toolkit windows; see X11Probe.h.
#include "tests/toolkit/X11Probe.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace toolkit_test {
namespace {

bool Info(std::uint32_t sdlWindowId, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  SDL_Window* w = SDL_GetWindowFromID(sdlWindowId);
  return w && SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

std::uint64_t XWindowOf(std::uint32_t sdlWindowId) {
  SDL_SysWMinfo info;
  return Info(sdlWindowId, info) ? info.info.x11.window : 0;
}

std::uint64_t TransientForOf(std::uint32_t sdlWindowId) {
  SDL_SysWMinfo info;
  if (!Info(sdlWindowId, info)) return 0;
  Window parent = 0;
  if (!XGetTransientForHint(info.info.x11.display, info.info.x11.window, &parent)) return 0;
  return parent;
}

}  // namespace toolkit_test
