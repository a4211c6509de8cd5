// The user-interface thread's message loop: a FIFO of posted and sent window messages and tasks
// (any thread may add), control timers, native input, and drawing of changed windows. Every loop,
// the outermost one and each nested modal loop, runs the same iteration, so sends, posts and
// timers are served wherever the user-interface thread is waiting.
#pragma once

#include <functional>

#include "toolkit/Types.h"

namespace toolkit {

class CControlUI;
class CPaintManagerUI;

class Dispatcher {
 public:
  // Makes the calling thread the user-interface thread (the first call wins).
  static void BindUiThread();
  static bool IsUiThread();

  // Any thread. False (dropped) for a destroyed or unknown window.
  static bool Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Any thread; blocks until handled. 0 at once for a destroyed or unknown window.
  static LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static void PostTask(std::function<void()> task);
  static void RunOnUiThread(std::function<void()> task);
  // Drops posts to a window that is being destroyed and releases its waiting senders.
  static void DropMessagesFor(HWND hwnd);

  // One iteration; waits up to maxWaitMs when there was nothing to do. True when work was done.
  static bool PumpOnce(int maxWaitMs);
  // Runs iterations until done() is true or a quit was requested. done() is looked at after each
  // piece of work (and at least once a second): it must change only through the loop's work.
  static void RunUntil(const std::function<bool()>& done);
  // Draws every changed window now (before a modal loop starts, for screenshots). UI thread.
  static void FlushPaint();
  static void PostQuit(int code);
  static bool QuitRequested();
  static int TakeQuit();

  // UI thread.
  static void AddTimer(CPaintManagerUI* pm, CControlUI* control, UINT id, UINT elapseMs);
  static bool RemoveTimer(CPaintManagerUI* pm, CControlUI* control, UINT id);
  // All timers of a manager, or of one of its controls when control is not null.
  static void RemoveTimers(CPaintManagerUI* pm, CControlUI* control);
  static bool HasPendingWork();
};

}  // namespace toolkit
