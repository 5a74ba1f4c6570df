// The yearly moisture counts: what the MCS does while the soil is warmer than
// 5 °C and 8 °C, the longest moist and dry spells of the year and after the
// solstices, and the moisture of the two half-years that begin at them.
#pragma once

#include <array>
#include <cstdint>

#include "moisture/calendar.h"

namespace moisture {

// Day counts and run lengths of one year (days). Runs are measured by
// LongestRun; "not dry" means state 2 or 3, "moist" state 3, "dry" state 1.
struct YearMoistureCounts {
  std::int32_t daysAbove5 = 0;  // 360 when warmer than 5 °C all year
  std::int32_t warmDaysDry = 0, warmDaysPartlyDry = 0, warmDaysMoist = 0;  // within those days
  std::int32_t longestMoistRunYear = 0;    // not dry, across the year end, at most 360
  std::int32_t longestMoistRunAbove8 = 0;  // not dry, within one period above 8 °C
  std::int32_t daysAbove8 = 0;             // length of the period that gave longestMoistRunAbove8
  std::int32_t longestDryRunAfterSummerSolstice = 0;    // 120 days from the summer solstice
  std::int32_t longestMoistRunAfterWinterSolstice = 0;  // 120 days from the winter solstice
  std::int32_t summerHalfNotDryRun = 0, winterHalfNotDryRun = 0;  // 180 days from each solstice
  std::int32_t summerHalfMoistRun = 0, winterHalfMoistRun = 0;
  std::array<std::int32_t, 3> summerHalfStateDays{};  // states 1, 2, 3
  std::array<std::int32_t, 3> winterHalfStateDays{};  // the other 180 days
};

// Overwrites every field of `counts` from a full year's calendar. The
// summer solstice is day 181 and the winter solstice day 1, swapped for
// hemisphere 'S' (any other letter is northern). When a month is below a
// threshold (5 or 8 °C) the warm periods come from the monthly air
// temperatures, of which the first of any two neighbours exactly at the
// threshold (December with the original January included) is first lifted
// by 0.01 °C in `temperature`; with no period found the soil is warmer than
// the threshold all year when `winterSoilTemperature` is above it, never
// otherwise. Of periods with equal moist runs the later one sets daysAbove8.
// With some completely dry day only the not-dry half-year runs are measured,
// otherwise only the moist ones; a year entirely dry leaves them all 0.
void ComputeYearCounts(const MoistureCalendar& calendar, std::array<float, 12>& temperature,
                       float winterSoilTemperature, char hemisphere, YearMoistureCounts& counts);

}  // namespace moisture
