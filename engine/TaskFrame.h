// The frame every task body runs in: sets the engine's busy flag and logs the task's start line
// on entry, and clears the flag on every way out of the body (an exception included). The last
// event is sent inside the body, so `busy` is still true while the owner handles it. The engine's
// cancel flag is the task thread's cancel source for the HTTP client while the body runs.
// Task thread only.
#pragma once

#include "engine/CLogic.h"
#include "foundation/HttpClient.h"

class TaskFrame {
 public:
  TaskFrame(CLogic& engine, int taskType);
  ~TaskFrame();
  TaskFrame(const TaskFrame&) = delete;
  TaskFrame& operator=(const TaskFrame&) = delete;

  // The start line of a task type (empty outside 0..5).
  static const wchar_t* StartLine(int taskType);

 private:
  CLogic& engine_;
  HttpClient::CancelScope cancelScope_;
};
