// Test support: drives windows headlessly through the real input path (mouse and key messages
// handled by the window), reads control state, runs the loop for a bounded time and saves
// screenshots. User-interface thread only.
#pragma once

#include <string>

#include "toolkit/WindowImplBase.h"

namespace toolkit {

class TestDriver {
 public:
  static CControlUI* Find(WindowImplBase& window, const std::wstring& name);
  // Lays the window out so that positions are known.
  static void Layout(WindowImplBase& window);
  // Mouse move, down and up at the centre of a visible control. False when it cannot be clicked.
  static bool Click(WindowImplBase& window, const std::wstring& name);
  static bool ClickAt(WindowImplBase& window, POINT pt);
  static void Wheel(WindowImplBase& window, POINT pt, int delta);
  // Clicks the control (focus) and types the characters.
  static bool TypeText(WindowImplBase& window, const std::wstring& name, const std::wstring& text);
  static void Key(WindowImplBase& window, WPARAM key, LPARAM mods = 0);
  // A real key press: an SDL key event for the window's native window, taken from SDL's queue and
  // delivered at once through the backend's translation, as the loop would. Keys: Tab, Enter,
  // Escape, Space, Backspace, arrows, Home, End, Delete, A-Z; mods: KEYMOD_SHIFT, KEYMOD_CTRL.
  // False without a native window.
  static bool PressKey(WindowImplBase& window, WPARAM key, LPARAM mods = 0);
  // Typed characters as SDL text input events for the window, delivered the same way.
  static bool TypeChars(WindowImplBase& window, const std::wstring& text);
  // Runs loop iterations until nothing is left to do (at most maxMs).
  static void RunUntilIdle(int maxMs = 2000);
  // Runs loop iterations for ms milliseconds (timers fire).
  static void RunFor(int ms);
  static std::wstring Text(WindowImplBase& window, const std::wstring& name);
  static bool IsChecked(WindowImplBase& window, const std::wstring& name);
  static bool IsVisible(WindowImplBase& window, const std::wstring& name);
  static bool Screenshot(WindowImplBase& window, const std::string& path);
  // The folder for screenshots: $ORV_SCREENSHOT_DIR, else ./screenshots (created).
  static std::string ScreenshotDir();
};

}  // namespace toolkit
