// The yearly moisture counts: how many days of a year the moisture control
// section spends in each state while the soil is warm, and its longest dry
// and moist spells over the year and after the solstices.
#pragma once

#include <array>
#include <cstdint>

namespace smr {

inline constexpr int kDaysPerYear = 360;  // 12 months of 30 days

// Day counts and spell lengths of one year, in days. "Warm" days are those
// of the soil's period above 5 degrees C; "not dry" means partly dry or moist.
struct YearMoistureCounts {
  // The lengths of the periods above 5 degrees C summed, as the classic
  // program summed them: overlapping periods (a brief warm spell covers nearly
  // the whole year) can take it past 360, up to 999; past 999 each day in the
  // periods counts once. 360 when warmer than 5 degrees C all year.
  std::int32_t daysAbove5 = 0;
  std::int32_t warmDaysDry = 0, warmDaysPartlyDry = 0, warmDaysMoist = 0;  // within those days
  std::int32_t longestMoistRunYear = 0;    // not dry, across the year end, at most 360
  std::int32_t longestMoistRunAbove8 = 0;  // not dry, within one period above 8 degrees C
  std::int32_t daysAbove8 = 0;             // length of the period that gave longestMoistRunAbove8
  std::int32_t longestDryRunAfterSummerSolstice = 0;    // 120 days from the summer solstice
  std::int32_t longestMoistRunAfterWinterSolstice = 0;  // 120 days from the winter solstice
  std::int32_t summerHalfNotDryRun = 0, winterHalfNotDryRun = 0;  // 180 days from each solstice
  std::int32_t summerHalfMoistRun = 0, winterHalfMoistRun = 0;
  std::array<std::int32_t, 3> summerHalfStateDays{};  // dry, partly dry, moist
  std::array<std::int32_t, 3> winterHalfStateDays{};  // the other 180 days
};

}  // namespace smr
