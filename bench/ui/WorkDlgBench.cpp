// Benchmark: a task thread sends engine events into a real work dialog through the blocking send,
// while the dialog's timer runs. Two cases:
// - download: the events of a 500-item download (row added, checked, started, result). Prints the
//   median and 99th percentile of one event's round trip. Goal: median under 2 ms, so the user
//   interface never slows a task down.
// - check: a 500-row check (row added, checked) ending in the result box. Prints the time from
//   the task's start to the box and the frames presented. Goal: under 300 ms.
// Also the whole run and the peak memory. Run with SDL_VIDEODRIVER=offscreen (or on a display).
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "toolkit/Backend.h"
#include "toolkit/TestDriver.h"
#include "ui/MsgDlg.h"
#include "ui/WorkDlg.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kItems = 500;

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[static_cast<size_t>(p * (v.size() - 1))];
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs one work dialog whose task thread runs `events(engine, send)`; true when it finished in time.
bool RunDialog(const std::function<void(CLogic&, const std::function<void(int, uintptr_t)>&)>& events,
               std::vector<double>& trips, const std::function<bool()>& finished) {
  std::atomic<bool> done{false};
  std::thread task;
  ui::WorkDlg::SetTaskStarterForTesting([&](CLogic& engine, int) {
    engine.busy = true;
    task = std::thread([&engine, &trips, &done, &events] {
      auto send = [&](int code, uintptr_t param) {
        const auto start = Clock::now();
        engine.sink->OnLogicEvent(code, param);
        trips.push_back(MsSince(start));
      };
      events(engine, send);
      engine.busy = false;
      done = true;
    });
  });
  auto* dlg = new ui::WorkDlg(1);
  dlg->Create(nullptr, ui::kWindowTitle, toolkit::UI_WNDSTYLE_DIALOG, 0);
  dlg->ShowWindow(true, true);
  const bool ok = uitest::RunUntil([&] { return done.load() && finished(); }, 120000);
  if (task.joinable()) task.join();
  delete dlg;
  ui::WorkDlg::SetTaskStarterForTesting(nullptr);
  return ok;
}

void AddItem(CLogic& engine) {
  DataItem item;
  item.name = item.key = L"norwen_win_client";
  item.totalBytes = 1048576LL * static_cast<long long>(engine.items.size());
  engine.items.push_back(item);
}

void DownloadCase() {
  std::vector<double> trips;
  const auto start = Clock::now();
  RunDialog(
      [](CLogic& engine, const std::function<void(int, uintptr_t)>& send) {
        for (int i = 0; i < kItems; ++i) {
          AddItem(engine);
          send(LogicEvent::CheckItemAdded, i);
          engine.items[i].state = DataItemState::Pending;
          send(LogicEvent::CheckItemResult, i);
        }
        for (int i = 0; i < kItems; ++i) {
          send(LogicEvent::TransferItemStarted, i);
          engine.items[i].state = DataItemState::Done;
          send(LogicEvent::TransferItemResult, i);
        }
      },
      trips, [] { return true; });
  const double total = MsSince(start);
  std::printf("download: %zu events over %d rows\n", trips.size(), kItems);
  std::printf("  round trip: median %.3f ms, p99 %.3f ms (goal: median < 2 ms)\n", Percentile(trips, 0.5),
              Percentile(trips, 0.99));
  std::printf("  whole run: %.0f ms\n", total);
}

void CheckCase() {
  std::vector<double> trips;
  std::atomic<double> boxAtMs{-1};
  const std::uint64_t framesBefore = toolkit::Backend::PresentedFrames();
  std::uint64_t framesAtBox = 0;
  const auto start = Clock::now();
  ui::MsgDlg::SetShownHookForTesting([&](ui::MsgDlg& box) {
    boxAtMs = MsSince(start);
    framesAtBox = toolkit::Backend::PresentedFrames() - framesBefore;
    box.Close(1);
  });
  RunDialog(
      [](CLogic& engine, const std::function<void(int, uintptr_t)>& send) {
        for (int i = 0; i < kItems; ++i) {
          AddItem(engine);
          send(LogicEvent::CheckItemAdded, i);
          engine.items[i].state = DataItemState::Pending;
          send(LogicEvent::CheckItemResult, i);
        }
        send(LogicEvent::CheckFinished, 0);  // a failed check: the result box
      },
      trips, [&] { return boxAtMs.load() >= 0; });
  ui::MsgDlg::SetShownHookForTesting(nullptr);
  std::printf("check: %zu events over %d rows\n", trips.size(), kItems);
  std::printf("  start to result box: %.0f ms, %llu frames presented (goal: < 300 ms)\n", boxAtMs.load(),
              static_cast<unsigned long long>(framesAtBox));
  std::printf("  round trip: median %.3f ms, p99 %.3f ms\n", Percentile(trips, 0.5), Percentile(trips, 0.99));
}

}  // namespace

int main() {
  if (!uitest::EnsureSkin()) {
    std::fprintf(stderr, "skin not available\n");
    return 1;
  }
  DownloadCase();
  CheckCase();
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory %ld MiB\n", usage.ru_maxrss / 1024);
  return 0;
}
