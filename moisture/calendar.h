// The moisture control section calendar: the state of every day of one
// 360-day year, with the number of days in each state.
#pragma once

#include <array>
#include <cstdint>

#include "moisture/profile.h"

namespace smr::moisture {

inline constexpr std::int32_t kDaysPerYear = 360;

struct MoistureCalendar {
  std::array<std::int16_t, kDaysPerYear> code{};  // smr::McsState code; day 1 is code[0]
  std::array<std::int32_t, 3> stateDays{};        // days written in states 1, 2, 3
  std::int32_t nextDay = 1;
  std::int32_t lastDay = 0;
};

// Starts a new year: counters to zero, writing from day 1. The codes are left
// as they are; a full year overwrites all of them.
void ResetCalendarYear(MoistureCalendar& calendar);

// Writes `n` days of `state` after the days already written; n <= 0 writes
// nothing. Days past 360 are counted in stateDays but not stored.
void AppendDays(MoistureCalendar& calendar, smr::McsState state, std::int32_t n);

// The calendar's codes as runs of equal days, built once per year so that the
// window queries below step from run to run instead of from day to day. Run 0
// begins on day 1; no run crosses the year end, so the runs on days 360 and 1
// may hold the same code.
struct CalendarRuns {
  std::int32_t count = 0;
  std::array<std::int16_t, kDaysPerYear> code{};       // code of run r
  std::array<std::int16_t, kDaysPerYear + 1> first{};  // first day of run r; first[count] is 361
};

// Describes all 360 codes of `calendar`, whatever they hold.
void BuildCalendarRuns(const MoistureCalendar& calendar, CalendarRuns& runs);

// The queries below read the calendar the runs were built from. Windows start
// at day `start` (1..360) and run on past day 360 at day 1 again
// (start + length - 1 <= 720); a window of length 0 or less is empty.

// Days in states 1, 2, 3 among the `length` days from day `start`; a 361-day
// window counts its first day twice. Codes other than 1..3 (days never
// written) are not counted.
std::array<std::int32_t, 3> CountStates(const CalendarRuns& runs, std::int32_t start,
                                        std::int32_t length);

// Longest run of consecutive days within the window [start, start + length)
// whose code equals (sameAsState) or differs from `state`. A run that began
// before the window counts from the window's first day. A run of a single day
// does not count unless it is the window's last day and the run goes on after
// it (the day after the window is looked at only for that).
std::int32_t LongestRun(const CalendarRuns& runs, std::int32_t start, std::int32_t length,
                        smr::McsState state, bool sameAsState);

}  // namespace smr::moisture
