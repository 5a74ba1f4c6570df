#include "moisture/calendar.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace smr::moisture {

void ResetCalendarYear(MoistureCalendar& calendar) {
  calendar.stateDays = {0, 0, 0};
  calendar.lastDay = 0;
  calendar.nextDay = 1;
}

void AppendDays(MoistureCalendar& calendar, smr::McsState state, std::int32_t n) {
  if (n <= 0) return;
  const auto code = static_cast<std::int16_t>(state);
  calendar.lastDay += n;
  const std::int32_t stored = std::min(calendar.lastDay, kDaysPerYear);
  if (calendar.nextDay <= stored) {
    // Four days to a store: a half-month is written in a handful of them.
    std::int16_t* day = calendar.code.data() + (calendar.nextDay - 1);
    std::int16_t* const end = calendar.code.data() + stored;
    const std::uint64_t four = static_cast<std::uint16_t>(code) * 0x0001000100010001ull;
    for (; end - day >= 4; day += 4) std::memcpy(day, &four, sizeof four);
    for (; day < end; ++day) *day = code;
  }
  calendar.nextDay = calendar.lastDay + 1;
  calendar.stateDays[static_cast<std::size_t>(code - 1)] += n;
}

void BuildCalendarRuns(const MoistureCalendar& calendar, CalendarRuns& runs) {
  const std::int16_t* code = calendar.code.data();
  runs.code[0] = code[0];
  runs.first[0] = 1;
  std::size_t count = 1;
  std::size_t d = 1;  // index of the day compared with the one before it
  while (d < calendar.code.size()) {
    // Runs last for days: pass eight days at once that each repeat the day before.
    if (d + 8 <= calendar.code.size()) {
      std::uint64_t days[2] = {};
      std::uint64_t before[2] = {};
      std::memcpy(days, code + d, sizeof days);
      std::memcpy(before, code + d - 1, sizeof before);
      if (((days[0] ^ before[0]) | (days[1] ^ before[1])) == 0) {
        d += 8;
        continue;
      }
    }
    if (code[d] != code[d - 1]) {
      runs.code[count] = code[d];
      runs.first[count] = static_cast<std::int16_t>(d + 1);
      ++count;
    }
    ++d;
  }
  runs.first[count] = kDaysPerYear + 1;
  runs.count = static_cast<std::int32_t>(count);
}

namespace {

// Walks the runs of the window [start, start + length) in day order; the
// window may run on past day 360 into further copies of the year.
class RunCursor {
 public:
  RunCursor(const CalendarRuns& runs, std::int32_t start) : runs_(runs) {
    const std::int32_t copies = (start - 1) / kDaysPerYear;
    base_ = copies * kDaysPerYear;
    const std::int16_t day = static_cast<std::int16_t>(start - base_);
    const auto* first = runs.first.data();
    const auto* after = std::upper_bound(first, first + runs.count + 1, day);
    run_ = static_cast<std::size_t>(after - first - 1);
  }

  std::int16_t code() const { return runs_.code[run_]; }
  // Last day of the current run as a window day: past 360 in later copies of the year.
  std::int32_t lastDay() const { return base_ + runs_.first[run_ + 1] - 1; }
  std::int16_t nextCode() const {
    return run_ + 1 < static_cast<std::size_t>(runs_.count) ? runs_.code[run_ + 1] : runs_.code[0];
  }
  void Advance() {
    if (++run_ == static_cast<std::size_t>(runs_.count)) {
      run_ = 0;
      base_ += kDaysPerYear;
    }
  }

 private:
  const CalendarRuns& runs_;
  std::int32_t base_ = 0;
  std::size_t run_ = 0;
};

}  // namespace

std::array<std::int32_t, 3> CountStates(const CalendarRuns& runs, std::int32_t start,
                                        std::int32_t length) {
  std::array<std::int32_t, 3> counts{};
  if (length <= 0) return counts;
  const std::int32_t end = start + length - 1;
  RunCursor cursor(runs, start);
  for (std::int32_t from = start;; cursor.Advance()) {
    const std::int32_t last = std::min(cursor.lastDay(), end);
    const std::int16_t code = cursor.code();
    if (code >= 1 && code <= 3) counts[static_cast<std::size_t>(code - 1)] += last - from + 1;
    if (last == end) return counts;
    from = last + 1;
  }
}

// A stretch of matching days is as long as its days within the window; one of
// a single day counts only when it is the window's last and goes on after it.
std::int32_t LongestRun(const CalendarRuns& runs, std::int32_t start, std::int32_t length,
                        smr::McsState state, bool sameAsState) {
  if (length <= 0) return 0;
  const auto code = static_cast<std::int16_t>(state);
  const std::int32_t end = start + length - 1;
  std::int32_t result = 0;
  std::int32_t stretch = 0;  // matching days in the window so far, up to the current run
  RunCursor cursor(runs, start);
  for (std::int32_t from = start;; cursor.Advance()) {
    const std::int32_t last = std::min(cursor.lastDay(), end);
    const bool matches = (cursor.code() == code) == sameAsState;
    if (matches) {
      stretch += last - from + 1;
    } else {
      if (stretch >= 2) result = std::max(result, stretch);
      stretch = 0;
    }
    if (last == end) {
      const bool goesOn =
          matches && (cursor.lastDay() > end || (cursor.nextCode() == code) == sameAsState);
      if (stretch >= 2 || goesOn) result = std::max(result, stretch);
      return result;
    }
    from = last + 1;
  }
}

}  // namespace smr::moisture
