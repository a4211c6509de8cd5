// A test owner of the engine: records every event (code, parameter, the engine's busy flag at
// that moment) and lets a test wait, bounded, until an event arrives.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/CLogic.h"
#include "foundation/Callbacks.h"

struct RecordedEvent {
  int code = -1;
  uintptr_t param = 0;
  bool busy = false;
  std::wstring fileName;  // copy of the text of a CurrentFile event
  bool operator==(const RecordedEvent& o) const { return code == o.code && param == o.param; }
};

class EventRecorder : public ILogicCallBack {
 public:
  void OnLogicEvent(int code, uintptr_t param) override;

  // The engine whose busy flag is sampled at each event.
  void Watch(const CLogic* engine) { engine_ = engine; }
  // Called on the task thread after an event was recorded.
  void OnEvent(std::function<void(int, uintptr_t)> reaction) { reaction_ = std::move(reaction); }

  // Waits until an event with `code` was recorded; false after `timeout`.
  bool WaitFor(int code, std::chrono::milliseconds timeout = std::chrono::seconds(60));
  std::vector<RecordedEvent> Events();
  std::vector<std::pair<int, uintptr_t>> CodesAndParams();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<RecordedEvent> events_;
  const CLogic* engine_ = nullptr;
  std::function<void(int, uintptr_t)> reaction_;
};

// Waits (bounded) until the engine's busy flag is false again.
bool WaitIdle(const CLogic& engine, std::chrono::milliseconds timeout = std::chrono::seconds(60));
