// Benchmark: a task thread sends the events of a 500-item download (row added, checked, started,
// result) into a real work dialog through the blocking send, while the dialog's timer runs.
// Prints the median and 99th percentile of one event's round trip, the whole run and the peak
// memory. Goal: median round trip under 2 ms, so the user interface never slows a task down.
// Run with SDL_VIDEODRIVER=offscreen (or on a display).
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "toolkit/TestDriver.h"
#include "ui/WorkDlg.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kItems = 500;

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[static_cast<size_t>(p * (v.size() - 1))];
}

}  // namespace

int main() {
  if (!uitest::EnsureSkin()) {
    std::fprintf(stderr, "skin not available\n");
    return 1;
  }
  std::vector<double> trips;
  std::atomic<bool> done{false};
  std::thread task;
  ui::WorkDlg::SetTaskStarterForTesting([&](CLogic& engine, int) {
    engine.busy = true;
    task = std::thread([&engine, &trips, &done] {
      auto send = [&](int code, uintptr_t param) {
        const auto start = Clock::now();
        engine.sink->OnLogicEvent(code, param);
        trips.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      };
      for (int i = 0; i < kItems; ++i) {
        DataItem item;
        item.name = item.key = L"norwen_win_client";
        item.totalBytes = 1048576LL * i;
        engine.items.push_back(item);
        send(LogicEvent::CheckItemAdded, i);
        engine.items[i].state = DataItemState::Pending;
        send(LogicEvent::CheckItemResult, i);
      }
      for (int i = 0; i < kItems; ++i) {
        send(LogicEvent::TransferItemStarted, i);
        engine.items[i].state = DataItemState::Done;
        send(LogicEvent::TransferItemResult, i);
      }
      engine.busy = false;
      done = true;
    });
  });
  auto* dlg = new ui::WorkDlg(1);
  dlg->Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0);
  dlg->ShowWindow(true, true);
  const auto start = Clock::now();
  uitest::RunUntil([&] { return done.load(); }, 120000);
  const double total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  task.join();
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("events: %zu over %d rows\n", trips.size(), kItems);
  std::printf("round trip: median %.3f ms, p99 %.3f ms (goal: median < 2 ms)\n", Percentile(trips, 0.5),
              Percentile(trips, 0.99));
  std::printf("whole run: %.0f ms; peak memory %ld MiB\n", total, usage.ru_maxrss / 1024);
  delete dlg;
  ui::WorkDlg::SetTaskStarterForTesting(nullptr);
  return 0;
}
