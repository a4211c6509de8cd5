// Local time from localtime_r, or from the clock a test installed.
#include "platform/Clock.h"

#include <ctime>
#include <mutex>

namespace platform {
namespace {
std::mutex g_clockMutex;
std::function<LocalTime()> g_clock;
}  // namespace

LocalTime GetLocalTime() {
  {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    if (g_clock) return g_clock();
  }
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.dayOfWeek = tm.tm_wday;
  return t;
}

void SetClockForTesting(std::function<LocalTime()> clock) {
  std::lock_guard<std::mutex> lock(g_clockMutex);
  g_clock = std::move(clock);
}

}  // namespace platform
