// Event recording for engine tests.
#include "tests/engine/EventRecorder.h"

#include <thread>

#include "engine/EngineTypes.h"

// The event is appended under the lock, while notify_all and the reaction run after the lock is
// released. A reaction may therefore call Events or WaitFor without deadlocking on mutex_.
void EventRecorder::OnLogicEvent(int code, uintptr_t param) {
  RecordedEvent e;
  e.code = code;
  e.param = param;
  e.busy = engine_ != nullptr && engine_->busy.load();
  // The text is copied into the wstring here, so a test can read it later without using param.
  if (code == LogicEvent::CurrentFile && param != 0) e.fileName = reinterpret_cast<const wchar_t*>(param);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(e);
  }
  cv_.notify_all();
  if (reaction_) reaction_(code, param);
}

bool EventRecorder::WaitFor(int code, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Scans every recorded event, so a matching event recorded before the call ends the wait at
  // once.
  return cv_.wait_for(lock, timeout, [&] {
    for (const auto& e : events_) {
      if (e.code == code) return true;
    }
    return false;
  });
}

std::vector<RecordedEvent> EventRecorder::Events() {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

std::vector<std::pair<int, uintptr_t>> EventRecorder::CodesAndParams() {
  std::vector<std::pair<int, uintptr_t>> out;
  for (const auto& e : Events()) out.emplace_back(e.code, e.param);
  return out;
}

// Polls every 2 ms and returns false only if the flag is still set past the deadline.
bool WaitIdle(const CLogic& engine, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (engine.busy.load()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
