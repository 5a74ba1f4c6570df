// The yearly moisture counts: what the MCS does while the soil is warmer than
// 5 °C and 8 °C, the longest moist and dry spells of the year and after the
// solstices, and the moisture of the two half-years that begin at them, in
// smr::YearMoistureCounts. Runs are measured by LongestRun; "not dry" means
// state 2 or 3, "moist" state 3, "dry" state 1.
#pragma once

#include <array>
#include <cstdint>

#include "moisture/calendar.h"
#include "smr/counts.h"

namespace smr::moisture {

// Warm periods as FindThresholdPeriods gives them: period i (i < count, at
// most 6) runs from day startDays[i] to endDays[i], across the year end when
// its start is not before its end (a start on its own end day is 361 days).
struct WarmPeriods {
  std::array<std::int32_t, 6> startDays{};
  std::array<std::int32_t, 6> endDays{};
  std::int32_t count = 0;
};

// The most days above 5 °C summed period by period: the three digits of the
// year summary record (daysAbove5 and the warm-day counts in STORE.SCR).
inline constexpr std::int32_t kMaxSummedDaysAbove5 = 999;

// Overwrites daysAbove5 and the three warm-day counts of `counts` from the
// periods above 5 °C, as the classic program counted them: the sum of the
// periods' lengths, and of their days in each state, even where the periods
// overlap (a brief warm spell pairs a rise with a fall a few days before it
// and so covers nearly the whole year), so that daysAbove5 can exceed 360.
// Only where the lengths add up to more than kMaxSummedDaysAbove5, which the
// historic program could not read back from its scratch file, each day in any
// of the periods counts once (at most 360 days).
void CountDaysAbove5(const MoistureCalendar& calendar, const WarmPeriods& periods,
                     smr::YearMoistureCounts& counts);

// Overwrites every field of `counts` from a full year's calendar. The
// summer solstice is day 181 and the winter solstice day 1, swapped for
// hemisphere 'S' (any other letter is northern). When a month is below a
// threshold (5 or 8 °C) the warm periods come from the monthly air
// temperatures, of which the first of any two neighbours exactly at the
// threshold (December with the original January included) is first lifted
// by 0.01 °C in `temperature`; with no period found the soil is warmer than
// the threshold all year when `winterSoilTemperature` is above it, never
// otherwise. The 5 °C periods are counted by CountDaysAbove5. Of periods with
// equal moist runs the later one sets daysAbove8.
// With some completely dry day only the not-dry half-year runs are measured,
// otherwise only the moist ones; a year entirely dry leaves them all 0.
void ComputeYearCounts(const MoistureCalendar& calendar, std::array<float, 12>& temperature,
                       float winterSoilTemperature, char hemisphere,
                       smr::YearMoistureCounts& counts);

}  // namespace smr::moisture
