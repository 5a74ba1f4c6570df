// The yearly moisture counts: what the MCS does while the soil is warmer than
// 5 °C and 8 °C, the longest moist and dry spells of the year and after the
// solstices, and the moisture of the two half-years that begin at them.
#pragma once

#include <array>
#include <cstdint>

#include "moisture/calendar.h"
#include "smr/counts.h"

namespace moisture {

// Day counts and run lengths of one year (days). Runs are measured by
// LongestRun; "not dry" means state 2 or 3, "moist" state 3, "dry" state 1.
using smr::YearMoistureCounts;

// Overwrites every field of `counts` from a full year's calendar. The
// summer solstice is day 181 and the winter solstice day 1, swapped for
// hemisphere 'S' (any other letter is northern). When a month is below a
// threshold (5 or 8 °C) the warm periods come from the monthly air
// temperatures, of which the first of any two neighbours exactly at the
// threshold (December with the original January included) is first lifted
// by 0.01 °C in `temperature`; with no period found the soil is warmer than
// the threshold all year when `winterSoilTemperature` is above it, never
// otherwise. Periods whose lengths add up to more than 360 days overlap (a
// brief warm spell can end before it starts and cover nearly the whole year):
// then each day in any of them counts once above 5 °C, so daysAbove5 stays at
// most 360 and the warm-day counts add up to it; up to 360 days, the periods'
// own counts are summed. Of periods with equal moist runs the later one sets
// daysAbove8.
// With some completely dry day only the not-dry half-year runs are measured,
// otherwise only the moist ones; a year entirely dry leaves them all 0.
void ComputeYearCounts(const MoistureCalendar& calendar, std::array<float, 12>& temperature,
                       float winterSoilTemperature, char hemisphere, YearMoistureCounts& counts);

}  // namespace moisture
