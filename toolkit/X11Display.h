// The X11 side of the backend, kept apart because Xlib's macros clash with the toolkit's names:
// - the idle loop's wait: on the display connection and a wake-up descriptor of our own, so a
//   thread that wakes the loop never sends anything to the X server (SDL's own wake-up is a
//   client message sent to one of our windows, which can be on its way while the user-interface
//   thread destroys that window: the server then answers BadWindow and Xlib ends the process);
// - an X error handler that logs and survives errors about windows we have already destroyed
//   and passes every other error on to the handler that was installed before it.
// Wake and the error handler run on any thread; everything else on the user-interface thread.
#pragma once

#include <cstdint>

struct _XDisplay;  // Xlib's Display

namespace toolkit::x11 {

// After SDL's video start on the x11 driver: installs the error handler over SDL's and makes the
// wake-up descriptor. False when the descriptor cannot be made (the backend keeps SDL's wait).
bool Start();
// Takes the display connection from an SDL window (the first one the toolkit creates).
void AttachDisplay(std::uint32_t sdlWindowId);
// SDL's display connection once attached, else nullptr.
_XDisplay* Connection();
// The X window of an SDL window, 0 when it has none (another video driver, or gone).
unsigned long WindowOf(std::uint32_t sdlWindowId);
// Waits up to ms for input on the display connection (once attached) or for a Wake. True when the
// display has input to read (events already read by Xlib count too).
bool WaitForInput(int ms);
// Any thread: ends a WaitForInput.
void Wake();
// Remembers the X window of an SDL window that is about to be destroyed, so a late error about it
// is known as one about a window that is gone (nothing for a window of another video driver).
void NoteDestroying(std::uint32_t sdlWindowId);
// X errors survived so far (tests look at it).
std::uint64_t SurvivedErrors();

}  // namespace toolkit::x11
