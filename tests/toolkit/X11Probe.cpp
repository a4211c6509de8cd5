// Xlib look-ups of toolkit windows; see X11Probe.h.
#include "tests/toolkit/X11Probe.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace toolkit_test {
namespace {

int g_counted = 0;

int CountError(Display*, XErrorEvent*) {
  ++g_counted;
  return 0;
}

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

bool ScreenPositionOf(std::uint32_t sdlWindowId, int& x, int& y) {
  SDL_SysWMinfo info;
  if (!Info(sdlWindowId, info)) return false;
  Window child = 0;
  Display* d = info.info.x11.display;
  return XTranslateCoordinates(d, info.info.x11.window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
}

bool HasInputFocus(std::uint32_t sdlWindowId) {
  SDL_SysWMinfo info;
  if (!Info(sdlWindowId, info)) return false;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(info.info.x11.display, &focus, &revert);
  return focus == info.info.x11.window;
}

void SendClientMessage(std::uint32_t sdlWindowIdForDisplay, std::uint64_t target) {
  SDL_SysWMinfo info;
  if (!Info(sdlWindowIdForDisplay, info)) return;
  XClientMessageEvent e{};
  e.type = ClientMessage;
  e.window = target;
  e.format = 32;
  e.message_type = XInternAtom(info.info.x11.display, "_ORV_TEST", False);
  XSendEvent(info.info.x11.display, target, False, NoEventMask, reinterpret_cast<XEvent*>(&e));
  XSync(info.info.x11.display, False);
}

void InstallCountingErrorHandler() { XSetErrorHandler(&CountError); }

int CountedErrors() { return g_counted; }

}  // namespace toolkit_test
