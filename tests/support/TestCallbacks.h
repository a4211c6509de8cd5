// Small implementations of the cancel and progress interfaces for tests: a cancel flag that can
// trip after a number of questions, and a progress sink that records every report.
#pragma once

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/Callbacks.h"

namespace testsupport {

class CancelFlag : public ICtrlCallBack {
 public:
  // Answers true from the (after+1)-th question on; -1 never.
  explicit CancelFlag(int after = -1) : after_(after) {}
  bool IsCancel() override {
    int n = asked_.fetch_add(1);
    return set_.load() || (after_ >= 0 && n >= after_);
  }
  void Set() { set_.store(true); }
  int Asked() const { return asked_.load(); }

 private:
  int after_;
  std::atomic<int> asked_{0};
  std::atomic<bool> set_{false};
};

class ProgressLog : public IDownloadCallBack {
 public:
  void OnProgress(int64_t total, int64_t done) override {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.emplace_back(total, done);
  }
  std::vector<std::pair<int64_t, int64_t>> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<int64_t, int64_t>> calls_;
};

}  // namespace testsupport
