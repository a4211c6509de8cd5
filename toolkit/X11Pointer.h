// The left button under X11, kept apart because Xlib's macros clash with the toolkit's names:
// - a caption drag handed to the window manager, only while the X server still has the button
//   down: a click read late, or a press and release sent together (touchpad taps, remote
//   consoles), would otherwise start a move whose release the window manager never sees, and the
//   window would follow the pointer until the next click;
// - a move handed over that the window manager took over too late: the release reached our window
//   before its grab, so it never sees one and would move the window until the next click; that
//   release cancels the move;
// - SDL's idea of the button kept true: SDL drops a press of a button it believes is still down,
//   so a release it never saw (the window manager took it, or the pointer grab ended while the
//   button was held because another window took the focus) would cost the next click. Pointer
//   events carry the button state, so the next one that reaches a window shows the loss.
// User-interface thread only; both work on SDL's display connection once X11Display has it.
#pragma once

#include <cstdint>

struct SDL_SysWMmsg;

namespace toolkit::x11 {

// Asks the window manager to move the window with the pointer (_NET_WM_MOVERESIZE), as from a
// press at x,y in the window, and queues a release for SDL, since the window manager takes the
// real one. False, and nothing asked, when the X server no longer has the left button down.
// The move is then watched (WatchMove) until a pointer event shows how it ended.
bool BeginMove(std::uint32_t sdlWindowId, int x, int y);
// An X event SDL read (SDL_SYSWMEVENT) while a move is watched: a real release of the left button
// (not one the toolkit queued) reached the program, so the window manager grabbed the pointer too
// late or not at all: asks it, once, to cancel the move (_NET_WM_MOVERESIZE_CANCEL). Any other
// pointer event that shows the button up means the move ended as it should. False once the watch
// is over (nothing to watch).
bool WatchMove(const SDL_SysWMmsg* msg);
// Moves cancelled so far (tests look at it).
std::uint64_t CancelledMoves();
// For SDL that holds the left button down (nothing of the button in SDL's own queue): when a
// queued pointer event says the button is up (a press, a motion, an entry into a window) before
// any release of it is queued, the release is lost: queues one right in front of that event, or
// right behind it for an entry, so SDL has first read where the pointer is. True when it did.
bool RestoreLostRelease();

}  // namespace toolkit::x11
