// Test support for driving windows headlessly.
#include "toolkit/TestDriver.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/Text.h"
#include "toolkit/Backend.h"
#include "toolkit/Dispatcher.h"
#include "toolkit/Option.h"

namespace toolkit {
namespace {

// Letters map to SDL's lowercase keycodes; any key not listed gives SDLK_UNKNOWN, which makes
// PressKey return false.
SDL_Keycode SdlKey(WPARAM key) {
  switch (key) {
    case VK_BACK: return SDLK_BACKSPACE;
    case VK_TAB: return SDLK_TAB;
    case VK_RETURN: return SDLK_RETURN;
    case VK_ESCAPE: return SDLK_ESCAPE;
    case VK_SPACE: return SDLK_SPACE;
    case VK_END: return SDLK_END;
    case VK_HOME: return SDLK_HOME;
    case VK_LEFT: return SDLK_LEFT;
    case VK_UP: return SDLK_UP;
    case VK_RIGHT: return SDLK_RIGHT;
    case VK_DOWN: return SDLK_DOWN;
    case VK_DELETE: return SDLK_DELETE;
    default:
      if (key >= 'A' && key <= 'Z') return static_cast<SDL_Keycode>(SDLK_a + (key - 'A'));
      return SDLK_UNKNOWN;
  }
}

// Pushes the event into SDL's queue and has the backend deliver what is queued.
bool Deliver(SDL_Event& e) {
  // SDL_PushEvent returns 1 only when the event was queued; otherwise nothing is pumped and
  // delivery fails.
  if (SDL_PushEvent(&e) != 1) return false;
  Backend::PumpEvents();
  return true;
}

}  // namespace

CControlUI* TestDriver::Find(WindowImplBase& window, const std::wstring& name) {
  return window.GetPaintManager().FindControl(name);
}

// Layout happens only when the paint manager reports itself dirty, through a full render.
void TestDriver::Layout(WindowImplBase& window) {
  CPaintManagerUI& pm = window.GetPaintManager();
  if (pm.IsDirty()) pm.Render();
}

// The handle is checked again after each message. If a handler replaced or closed the window, the
// remaining messages are skipped, and the result is still true because the click was delivered.
bool TestDriver::ClickAt(WindowImplBase& window, POINT pt) {
  HWND hwnd = window.GetHWND();
  if (!hwnd) return false;
  LPARAM l = MakeMouseLParam(pt.x, pt.y);
  window.HandleMessage(WM_MOUSEMOVE, 0, l);
  if (window.GetHWND() != hwnd) return true;
  window.HandleMessage(WM_LBUTTONDOWN, 0, l);
  if (window.GetHWND() != hwnd) return true;
  window.HandleMessage(WM_LBUTTONUP, 0, l);
  return true;
}

bool TestDriver::Click(WindowImplBase& window, const std::wstring& name) {
  Layout(window);
  CControlUI* c = Find(window, name);
  // A control is not clicked when it, or anything that hides it, is invisible, or when its
  // rectangle is empty.
  if (!c || !c->IsReallyVisible()) return false;
  const RECT& r = c->GetPos();
  if (r.IsEmpty()) return false;
  // The centre is found with integer division; for example, the rectangle 10..21 gives 15.
  return ClickAt(window, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

void TestDriver::Wheel(WindowImplBase& window, POINT pt, int delta) {
  Layout(window);
  // The delta goes through intptr_t so that a negative value keeps its sign inside the unsigned
  // WPARAM.
  window.HandleMessage(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<std::intptr_t>(delta)), MakeMouseLParam(pt.x, pt.y));
}

bool TestDriver::TypeText(WindowImplBase& window, const std::wstring& name, const std::wstring& text) {
  // Focus comes from the click; each character is then sent as one WM_CHAR with no key down or up.
  if (!Click(window, name)) return false;
  for (wchar_t c : text) window.HandleMessage(WM_CHAR, static_cast<WPARAM>(c), 0);
  return true;
}

// This bypasses SDL and hands the message straight to the window.
void TestDriver::Key(WindowImplBase& window, WPARAM key, LPARAM mods) { window.HandleMessage(WM_KEYDOWN, key, mods); }

bool TestDriver::PressKey(WindowImplBase& window, WPARAM key, LPARAM mods) {
  const SDL_Keycode sym = SdlKey(key);
  if (!window.GetHWND() || window.GetNativeId() == 0 || sym == SDLK_UNKNOWN) return false;
  // SDL's modifier state is global, so it is set only for this delivery and reset to none
  // afterwards, so later events do not carry the modifiers.
  SDL_SetModState(static_cast<SDL_Keymod>(((mods & KEYMOD_SHIFT) ? KMOD_LSHIFT : 0) |
                                          ((mods & KEYMOD_CTRL) ? KMOD_LCTRL : 0)));
  SDL_Event e;
  // The event is zeroed so that every field not set below is 0.
  std::memset(&e, 0, sizeof e);
  e.type = SDL_KEYDOWN;
  e.key.windowID = window.GetNativeId();
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  const bool delivered = Deliver(e);
  SDL_SetModState(KMOD_NONE);
  return delivered;
}

bool TestDriver::TypeChars(WindowImplBase& window, const std::wstring& text) {
  if (!window.GetHWND() || window.GetNativeId() == 0) return false;
  for (wchar_t c : text) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window.GetNativeId();
    // Each character is converted to UTF-8 on its own. strncpy leaves the final byte zero from the
    // memset, so the text stays terminated.
    const std::string utf8 = platform::WideToUtf8(std::wstring(1, c));
    std::strncpy(e.text.text, utf8.c_str(), sizeof e.text.text - 1);
    // Delivery stops at the first failed push; characters before it have already been delivered.
    if (!Deliver(e)) return false;
  }
  return true;
}

void TestDriver::RunUntilIdle(int maxMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
  while (std::chrono::steady_clock::now() < end) {
    // The loop ends at the deadline, or as soon as one pump found nothing to do and no work is
    // pending.
    if (!Dispatcher::PumpOnce(0) && !Dispatcher::HasPendingWork()) break;
  }
  Dispatcher::FlushPaint();  // idle means drawn too, whatever the frame interval left waiting
}

void TestDriver::RunFor(int ms) {
  // Unlike RunUntilIdle, this keeps pumping until the deadline even when idle, so timers due
  // inside the span can fire.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) Dispatcher::PumpOnce(5);
}

std::wstring TestDriver::Text(WindowImplBase& window, const std::wstring& name) {
  CControlUI* c = Find(window, name);
  // A missing control yields an empty string, which cannot be told apart from empty text.
  return c ? c->GetText() : std::wstring();
}

bool TestDriver::IsChecked(WindowImplBase& window, const std::wstring& name) {
  // A missing control, or one that is not an option, reads as unchecked.
  auto* option = dynamic_cast<COptionUI*>(Find(window, name));
  return option && option->IsSelected();
}

bool TestDriver::IsVisible(WindowImplBase& window, const std::wstring& name) {
  CControlUI* c = Find(window, name);
  return c && c->IsReallyVisible();
}

bool TestDriver::Screenshot(WindowImplBase& window, const std::string& path) {
  // The window is rendered first so the saved image shows the current state.
  window.GetPaintManager().Render();
  return window.GetPaintManager().SaveScreenshot(path);
}

std::string TestDriver::ScreenshotDir() {
  const char* env = std::getenv("ORV_SCREENSHOT_DIR");
  // An empty variable is treated as unset.
  std::filesystem::path dir = env && *env ? std::filesystem::path(env) : std::filesystem::current_path() / "screenshots";
  std::error_code ec;
  // A failure to create the folder is ignored, and the path is returned anyway.
  std::filesystem::create_directories(dir, ec);
  return dir.string();
}

}  // namespace toolkit
