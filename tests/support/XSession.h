// A private X display with a real window manager for tests: Xvfb on a free display number (it
// tells the number itself) and openbox on it, each stopped by its process id; every wait is
// bounded. Also what tests ask of the display from outside the program: its top-level windows
// (geometry, owner, stacking), a PNG of the screen, and input through xdotool; the window manager
// can be held still (stopped) for a while, as a busy one is late.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct XClientWindow {
  std::uint64_t id = 0;
  std::uint64_t transientFor = 0;  // WM_TRANSIENT_FOR, 0 when none
  int x = 0, y = 0, width = 0, height = 0;  // on the screen
  pid_t pid = 0;  // _NET_WM_PID
};

class XSession {
 public:
  XSession() = default;
  ~XSession() { Stop(); }
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Starts Xvfb (and openbox when withWindowManager) and sets DISPLAY for this process and its
  // children. False when Xvfb or openbox is missing or did not come up within 10 s.
  bool Start(bool withWindowManager = true);
  void Stop();
  bool Running() const { return xvfb_ > 0; }
  const std::string& Display() const { return display_; }
  std::string Error() const { return error_; }

  // The managed windows in stacking order, bottom first (the window manager's client list).
  std::vector<XClientWindow> ClientWindows() const;
  // Writes the whole screen as a PNG.
  bool SaveScreen(const std::string& path) const;
  // Runs xdotool with these arguments on the display; its exit code (-1 when it could not run).
  int Xdotool(const std::vector<std::string>& args) const;
  // Asks the window manager to move a window, as Alt+drag would (not the program's own move).
  bool MoveWindow(std::uint64_t id, int x, int y) const;

  // While it lives, another client keeps the server busy with screen reads (as a busy desktop
  // does), so requests that two connections write at nearly the same time meet in its queue.
  class Busy {
   public:
    explicit Busy(const XSession& session);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
  };

  // While it lives, the window manager is stopped (SIGSTOP): it reads nothing, so requests and
  // input sent meanwhile reach it only once it goes on (SIGCONT, when this ends).
  class WindowManagerHeld {
   public:
    explicit WindowManagerHeld(const XSession& session);
    ~WindowManagerHeld();
    WindowManagerHeld(const WindowManagerHeld&) = delete;
    WindowManagerHeld& operator=(const WindowManagerHeld&) = delete;
    bool Held() const { return pid_ > 0; }

   private:
    pid_t pid_ = -1;
  };

 private:
  pid_t xvfb_ = -1;
  pid_t openbox_ = -1;
  std::string display_;
  std::string error_;
};

}  // namespace testsupport
