#include "moisture/calendar.h"

#include <algorithm>
#include <cstddef>

namespace moisture {

namespace {

// Code of window day d (1..720): day d - 360 past the year end.
std::int16_t CodeOf(const MoistureCalendar& calendar, std::int32_t d) {
  return calendar.code[static_cast<std::size_t>((d - 1) % kDaysPerYear)];
}

}  // namespace

void ResetCalendarYear(MoistureCalendar& calendar) {
  calendar.stateDays = {0, 0, 0};
  calendar.lastDay = 0;
  calendar.nextDay = 1;
}

void AppendDays(MoistureCalendar& calendar, McsState state, std::int32_t n) {
  if (n <= 0) return;
  const auto code = static_cast<std::int16_t>(state);
  calendar.lastDay += n;
  const std::int32_t stored = std::min(calendar.lastDay, kDaysPerYear);
  for (std::int32_t d = calendar.nextDay; d <= stored; ++d)
    calendar.code[static_cast<std::size_t>(d - 1)] = code;
  calendar.nextDay = calendar.lastDay + 1;
  calendar.stateDays[static_cast<std::size_t>(code - 1)] += n;
}

std::array<std::int32_t, 3> CountStates(const MoistureCalendar& calendar, std::int32_t start,
                                        std::int32_t length) {
  std::array<std::int32_t, 3> counts{};
  for (std::int32_t d = start; d < start + length; ++d) {
    const std::int16_t code = CodeOf(calendar, d);
    if (code >= 1 && code <= 3) ++counts[static_cast<std::size_t>(code - 1)];
  }
  return counts;
}

std::int32_t LongestRun(const MoistureCalendar& calendar, std::int32_t start, std::int32_t length,
                        McsState state, bool sameAsState) {
  const auto code = static_cast<std::int16_t>(state);
  const auto matches = [&](std::int32_t d) { return (CodeOf(calendar, d) == code) == sameAsState; };
  std::int32_t result = 0;
  std::int32_t run = 0;
  bool open = false;
  for (std::int32_t d = start; d < start + length; ++d) {
    if (!matches(d)) continue;
    // The day after window day d, as a window day: CodeOf wraps it.
    if (matches(d + 1)) {
      ++run;
      open = true;
    } else if (open) {
      result = std::max(result, run + 1);
      run = 0;
      open = false;
    }
  }
  if (open) result = std::max(result, run);
  return result;
}

}  // namespace moisture
