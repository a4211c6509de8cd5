// The message queue, timers and loop iteration of the user-interface thread.
// Sleeping: an idle loop sleeps until the next timer, tooltip or frame is due, or until work
// arrives: other threads wake it through the queue's condition variable and, while it waits for
// native input, through the backend's wake-up (Backend::Wake).
// Drawing: changed windows are drawn at most once per frame interval, so a burst of changes costs
// one frame; a modal loop's start and screenshots draw at once (FlushPaint).
#include "toolkit/Dispatcher.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "toolkit/Backend.h"
#include "toolkit/Log.h"
#include "toolkit/PaintManager.h"
#include "toolkit/Window.h"
#include "toolkit/WindowRegistry.h"

namespace toolkit {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrameInterval = std::chrono::milliseconds(16);
// An idle loop still looks at its done() condition this often.
constexpr int kMaxIdleWaitMs = 1000;

struct SendState {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  LRESULT result = 0;
  void Complete(LRESULT r) {
    std::lock_guard<std::mutex> lock(mutex);
    result = r;
    done = true;
    cv.notify_all();
  }
};

struct Item {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::function<void()> task;
  std::shared_ptr<SendState> send;
};

struct Timer {
  CPaintManagerUI* pm;
  CControlUI* control;
  UINT id;
  UINT interval;
  Clock::time_point due;
  std::uint64_t serial;
};

struct State {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<Item> queue;
  std::thread::id uiThread;
  bool bound = false;
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;  // UI thread only
  std::uint64_t timerSerial = 0;
  Clock::time_point lastPaint;  // UI thread only
};

State& S() {
  static State* s = new State();  // never destroyed: workers may still post at exit
  return *s;
}

// Any thread, after the queue changed (lock released).
void WakeUi(State& s) {
  s.cv.notify_all();
  Backend::Wake();
}

void Deliver(Item& item) {
  if (item.task) {
    item.task();
    if (item.send) item.send->Complete(0);
    return;
  }
  CWindowWnd* window = WindowRegistry::Lookup(item.hwnd);
  if (!window) {
    if (item.send) item.send->Complete(0);
    return;
  }
  // The window may be destroyed by its own handler; nothing of it is touched afterwards.
  LRESULT r = window->HandleMessage(item.msg, item.wParam, item.lParam);
  if (item.send) item.send->Complete(r);
}

bool DrainQueue() {
  State& s = S();
  size_t budget;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    budget = s.queue.size();
  }
  bool any = false;
  for (size_t i = 0; i < budget; ++i) {  // only what was queued before: new posts wait a turn
    Item item;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (s.queue.empty()) break;
      item = std::move(s.queue.front());
      s.queue.pop_front();
    }
    Deliver(item);
    any = true;
  }
  return any;
}

bool FireTimers() {
  State& s = S();
  auto now = Clock::now();
  std::vector<std::uint64_t> due;
  for (const Timer& t : s.timers) {
    if (t.due <= now) due.push_back(t.serial);
  }
  for (std::uint64_t serial : due) {
    Timer* timer = nullptr;
    for (Timer& t : s.timers) {
      if (t.serial == serial) timer = &t;
    }
    if (!timer) continue;  // removed by an earlier handler
    timer->due = Clock::now() + std::chrono::milliseconds(timer->interval);
    CPaintManagerUI* pm = timer->pm;
    CControlUI* control = timer->control;
    UINT id = timer->id;
    pm->SendNotify(control, L"timer", id, 0);
  }
  return !due.empty();
}

int MillisToNextTimer(int cap) {
  auto now = Clock::now();
  int best = cap;
  for (const Timer& t : S().timers) {
    int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now).count());
    if (ms < best) best = ms < 0 ? 0 : ms;
  }
  return best;
}

// Draws the changed windows when a frame interval has passed since the last drawing. Returns the
// milliseconds until the next drawing may run, -1 when nothing waits to be drawn.
int PaintWhenDue() {
  State& s = S();
  if (!WindowRegistry::AnyDirty()) return -1;
  auto now = Clock::now();
  auto next = s.lastPaint + kFrameInterval;
  if (now < next) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    return static_cast<int>(ms) + 1;
  }
  s.lastPaint = now;
  WindowRegistry::PaintDirty();
  return -1;
}

// Sleeps up to waitMs unless work is already queued; any thread's post ends the sleep.
void WaitForWork(int waitMs) {
  if (waitMs <= 0) return;
  State& s = S();
  Backend::InputWait mode = Backend::GetInputWait();
  // Without any window there is no native input to wait for (and nothing to wake a native wait).
  if (mode == Backend::InputWait::Native && !WindowRegistry::All().empty()) {
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (!s.queue.empty() || s.quit) return;
    }
    Backend::WaitForEvents(waitMs);  // a post after the check wakes it through the backend
    return;
  }
  if (mode == Backend::InputWait::Poll) waitMs = std::min(waitMs, 10);
  std::unique_lock<std::mutex> lock(s.mutex);
  if (s.queue.empty() && !s.quit) s.cv.wait_for(lock, std::chrono::milliseconds(waitMs));
}

}  // namespace

void Dispatcher::BindUiThread() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.bound) {
    s.uiThread = std::this_thread::get_id();
    s.bound = true;
  }
}

bool Dispatcher::IsUiThread() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.bound && s.uiThread == std::this_thread::get_id();
}

bool Dispatcher::Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!WindowRegistry::IsAlive(hwnd)) return false;
  State& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.queue.push_back(Item{hwnd, msg, wParam, lParam, nullptr, nullptr});
  }
  WakeUi(s);
  return true;
}

LRESULT Dispatcher::Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (IsUiThread()) {
    CWindowWnd* window = WindowRegistry::Lookup(hwnd);
    return window ? window->HandleMessage(msg, wParam, lParam) : 0;
  }
  auto state = std::make_shared<SendState>();
  State& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // Checked under the queue lock: a window destroyed after this point releases us in DropMessagesFor.
    if (!WindowRegistry::IsAlive(hwnd)) return 0;
    s.queue.push_back(Item{hwnd, msg, wParam, lParam, nullptr, state});
  }
  WakeUi(s);
  std::unique_lock<std::mutex> lock(state->mutex);
  state->cv.wait(lock, [&] { return state->done; });
  return state->result;
}

void Dispatcher::PostTask(std::function<void()> task) {
  State& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.queue.push_back(Item{nullptr, 0, 0, 0, std::move(task), nullptr});
  }
  WakeUi(s);
}

void Dispatcher::RunOnUiThread(std::function<void()> task) {
  if (IsUiThread()) {
    task();
    return;
  }
  auto state = std::make_shared<SendState>();
  State& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.queue.push_back(Item{nullptr, 0, 0, 0, std::move(task), state});
  }
  WakeUi(s);
  std::unique_lock<std::mutex> lock(state->mutex);
  state->cv.wait(lock, [&] { return state->done; });
}

void Dispatcher::DropMessagesFor(HWND hwnd) {
  State& s = S();
  std::vector<std::shared_ptr<SendState>> senders;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto it = s.queue.begin(); it != s.queue.end();) {
      if (!it->task && it->hwnd == hwnd) {
        if (it->send) senders.push_back(it->send);
        it = s.queue.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& sender : senders) sender->Complete(0);
}

bool Dispatcher::PumpOnce(int maxWaitMs) {
  BindUiThread();
  bool any = Backend::PumpEvents();
  any = FireTimers() || any;
  any = DrainQueue() || any;
  WindowRegistry::TickAll();
  int paintDue = PaintWhenDue();
  if (any || maxWaitMs <= 0) return any;
  int wait = MillisToNextTimer(maxWaitMs);
  if (paintDue >= 0) wait = std::min(wait, paintDue);
  int tooltipDue = WindowRegistry::MillisToNextToolTip();
  if (tooltipDue >= 0) wait = std::min(wait, tooltipDue);
  WaitForWork(wait);
  return false;
}

void Dispatcher::RunUntil(const std::function<bool()>& done) {
  while (!done() && !QuitRequested()) PumpOnce(kMaxIdleWaitMs);
}

void Dispatcher::FlushPaint() {
  S().lastPaint = Clock::now();
  WindowRegistry::PaintDirty();
}

void Dispatcher::PostQuit(int code) {
  State& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.quit = true;
    s.quitCode = code;
  }
  WakeUi(s);
}

bool Dispatcher::QuitRequested() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.quit;
}

int Dispatcher::TakeQuit() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.quit = false;
  return s.quitCode;
}

void Dispatcher::AddTimer(CPaintManagerUI* pm, CControlUI* control, UINT id, UINT elapseMs) {
  RemoveTimer(pm, control, id);
  UINT interval = elapseMs == 0 ? 1 : elapseMs;
  S().timers.push_back(Timer{pm, control, id, interval, Clock::now() + std::chrono::milliseconds(interval), ++S().timerSerial});
}

bool Dispatcher::RemoveTimer(CPaintManagerUI* pm, CControlUI* control, UINT id) {
  auto& timers = S().timers;
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if (it->pm == pm && it->control == control && it->id == id) {
      timers.erase(it);
      return true;
    }
  }
  return false;
}

void Dispatcher::RemoveTimers(CPaintManagerUI* pm, CControlUI* control) {
  auto& timers = S().timers;
  std::erase_if(timers, [&](const Timer& t) { return t.pm == pm && (!control || t.control == control); });
}

bool Dispatcher::HasPendingWork() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return !s.queue.empty();
}

}  // namespace toolkit
