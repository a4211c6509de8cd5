// The table of live windows: issues the checked window ids (HWND), maps them and the native
// window ids to window objects, and draws windows whose pixels changed. IsAlive may be called on
// any thread; everything else on the user-interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/Types.h"

namespace toolkit {

class CWindowWnd;

class WindowRegistry {
 public:
  static HWND Register(CWindowWnd* window);
  static void Unregister(HWND hwnd);
  static bool IsAlive(HWND hwnd);
  static CWindowWnd* Lookup(HWND hwnd);
  static void SetNativeId(HWND hwnd, std::uint32_t nativeId);
  static HWND FromNativeId(std::uint32_t nativeId);
  static std::vector<HWND> All();
  // The window a new box belongs over: the innermost running modal window that is shown, else the
  // newest shown window that no modal window blocks; null when none is shown.
  static HWND Topmost();
  static void InvalidateAll();
  // Lays every window out again (texts changed size) and redraws it.
  static void RelayoutAll();
  // Draws and presents every visible window whose pixels changed.
  static void PaintDirty();
  // True when a visible window waits to be drawn.
  static bool AnyDirty();
  // Shows the tooltips that are due.
  static void TickAll();
  // Milliseconds until the next tooltip is due, -1 when none waits.
  static int MillisToNextToolTip();
};

}  // namespace toolkit
