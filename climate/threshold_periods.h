// Warm periods of the year: the days on which the temperature, interpolated
// between the monthly means of a 360-day year, rises above and falls below a
// threshold, paired into (start day, end day) periods.
#pragma once

#include <array>
#include <cstdint>

namespace smr::climate {

// Writes `count` (0 to 6) periods of day numbers 1..360: period i (index i - 1)
// starts on a rising crossing and ends on the next falling one. A period over
// the year end has its start day after its end day; so can a brief warm spell,
// since rising days carry the larger offset (30/30 at a threshold of exactly
// 8.0, 36/25 otherwise). Expects no two neighbouring months both exactly at
// the threshold; the caller lifts one of them.
// Only elements 0..count-1 of the day arrays are written; the others keep
// what the caller put there.
void FindThresholdPeriods(float threshold, std::array<std::int32_t, 6>& startDays,
                          std::array<std::int32_t, 6>& endDays,
                          const std::array<float, 12>& temperature, std::int32_t& count);

}  // namespace smr::climate
