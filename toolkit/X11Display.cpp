// The X11 wait and error handler; see X11Display.h.
#include "toolkit/X11Display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/Text.h"
#include "toolkit/Log.h"

namespace toolkit::x11 {
namespace {

// How many destroyed windows are remembered: errors arrive within moments of the destruction.
constexpr size_t kRememberedWindows = 256;

std::atomic<int> g_wakeFd{-1};
Display* g_display = nullptr;  // user-interface thread
XErrorHandler g_previous = nullptr;
std::atomic<std::uint64_t> g_survived{0};

struct Destroyed {
  std::mutex mutex;
  std::deque<unsigned long> ids;
};

Destroyed& Gone() {
  static auto* gone = new Destroyed();  // never destroyed: the handler may run during exit
  return *gone;
}

bool WasDestroyed(unsigned long id) {
  Destroyed& gone = Gone();
  std::lock_guard<std::mutex> lock(gone.mutex);
  for (unsigned long known : gone.ids) {
    if (known == id) return true;
  }
  return false;
}

bool Info(std::uint32_t sdlWindowId, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  SDL_Window* w = SDL_GetWindowFromID(sdlWindowId);
  return w && SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11;
}

const char* ErrorName(unsigned char code) {
  switch (code) {
    case BadWindow: return "BadWindow";
    case BadDrawable: return "BadDrawable";
    case BadMatch: return "BadMatch";
    default: return "error";
  }
}

// A window we destroyed may still be named by requests already on their way (ours, SDL's, on
// either of its display connections): the server's answer is BadWindow, BadDrawable or BadMatch.
int OnXError(Display* display, XErrorEvent* e) {
  const unsigned char code = e->error_code;
  if ((code == BadWindow || code == BadDrawable || code == BadMatch) && WasDestroyed(e->resourceid)) {
    g_survived.fetch_add(1);
    char text[160];
    std::snprintf(text, sizeof text, "X error %s (request %u) about window 0x%lx, which is already destroyed: ignored",
                  ErrorName(code), static_cast<unsigned>(e->request_code), e->resourceid);
    Log(ToolkitLogLevel::Warning, platform::Utf8ToWide(text));
    return 0;
  }
  return g_previous ? g_previous(display, e) : 0;
}

void DrainWakeFd() {
  std::uint64_t count = 0;
  while (read(g_wakeFd.load(), &count, sizeof count) == static_cast<ssize_t>(sizeof count)) {
  }
}

}  // namespace

bool Start() {
  if (g_previous == nullptr) {
    // SDL installed its own handler at its video start; it stays next in line for other errors.
    g_previous = XSetErrorHandler(&OnXError);
  }
  if (g_wakeFd.load() >= 0) return true;
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) {
    Log(ToolkitLogLevel::Warning, L"no wake-up descriptor for the X display wait: SDL's wait is used");
    return false;
  }
  g_wakeFd.store(fd);
  return true;
}

void AttachDisplay(std::uint32_t sdlWindowId) {
  if (g_display != nullptr || g_wakeFd.load() < 0) return;
  SDL_SysWMinfo info;
  if (Info(sdlWindowId, info)) g_display = info.info.x11.display;
}

_XDisplay* Connection() { return g_display; }

unsigned long WindowOf(std::uint32_t sdlWindowId) {
  SDL_SysWMinfo info;
  return Info(sdlWindowId, info) ? info.info.x11.window : None;
}

bool WaitForInput(int ms) {
  if (g_wakeFd.load() < 0) return false;
  // Events Xlib has already read (while it waited for a reply) never make the socket readable.
  if (g_display != nullptr && XPending(g_display) > 0) return true;
  pollfd fds[2] = {{g_wakeFd.load(), POLLIN, 0}, {g_display ? ConnectionNumber(g_display) : -1, POLLIN, 0}};
  const int n = poll(fds, g_display ? 2 : 1, ms < 0 ? 0 : ms);
  if (n > 0 && (fds[0].revents & POLLIN)) DrainWakeFd();
  return n > 0 && g_display != nullptr && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void Wake() {
  const int fd = g_wakeFd.load();
  if (fd < 0) return;
  const std::uint64_t one = 1;
  // A full counter (never in practice) means a wake-up is pending anyway.
  [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
}

void NoteDestroying(std::uint32_t sdlWindowId) {
  SDL_SysWMinfo info;
  if (!Info(sdlWindowId, info)) return;
  Destroyed& gone = Gone();
  std::lock_guard<std::mutex> lock(gone.mutex);
  gone.ids.push_back(info.info.x11.window);
  if (gone.ids.size() > kRememberedWindows) gone.ids.pop_front();
}

std::uint64_t SurvivedErrors() { return g_survived.load(); }

}  // namespace toolkit::x11
