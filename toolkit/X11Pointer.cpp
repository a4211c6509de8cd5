// Caption moves and the left button's state under X11; see X11Pointer.h.
#include "toolkit/X11Pointer.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>
#include <vector>

#include "toolkit/Log.h"
#include "toolkit/X11Display.h"

namespace toolkit::x11 {
namespace {

constexpr long kMoveResizeMove = 8;     // _NET_WM_MOVERESIZE_MOVE
constexpr long kMoveResizeCancel = 11;  // _NET_WM_MOVERESIZE_CANCEL
constexpr long kSourceApplication = 1;  // the request comes from an ordinary application
// Events taken out of the queue to put a release in front of the event that shows it lost; one
// further back gets its release at the head of the queue.
constexpr int kMaxReordered = 4096;

// The window whose move was handed to the window manager, until a pointer event shows how it ended.
Window g_watched = None;
std::uint64_t g_cancelled = 0;

bool LeftButtonDown(Display* display) {
  Window root = None, child = None;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
  return (mask & Button1Mask) != 0;
}

// Where in Xlib's queue the release of the left button shows lost: the first pointer event that
// says the button is up (its state is taken before the event), unless a release of the button comes
// first. Read without taking anything out, after reading what the connection holds.
struct QueueScan {
  bool lost = false;
  Window window = None;  // of that event
  int ahead = 0;         // events queued in front of it
  bool entry = false;    // it is the pointer's entry into a window
  bool done = false;
};

bool IsLeftRelease(const XEvent& e) { return e.type == ButtonRelease && e.xbutton.button == Button1; }

// A pointer event (a press, a release of another button, a motion, an entry or a leave) whose
// state, taken before the event, has the left button up.
bool ShowsLeftUp(const XEvent& e) {
  unsigned int state = Button1Mask;
  switch (e.type) {
    case ButtonPress:
    case ButtonRelease: state = e.xbutton.state; break;
    case MotionNotify: state = e.xmotion.state; break;
    case EnterNotify:
    case LeaveNotify: state = e.xcrossing.state; break;
    default: break;
  }
  return (state & Button1Mask) == 0;
}

Bool Note(Display*, XEvent* e, XPointer arg) {
  auto* scan = reinterpret_cast<QueueScan*>(arg);
  if (scan->done) return False;
  if (IsLeftRelease(*e)) {
    scan->done = true;  // SDL reads it in time
    return False;
  }
  if (ShowsLeftUp(*e)) {
    scan->done = scan->lost = true;
    scan->window = e->xany.window;
    scan->entry = e->type == EnterNotify;
    return False;
  }
  ++scan->ahead;
  return False;  // only looks: nothing leaves the queue
}

void PutBackRelease(Display* display, Window window) {
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xbutton.type = ButtonRelease;
  e.xbutton.send_event = True;
  e.xbutton.display = display;
  e.xbutton.window = window;
  e.xbutton.root = DefaultRootWindow(display);
  e.xbutton.time = CurrentTime;
  e.xbutton.state = Button1Mask;
  e.xbutton.button = Button1;
  e.xbutton.same_screen = True;
  XPutBackEvent(display, &e);
}

// Puts a release of the left button behind the first `ahead` queued events: they are taken out,
// the release put back at the head, then they are put back in front of it in their order. Their
// extension data (XInput's raw events) is claimed while they are out, so it comes back with them.
void QueueRelease(Display* display, Window window, int ahead) {
  if (ahead > kMaxReordered) ahead = 0;
  std::vector<XEvent> front(static_cast<size_t>(ahead));
  std::vector<bool> claimed(front.size());
  for (size_t i = 0; i < front.size(); ++i) {
    XNextEvent(display, &front[i]);  // queued already: never waits
    claimed[i] = front[i].type == GenericEvent && XGetEventData(display, &front[i].xcookie);
  }
  PutBackRelease(display, window);
  for (size_t i = front.size(); i-- > 0;) {
    XPutBackEvent(display, &front[i]);  // takes a copy of claimed data
    if (claimed[i]) XFreeEventData(display, &front[i].xcookie);
  }
}

// Asks the window manager about the move of `window` (_NET_WM_MOVERESIZE, sent to the root window).
void SendMoveResize(Display* display, Window window, long rootX, long rootY, long direction, long button) {
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = rootX;
  e.xclient.data.l[1] = rootY;
  e.xclient.data.l[2] = direction;
  e.xclient.data.l[3] = button;
  e.xclient.data.l[4] = kSourceApplication;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(display);
}

}  // namespace

bool BeginMove(std::uint32_t sdlWindowId, int x, int y) {
  Display* display = Connection();
  const Window window = WindowOf(sdlWindowId);
  if (!display || window == None || !LeftButtonDown(display)) return false;
  const Window root = DefaultRootWindow(display);
  int rootX = 0, rootY = 0;
  Window child = None;
  if (!XTranslateCoordinates(display, window, root, x, y, &rootX, &rootY, &child)) return false;
  // The grab SDL took for the pressed button would keep the pointer from the window manager.
  XUngrabPointer(display, CurrentTime);
  SendMoveResize(display, window, rootX, rootY, kMoveResizeMove, Button1);
  // Everything queued came after the motion that started the move.
  PutBackRelease(display, window);
  g_watched = window;
  return true;
}

bool WatchMove(const SDL_SysWMmsg* msg) {
  Display* display = Connection();
  if (!display || g_watched == None) return false;
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return true;
  const XEvent& e = msg->msg.x11.event;
  if (e.type == ButtonRelease && e.xbutton.send_event) return true;  // one the toolkit queued for SDL
  if (IsLeftRelease(e)) {
    // Ours: the window manager's grab came after it, or never came.
    SendMoveResize(display, g_watched, 0, 0, kMoveResizeCancel, 0);
    ++g_cancelled;
    Log(ToolkitLogLevel::Trace, L"the window manager took the caption drag over after its release: move cancelled");
    g_watched = None;
    return false;
  }
  // Still held (or no pointer event): the window manager may not have the pointer yet.
  if (!ShowsLeftUp(e)) return true;
  g_watched = None;  // the window manager had the release
  return false;
}

std::uint64_t CancelledMoves() { return g_cancelled; }

bool RestoreLostRelease() {
  Display* display = Connection();
  if (!display) return false;
  QueueScan scan;
  XEvent unused;
  XCheckIfEvent(display, &unused, &Note, reinterpret_cast<XPointer>(&scan));
  if (!scan.lost) return false;
  // In front of that event; behind an entry, so SDL has first read which window the pointer is in
  // and where.
  QueueRelease(display, scan.window, scan.ahead + (scan.entry ? 1 : 0));
  return true;
}

}  // namespace toolkit::x11
