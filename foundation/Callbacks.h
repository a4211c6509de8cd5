// The callback interfaces through which long-running foundation work asks for cancel and reports
// byte progress (implemented by the engine), and through which the engine reports its events
// (implemented by the work dialog). Each has exactly one operation and no virtual destructor.
#pragma once

#include <cstdint>

class ICtrlCallBack {
 public:
  // True once the user has confirmed cancelling the running task. Any thread.
  virtual bool IsCancel() = 0;

 protected:
  ~ICtrlCallBack() = default;
};

class IDownloadCallBack {
 public:
  // Byte progress of the running batch: its total and what is done so far. Any thread.
  virtual void OnProgress(int64_t total, int64_t done) = 0;

 protected:
  ~IDownloadCallBack() = default;
};

class ILogicCallBack {
 public:
  // One engine event (a LogicEvent code) with its parameter; called on the task thread.
  virtual void OnLogicEvent(int code, uintptr_t param) = 0;

 protected:
  ~ILogicCallBack() = default;
};
