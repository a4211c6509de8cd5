// The SDL2 side of the toolkit: video start-up, native windows, presenting pixels, input events
// turned into window messages, the clipboard. Without a usable video driver the toolkit runs
// headless (windows exist only as pixel buffers). User-interface thread only.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include "toolkit/Types.h"

namespace toolkit {

class Backend {
 public:
  // Starts SDL video once; false means headless.
  static bool Init();
  static bool HasVideo();
  // How the loop may sleep: Native = in WaitForEvents until native input, a due time or a Wake (a
  // display server); Queue = on its own queue alone (no native input: offscreen, headless);
  // Poll = on its queue for short spells, looking for native input in between (other drivers).
  enum class InputWait { Queue, Native, Poll };
  static InputWait GetInputWait();
  // Waits up to ms for a native event (or a Wake) and delivers what arrived; true when any did.
  static bool WaitForEvents(int ms);
  // Any thread: ends a WaitForEvents of the user-interface thread (nothing before Init).
  static void Wake();
  // A hidden borderless native window; 0 when headless or on failure. Where the paint manager does
  // not serve caption drags itself (MovesCaptionDrags), a press on its caption strip
  // (CPaintManagerUI::IsCaptionDragArea) hands the move to the window manager at once.
  static std::uint32_t CreateNativeWindow(int width, int height, const std::wstring& title);
  static void DestroyNativeWindow(std::uint32_t id);
  static void ShowNativeWindow(std::uint32_t id, bool show);
  static void MoveNativeWindow(std::uint32_t id, int x, int y);
  static void ResizeNativeWindow(std::uint32_t id, int width, int height);
  static void MinimizeNativeWindow(std::uint32_t id);
  static void SetNativeIcon(std::uint32_t id, const std::string& imageBytes);
  static void RaiseNativeWindow(std::uint32_t id);
  // The last window asked to come to the front (0 = none): tests check raising without a window manager.
  static std::uint32_t LastRaisedNativeWindow();
  // Marks a window as the modal dialog of its owner (transient for it under a window manager).
  static void SetModalFor(std::uint32_t id, std::uint32_t ownerId);
  // Copies the pixel buffer to the native window's surface.
  static void Present(std::uint32_t id, cairo_surface_t* surface);
  // Frames presented so far, all windows together (benchmarks count repaints with it).
  static std::uint64_t PresentedFrames();
  // The usable area (the screen without panels) of the display that holds `window`, or is nearest
  // to it; 1280x800 at 0,0 when headless.
  static RECT UsableArea(const RECT& window);
  // True when a press on the caption strip reaches the paint manager, which hands the move to the
  // window manager once the pointer has been dragged a few pixels (X11).
  static bool MovesCaptionDrags();
  // The window manager moves the window with the pointer, as from a press at `press` (client
  // coordinates). False when it cannot, or when the button is no longer down: the click is over.
  // A release that still reaches the program (the window manager took the pointer too late)
  // cancels the move.
  static bool BeginWindowMove(std::uint32_t id, POINT press);
  // Reads pending native events and delivers them as window messages. True when any arrived. A
  // left-button release the display server never reported (the window manager took it, or the
  // pointer grab ended while the button was held) is delivered first, far outside every window,
  // so the next press is not lost.
  static bool PumpEvents();
  // The mouse cursor for the control under it: an I-beam over edits, a hand over link buttons.
  static void SetCursorFor(const class CControlUI* control);
  static void SetClipboardText(const std::wstring& text);
  static std::wstring GetClipboardText();
};

}  // namespace toolkit
