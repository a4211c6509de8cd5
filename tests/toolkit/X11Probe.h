// Looks at toolkit windows on an X display through Xlib (kept apart from the tests: Xlib's macros
// clash with GoogleTest's names). User-interface thread.
#pragma once

#include <cstdint>

namespace toolkit_test {

// The X window of an SDL window id, 0 when it has none.
std::uint64_t XWindowOf(std::uint32_t sdlWindowId);
// The window it is transient for (WM_TRANSIENT_FOR), 0 when none.
std::uint64_t TransientForOf(std::uint32_t sdlWindowId);
// Where the X server has the window on the screen (false when it has none).
bool ScreenPositionOf(std::uint32_t sdlWindowId, int& x, int& y);
// True when the X server has the keyboard focus on the window (the window manager gave it).
bool HasInputFocus(std::uint32_t sdlWindowId);
// Sends a client message to the X window `target` on the display connection of an SDL window and
// waits for the server's answer, as SDL's wake-up does: a BadWindow when the target is gone.
void SendClientMessage(std::uint32_t sdlWindowIdForDisplay, std::uint64_t target);
// Installs, before SDL's video starts, a handler that counts the X errors handed on to it (it is
// then the last in line: SDL's handler and the toolkit's come before it).
void InstallCountingErrorHandler();
int CountedErrors();

}  // namespace toolkit_test
