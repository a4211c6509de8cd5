// SDL2 windows, presentation, input translation and clipboard.
#include "toolkit/Backend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <cstring>

#include "platform/Text.h"
#include "toolkit/Button.h"
#include "toolkit/Dispatcher.h"
#include "toolkit/Edit.h"
#include "toolkit/ImageCache.h"
#include "toolkit/Log.h"
#include "toolkit/Messages.h"
#include "toolkit/PaintManager.h"
#include "toolkit/Window.h"
#include "toolkit/WindowRegistry.h"
#include "toolkit/X11Display.h"
#include "toolkit/X11Pointer.h"

namespace toolkit {
namespace {

bool g_tried = false;
bool g_video = false;
std::uint64_t g_presented = 0;
std::uint32_t g_lastRaised = 0;
Backend::InputWait g_inputWait = Backend::InputWait::Queue;
// On x11 the loop waits on the display connection and our own wake-up descriptor (X11Display).
bool g_x11Wait = false;
// Elsewhere (wayland) the event type that wakes SDL's wait (0 until Init registered it) and
// whether one is queued.
std::atomic<std::uint32_t> g_wakeType{0};
std::atomic<bool> g_wakePending{false};
std::wstring* g_clipboard = new std::wstring();  // used when there is no video (headless)
// Releases of the left button made up for SDL (x11) that it has not yet turned into an event; the
// next left release it reports is one of them. Counted within one PumpEvents.
int g_madeUpReleases = 0;
// Where nothing lies: a made-up release ends what the button held (a capture, a selection), it
// clicks nothing.
constexpr int kNowhere = -30000;

SDL_Window* Native(std::uint32_t id) { return id ? SDL_GetWindowFromID(id) : nullptr; }

// A button event that SDL has queued and the loop has not yet taken: SDL's button state is ahead of
// the loop's. Reads nothing new from the display.
bool ButtonEventsQueued() {
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP) > 0;
}

// X11: where SDL holds the left button down for a release it never saw, one is queued for it.
bool RestoreLostRelease() {
  if (!g_x11Wait || !(SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) || ButtonEventsQueued()) return false;
  return x11::RestoreLostRelease();
}

LPARAM Modifiers() {
  SDL_Keymod mod = SDL_GetModState();
  LPARAM m = 0;
  if (mod & KMOD_SHIFT) m |= KEYMOD_SHIFT;
  if (mod & KMOD_CTRL) m |= KEYMOD_CTRL;
  return m;
}

WPARAM KeyCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_DELETE: return VK_DELETE;
    default:
      if (key >= SDLK_a && key <= SDLK_z) return static_cast<WPARAM>('A' + (key - SDLK_a));
      return 0;
  }
}

// Display servers other than X11 (which the paint manager serves itself): where a press moves the
// window, the window manager moves it; a window behind a running modal one does not move.
SDL_HitTestResult SDLCALL HitTest(SDL_Window* native, const SDL_Point* pt, void*) {
  CWindowWnd* w = WindowRegistry::Lookup(WindowRegistry::FromNativeId(SDL_GetWindowID(native)));
  CPaintManagerUI* pm = w && w->IsWindowEnabled() ? w->GetPaintManagerPtr() : nullptr;
  return pm && pm->IsCaptionDragArea(POINT{pt->x, pt->y}) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

void Deliver(std::uint32_t windowId, UINT msg, WPARAM w, LPARAM l) {
  HWND hwnd = WindowRegistry::FromNativeId(windowId);
  if (CWindowWnd* window = WindowRegistry::Lookup(hwnd)) window->HandleMessage(msg, w, l);
}

void Translate(const SDL_Event& e) {
  if (e.type != 0 && e.type == g_wakeType.load(std::memory_order_relaxed)) {
    g_wakePending = false;  // the loop is awake: the next post may push a new one
    return;
  }
  switch (e.type) {
    case SDL_MOUSEMOTION:
      Deliver(e.motion.windowID, WM_MOUSEMOVE, 0, MakeMouseLParam(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) {
        Deliver(e.button.windowID, e.button.clicks >= 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, 0,
                MakeMouseLParam(e.button.x, e.button.y));
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) break;
      if (g_madeUpReleases > 0) {
        --g_madeUpReleases;
        Deliver(e.button.windowID, WM_LBUTTONUP, 0, MakeMouseLParam(kNowhere, kNowhere));
      } else {
        Deliver(e.button.windowID, WM_LBUTTONUP, 0, MakeMouseLParam(e.button.x, e.button.y));
      }
      break;
    case SDL_SYSWMEVENT:
      // Only while a move handed to the window manager is watched (x11).
      if (!x11::WatchMove(e.syswm.msg)) SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
      break;
    case SDL_MOUSEWHEEL: {
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      Deliver(e.wheel.windowID, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<std::intptr_t>(e.wheel.y)), MakeMouseLParam(x, y));
      break;
    }
    case SDL_KEYDOWN:
      if (WPARAM vk = KeyCode(e.key.keysym.sym)) Deliver(e.key.windowID, WM_KEYDOWN, vk, Modifiers());
      break;
    case SDL_TEXTINPUT:
      for (wchar_t c : platform::Utf8ToWide(e.text.text)) Deliver(e.text.windowID, WM_CHAR, static_cast<WPARAM>(c), 0);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        // A close by the user; the owner of a running modal window takes none.
        HWND hwnd = WindowRegistry::FromNativeId(e.window.windowID);
        CWindowWnd* w = WindowRegistry::Lookup(hwnd);
        if (w && w->IsWindowEnabled()) Dispatcher::Post(hwnd, WM_CLOSE, 0, 0);
      } else if (e.window.event == SDL_WINDOWEVENT_MOVED) {
        // Our own moves come back here, and so do the window manager's (a move by Alt+drag).
        if (CWindowWnd* w = WindowRegistry::Lookup(WindowRegistry::FromNativeId(e.window.windowID))) {
          w->NoteMoved(e.window.data1, e.window.data2);
        }
      } else if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
        Deliver(e.window.windowID, WM_MOUSELEAVE, 0, 0);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        Deliver(e.window.windowID, WM_SETFOCUS, 0, 0);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        Deliver(e.window.windowID, WM_KILLFOCUS, 0, 0);
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        HWND hwnd = WindowRegistry::FromNativeId(e.window.windowID);
        if (CWindowWnd* w = WindowRegistry::Lookup(hwnd)) {
          if (CPaintManagerUI* pm = w->GetPaintManagerPtr()) pm->Invalidate();
        }
      }
      break;
    default:
      break;
  }
}

// Reads the display once and delivers what SDL made of it (at most 256 events; the rest wait).
bool DrainEvents() {
  SDL_PumpEvents();
  bool any = false;
  SDL_Event e;
  for (int guard = 0; guard < 256 && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1; ++guard) {
    Translate(e);
    any = true;
  }
  return any;
}

}  // namespace

bool Backend::Init() {
  if (g_tried) return g_video;
  g_tried = true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // We draw every pixel ourselves: a plain software framebuffer, no GL renderer behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Window managers give a window the focus on the press itself: that press is a click as well,
  // not only the focus change (SDL would drop it).
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    Log(ToolkitLogLevel::Warning, L"no video driver, running without windows: " + platform::Utf8ToWide(SDL_GetError()));
    g_video = false;
    return false;
  }
  IMG_Init(IMG_INIT_PNG);
  SDL_StartTextInput();
  g_video = true;
  // Display servers wait for input natively and take a pushed event as a wake-up; the offscreen and
  // dummy drivers have no input of their own, so the loop sleeps on its queue.
  const char* driver = SDL_GetCurrentVideoDriver();
  std::string name = driver ? driver : "";
  if (name == "x11" && x11::Start()) {
    g_inputWait = InputWait::Native;
    g_x11Wait = true;
  } else if (name == "x11" || name == "wayland") {
    Uint32 type = SDL_RegisterEvents(1);
    if (type != static_cast<Uint32>(-1)) {
      g_inputWait = InputWait::Native;
      g_wakeType.store(type, std::memory_order_release);
    } else {
      g_inputWait = InputWait::Poll;
    }
  } else if (name != "offscreen" && name != "dummy") {
    g_inputWait = InputWait::Poll;
  }
  return true;
}

bool Backend::HasVideo() { return g_video; }

Backend::InputWait Backend::GetInputWait() { return g_inputWait; }

bool Backend::WaitForEvents(int ms) {
  if (g_inputWait != InputWait::Native) return false;
  if (g_x11Wait) return x11::WaitForInput(ms < 1 ? 1 : ms) && PumpEvents();
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, ms < 1 ? 1 : ms) != 1) return false;
  Translate(e);
  return true;
}

void Backend::Wake() {
  if (g_x11Wait) {
    x11::Wake();
    return;
  }
  std::uint32_t type = g_wakeType.load(std::memory_order_acquire);
  if (type == 0 || g_wakePending.exchange(true)) return;  // one queued wake-up is enough
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = type;
  if (SDL_PushEvent(&e) != 1) g_wakePending = false;
}

std::uint32_t Backend::CreateNativeWindow(int width, int height, const std::wstring& title) {
  if (!g_video) return 0;
  SDL_Window* w = SDL_CreateWindow(platform::WideToUtf8(title).c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  if (!w) {
    Log(ToolkitLogLevel::Error, L"cannot create a window: " + platform::Utf8ToWide(SDL_GetError()));
    return 0;
  }
  // Drivers without a window manager (offscreen) have nothing to move a window with.
  if (!g_x11Wait && SDL_SetWindowHitTest(w, &HitTest, nullptr) != 0 && g_inputWait != InputWait::Queue) {
    Log(ToolkitLogLevel::Warning, L"the caption cannot move a window: " + platform::Utf8ToWide(SDL_GetError()));
  }
  const std::uint32_t id = SDL_GetWindowID(w);
  if (g_x11Wait) x11::AttachDisplay(id);
  return id;
}

void Backend::DestroyNativeWindow(std::uint32_t id) {
  SDL_Window* w = Native(id);
  if (!w) return;
  x11::NoteDestroying(id);  // nothing off X11
  SDL_DestroyWindow(w);
}

void Backend::ShowNativeWindow(std::uint32_t id, bool show) {
  if (SDL_Window* w = Native(id)) show ? SDL_ShowWindow(w) : SDL_HideWindow(w);
}

void Backend::MoveNativeWindow(std::uint32_t id, int x, int y) {
  if (SDL_Window* w = Native(id)) SDL_SetWindowPosition(w, x, y);
}

void Backend::ResizeNativeWindow(std::uint32_t id, int width, int height) {
  if (SDL_Window* w = Native(id)) SDL_SetWindowSize(w, width, height);
}

void Backend::MinimizeNativeWindow(std::uint32_t id) {
  if (SDL_Window* w = Native(id)) SDL_MinimizeWindow(w);
}

void Backend::RaiseNativeWindow(std::uint32_t id) {
  if (id) g_lastRaised = id;
  if (SDL_Window* w = Native(id)) SDL_RaiseWindow(w);
}

std::uint32_t Backend::LastRaisedNativeWindow() { return g_lastRaised; }

void Backend::SetModalFor(std::uint32_t id, std::uint32_t ownerId) {
  SDL_Window* w = Native(id);
  SDL_Window* owner = Native(ownerId);
  if (!w || !owner) return;
  // Drivers without a window manager (offscreen) do not support it; nothing to stack there.
  if (SDL_SetWindowModalFor(w, owner) != 0 && g_inputWait != InputWait::Queue) {
    Log(ToolkitLogLevel::Warning, L"cannot mark a window modal for its owner: " + platform::Utf8ToWide(SDL_GetError()));
  }
}

void Backend::SetNativeIcon(std::uint32_t id, const std::string& imageBytes) {
  SDL_Window* w = Native(id);
  if (!w) return;
  SDL_RWops* rw = SDL_RWFromConstMem(imageBytes.data(), static_cast<int>(imageBytes.size()));
  if (SDL_Surface* icon = rw ? IMG_Load_RW(rw, 1) : nullptr) {
    SDL_SetWindowIcon(w, icon);
    SDL_FreeSurface(icon);
  }
}

void Backend::Present(std::uint32_t id, cairo_surface_t* surface) {
  SDL_Window* w = Native(id);
  if (!w || !surface) return;
  SDL_Surface* target = SDL_GetWindowSurface(w);
  if (!target) return;
  int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(surface), width, height, 32,
                                                          cairo_image_surface_get_stride(surface), SDL_PIXELFORMAT_ARGB8888);
  if (source) {
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(w);
    ++g_presented;
  }
}

std::uint64_t Backend::PresentedFrames() { return g_presented; }

RECT Backend::UsableArea(const RECT& window) {
  const SDL_Rect headless{0, 0, 1280, 800};
  SDL_Rect r = headless;
  if (g_video) {
    const SDL_Rect w{window.left, window.top, window.Width(), window.Height()};
    const int display = SDL_GetRectDisplayIndex(&w);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &r) != 0) r = headless;
  }
  return RECT{r.x, r.y, r.x + r.w, r.y + r.h};
}

bool Backend::MovesCaptionDrags() { return g_x11Wait; }

bool Backend::BeginWindowMove(std::uint32_t id, POINT press) {
  if (!g_x11Wait || ButtonEventsQueued() || !x11::BeginMove(id, press.x, press.y)) return false;
  ++g_madeUpReleases;
  // SDL drops a real release that still reaches us (its button is up already): the X events it
  // reads show it.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return true;
}

bool Backend::PumpEvents() {
  if (!g_video) return false;
  // Before SDL reads the display: it would drop a press that follows a release it never saw.
  g_madeUpReleases = RestoreLostRelease() ? 1 : 0;
  bool any = DrainEvents();
  // A release queued while the events were delivered (a move handed to the window manager).
  if (g_madeUpReleases > 0) any = DrainEvents() || any;
  g_madeUpReleases = 0;  // one SDL never reported (its window went) is not taken for a real one
  return any;
}

void Backend::SetCursorFor(const CControlUI* control) {
  if (!g_video) return;
  static SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  static SDL_Cursor* ibeam = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
  static SDL_Cursor* hand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
  SDL_Cursor* cursor = arrow;
  if (control && control->IsEnabled()) {
    if (dynamic_cast<const CEditUI*>(control)) cursor = ibeam;
    else if (auto* button = dynamic_cast<const CButtonUI*>(control); button && button->IsLinkLook()) cursor = hand;
  }
  if (cursor && SDL_GetCursor() != cursor) SDL_SetCursor(cursor);
}

void Backend::SetClipboardText(const std::wstring& text) {
  *g_clipboard = text;
  if (g_video) SDL_SetClipboardText(platform::WideToUtf8(text).c_str());
}

std::wstring Backend::GetClipboardText() {
  if (g_video && SDL_HasClipboardText()) {
    char* text = SDL_GetClipboardText();
    std::wstring out = platform::Utf8ToWide(text ? text : "");
    SDL_free(text);
    if (!out.empty()) return out;
  }
  return *g_clipboard;
}

}  // namespace toolkit
