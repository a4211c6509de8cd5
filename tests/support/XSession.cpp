// Xvfb + openbox for tests; see XSession.h.
#include "tests/support/XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "tests/support/Subprocess.h"

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartBound = std::chrono::seconds(10);

struct DisplayCloser {
  void operator()(::Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<::Display, DisplayCloser>;

DisplayPtr Open(const std::string& name) { return DisplayPtr(XOpenDisplay(name.c_str())); }

// Reads the display number Xvfb writes to the pipe, waiting at most the start bound.
std::string ReadDisplayNumber(int fd) {
  std::string number;
  const auto end = Clock::now() + kStartBound;
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    if (read(fd, &c, 1) != 1 || c == '\n') break;
    number.push_back(c);
  }
  return number;
}

pid_t StartXvfb(std::string& display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  const std::string number = pid > 0 ? ReadDisplayNumber(fds[0]) : "";
  close(fds[0]);
  if (pid > 0 && number.empty()) {
    StopProgram(pid);
    return -1;
  }
  display = ":" + number;
  return pid;
}

// The window manager announces itself on the root window once it manages the screen.
bool WaitForWindowManager(const std::string& name) {
  DisplayPtr d = Open(name);
  if (!d) return false;
  const Atom check = XInternAtom(d.get(), "_NET_SUPPORTING_WM_CHECK", False);
  const auto end = Clock::now() + kStartBound;
  while (Clock::now() < end) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int rc = XGetWindowProperty(d.get(), DefaultRootWindow(d.get()), check, 0, 1, False, XA_WINDOW, &type,
                                      &format, &count, &after, &data);
    if (data) XFree(data);
    if (rc == Success && count == 1) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::vector<unsigned long> CardinalsOf(::Display* d, Window w, const char* property, Atom kind) {
  std::vector<unsigned long> out;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 4096, False, kind, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    out.assign(values, values + count);
  }
  if (data) XFree(data);
  return out;
}

}  // namespace

bool XSession::Start(bool withWindowManager) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) return error_ = "Xvfb is not installed", false;
  if (withWindowManager && access("/usr/bin/openbox", X_OK) != 0) return error_ = "openbox is not installed", false;
  xvfb_ = StartXvfb(display_);
  if (xvfb_ <= 0) return error_ = "Xvfb did not start", false;
  setenv("DISPLAY", display_.c_str(), 1);
  if (!withWindowManager) return true;
  openbox_ = StartProgram({"/usr/bin/openbox", "--sm-disable"});
  if (openbox_ <= 0 || !WaitForWindowManager(display_)) {
    Stop();
    return error_ = "openbox did not start", false;
  }
  return true;
}

void XSession::Stop() {
  if (openbox_ > 0) ::kill(openbox_, SIGCONT);  // a stopped one would take SIGTERM only when killed
  StopProgram(openbox_);
  openbox_ = -1;
  StopProgram(xvfb_);
  xvfb_ = -1;
}

std::vector<XClientWindow> XSession::ClientWindows() const {
  std::vector<XClientWindow> out;
  DisplayPtr d = Open(display_);
  if (!d) return out;
  const Window root = DefaultRootWindow(d.get());
  for (unsigned long id : CardinalsOf(d.get(), root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW)) {
    XClientWindow w;
    w.id = id;
    XWindowAttributes attributes;
    Window child = 0;
    if (!XGetWindowAttributes(d.get(), id, &attributes)) continue;
    XTranslateCoordinates(d.get(), id, root, 0, 0, &w.x, &w.y, &child);
    w.width = attributes.width;
    w.height = attributes.height;
    Window owner = 0;
    if (XGetTransientForHint(d.get(), id, &owner)) w.transientFor = owner;
    const auto pid = CardinalsOf(d.get(), id, "_NET_WM_PID", XA_CARDINAL);
    if (!pid.empty()) w.pid = static_cast<pid_t>(pid[0]);
    out.push_back(w);
  }
  return out;
}

bool XSession::SaveScreen(const std::string& path) const {
  DisplayPtr d = Open(display_);
  if (!d) return false;
  const int screen = DefaultScreen(d.get());
  const int width = DisplayWidth(d.get(), screen), height = DisplayHeight(d.get(), screen);
  XImage* image = XGetImage(d.get(), DefaultRootWindow(d.get()), 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(pixels + y * stride);
    for (int x = 0; x < width; ++x) row[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
  }
  cairo_surface_mark_dirty(surface);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  XDestroyImage(image);
  return ok;
}

int XSession::Xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv);
}

bool XSession::MoveWindow(std::uint64_t id, int x, int y) const {
  return Xdotool({"windowmove", std::to_string(id), std::to_string(x), std::to_string(y)}) == 0;
}

XSession::Busy::Busy(const XSession& session) {
  thread_ = std::thread([this, display = session.display_] {
    DisplayPtr d = Open(display);
    if (!d) return;
    const int screen = DefaultScreen(d.get());
    const int width = DisplayWidth(d.get(), screen), height = DisplayHeight(d.get(), screen);
    while (!stop_) {
      if (XImage* image = XGetImage(d.get(), DefaultRootWindow(d.get()), 0, 0, width, height, AllPlanes, ZPixmap)) {
        XDestroyImage(image);
      }
    }
  });
}

XSession::Busy::~Busy() {
  stop_ = true;
  thread_.join();
}

XSession::WindowManagerHeld::WindowManagerHeld(const XSession& session) {
  if (session.openbox_ > 0 && ::kill(session.openbox_, SIGSTOP) == 0) pid_ = session.openbox_;
}

XSession::WindowManagerHeld::~WindowManagerHeld() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

}  // namespace testsupport
