// Local wall-clock time, with a replaceable source so tests can fix "today". Any thread.
#pragma once

#include <functional>

namespace platform {

struct LocalTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int dayOfWeek = 4;  // 0 = Sunday
};

LocalTime GetLocalTime();
// Replaces the clock (an empty function restores the system clock). Tests only.
void SetClockForTesting(std::function<LocalTime()> clock);

}  // namespace platform
