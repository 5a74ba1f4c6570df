/*
 * Turns a full 360-day moisture calendar and twelve monthly temperatures into the yearly counts.
 * The calendar is first condensed into runs, which the helpers share to count states and measure
 * spells inside windows given as a start day and a length. Temperatures yield the warm periods for
 * 5 °C and then 8 °C, and both searches may lift months in the caller's array. The helpers fill
 * only the fields their case calls for, so they depend on the counts having been cleared, and the
 * result for 8 °C is completed only once the run of the whole year is known.
 */
#include "moisture/year_counts.h"

#include <algorithm>
#include <cstddef>

#include "climate/threshold_periods.h"

namespace smr::moisture {

namespace {

using Months = std::array<float, 12>;

// A month exactly at the threshold counts as warm. When all twelve pass, no period search is made
// and the temperatures stay as they were.
bool AllAtLeast(const Months& temperature, float threshold) {
  return std::all_of(temperature.begin(), temperature.end(),
                     [threshold](float t) { return t >= threshold; });
}

// Lifts the first of two neighbouring months both exactly at the threshold,
// so that the period search sees a crossing; December pairs with January as
// it was before the lift.
void LiftPlateaus(Months& temperature, float threshold, float lifted) {
  // Saved first because the loop may lift January, and December must still be compared with the
  // value it had.
  const float january = temperature[0];
  // Going upward, month m + 1 is not yet lifted when it is compared, so 5, 5, 5 becomes 5.01,
  // 5.01, 5. Going downward, lifting the middle month first would hide the pair it forms with the
  // first.
  for (std::size_t m = 0; m + 1 < temperature.size(); ++m)
    if (temperature[m] == threshold && temperature[m + 1] == threshold) temperature[m] = lifted;
  if (temperature[11] == threshold && january == threshold) temperature[11] = lifted;
}

// A period whose start is not before its end runs over the year end.
std::int32_t PeriodLength(std::int32_t start, std::int32_t end) {
  // Both end days count: 136..305 is 170 days. Across the year end 155..145 gives 351, and
  // 145..145 gives 361, its day being counted at both ends.
  return start < end ? end - start + 1 : end - start + 361;
}

// The lift must come before the search and stays in the caller's array. A month lifted to 5.01 is
// still below 8, so it neither makes nor hides a plateau in the later 8 °C search.
WarmPeriods FindPeriods(Months& temperature, float threshold, float lifted) {
  LiftPlateaus(temperature, threshold, lifted);
  WarmPeriods periods;
  smr::climate::FindThresholdPeriods(threshold, periods.startDays, periods.endDays, temperature,
                                     periods.count);
  return periods;
}

// Days shared by overlapping periods count once for each period; this sum decides how the days are
// counted.
std::int32_t TotalLength(const WarmPeriods& periods) {
  std::int32_t total = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(periods.count); ++i)
    total += PeriodLength(periods.startDays[i], periods.endDays[i]);
  return total;
}

// Each day in any of the periods counted once.
void CountCoveredDays(const MoistureCalendar& calendar, const WarmPeriods& periods,
                      smr::YearMoistureCounts& counts) {
  std::array<bool, kDaysPerYear> covered{};
  for (std::size_t i = 0; i < static_cast<std::size_t>(periods.count); ++i) {
    const std::int32_t length = PeriodLength(periods.startDays[i], periods.endDays[i]);
    // The remainder carries the day past the year end: from start day 336, k = 25 gives index 0,
    // which is day 1. A 361-day period marks its start day twice, with no effect on the flags.
    for (std::int32_t k = 0; k < length; ++k)
      covered[static_cast<std::size_t>((periods.startDays[i] - 1 + k) % kDaysPerYear)] = true;
  }
  std::array<std::int32_t, 3> days{};  // states 1, 2, 3; unwritten codes are not counted
  for (std::size_t d = 0; d < covered.size(); ++d) {
    if (!covered[d]) continue;
    ++counts.daysAbove5;
    const std::int16_t code = calendar.code[d];
    // A day without a valid code still counts in `daysAbove5`, so the three state counts can add
    // up to less than it.
    if (code >= 1 && code <= 3) ++days[static_cast<std::size_t>(code - 1)];
  }
  counts.warmDaysDry = days[0];
  counts.warmDaysPartlyDry = days[1];
  counts.warmDaysMoist = days[2];
}

void CountPeriodsAbove5(const MoistureCalendar& calendar, const CalendarRuns& runs,
                        const WarmPeriods& periods, smr::YearMoistureCounts& counts) {
  // Both ways of counting below add to `daysAbove5`, so old values must go first. With no periods
  // the four counts stay 0.
  counts.daysAbove5 = counts.warmDaysDry = counts.warmDaysPartlyDry = counts.warmDaysMoist = 0;
  // Exactly 999 is still summed: three times 11..343 is 3 * 333. One day more switches to counting
  // each covered day once, which gives 334 for 11..343 twice and 11..344.
  if (TotalLength(periods) > kMaxSummedDaysAbove5) {
    CountCoveredDays(calendar, periods, counts);
    return;
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(periods.count); ++i) {
    const std::int32_t length = PeriodLength(periods.startDays[i], periods.endDays[i]);
    // The window is given by its length because it may pass day 360; for 155..145 it is 351 days
    // from day 155.
    const auto days = CountStates(runs, periods.startDays[i], length);
    counts.warmDaysDry += days[0];
    counts.warmDaysPartlyDry += days[1];
    counts.warmDaysMoist += days[2];
    counts.daysAbove5 += length;
  }
}

void CountWarmDays(const MoistureCalendar& calendar, const CalendarRuns& runs, Months& temperature,
                   float winterSoilTemperature, smr::YearMoistureCounts& counts) {
  bool allYear = AllAtLeast(temperature, 5.0f);
  if (!allYear) {
    const WarmPeriods periods = FindPeriods(temperature, 5.0f, 5.01f);
    if (periods.count == 0) {
      // Strictly above: at exactly 5.0 the year has no warm days and the counts keep the zeros set
      // by ComputeYearCounts.
      allYear = winterSoilTemperature > 5.0f;
    } else {
      CountPeriodsAbove5(calendar, runs, periods, counts);
    }
  }
  // Tested after the search, since `allYear` can come from the monthly temperatures or from the
  // winter soil. The calendar's own totals then serve without any window.
  if (allYear) {
    counts.warmDaysDry = calendar.stateDays[0];
    counts.warmDaysPartlyDry = calendar.stateDays[1];
    counts.warmDaysMoist = calendar.stateDays[2];
    counts.daysAbove5 = kDaysPerYear;
  }
}

// Returns whether the soil is warmer than 8 °C all year.
bool CountAbove8(const CalendarRuns& runs, Months& temperature, float winterSoilTemperature,
                 smr::YearMoistureCounts& counts) {
  bool allYear = AllAtLeast(temperature, 8.0f);
  if (!allYear) {
    const WarmPeriods periods = FindPeriods(temperature, 8.0f, 8.01f);
    if (periods.count == 0) {
      allYear = winterSoilTemperature > 8.0f;
    } else {
      for (std::size_t i = 0; i < static_cast<std::size_t>(periods.count); ++i) {
        const std::int32_t length = PeriodLength(periods.startDays[i], periods.endDays[i]);
        const std::int32_t run =
            LongestRun(runs, periods.startDays[i], length, smr::McsState::CompletelyDry, false);
        // The run starts at 0, so the first period sets `daysAbove8` even when it is dry
        // throughout. On a tie the later period wins: periods of 31, 21 and 13 days in a dry year
        // leave 13.
        if (run >= counts.longestMoistRunAbove8) {
          counts.longestMoistRunAbove8 = run;
          counts.daysAbove8 = length;
        }
      }
    }
  }
  // The moist run is left to the caller here, because the year's run is not measured yet.
  if (allYear) counts.daysAbove8 = kDaysPerYear;
  return allYear;
}

void CountHalfYears(const MoistureCalendar& calendar, const CalendarRuns& runs, std::int32_t summer,
                    std::int32_t winter, smr::YearMoistureCounts& counts) {
  constexpr std::int32_t kHalf = kDaysPerYear / 2;
  // A wholly moist year is the one case that fills both the not-dry and the moist runs, each cut
  // to the 180 days of its half.
  if (calendar.stateDays[2] == kDaysPerYear) {
    counts.summerHalfNotDryRun = counts.winterHalfNotDryRun = kHalf;
    counts.summerHalfMoistRun = counts.winterHalfMoistRun = kHalf;
    counts.summerHalfStateDays = counts.winterHalfStateDays = {0, 0, kHalf};
    return;
  }
  // Returns before the state days are set, so a wholly dry year shows 0 there too, not 180 dry
  // days per half.
  if (calendar.stateDays[0] == kDaysPerYear) return;
  if (calendar.stateDays[0] > 0) {
    counts.summerHalfNotDryRun =
        LongestRun(runs, summer, kHalf, smr::McsState::CompletelyDry, false);
    counts.winterHalfNotDryRun =
        LongestRun(runs, winter, kHalf, smr::McsState::CompletelyDry, false);
  } else {
    counts.summerHalfMoistRun =
        LongestRun(runs, summer, kHalf, smr::McsState::CompletelyMoist, true);
    counts.winterHalfMoistRun =
        LongestRun(runs, winter, kHalf, smr::McsState::CompletelyMoist, true);
  }
  counts.summerHalfStateDays = CountStates(runs, summer, kHalf);
  // The halves 1..180 and 181..360 split the year without overlap, so winter is what summer
  // leaves. With 100 dry days in the year and 70 of them in summer, winter has 30.
  for (std::size_t s = 0; s < 3; ++s)
    counts.winterHalfStateDays[s] = calendar.stateDays[s] - counts.summerHalfStateDays[s];
}

}  // namespace

// Builds its own runs for a caller that already has periods; ComputeYearCounts uses the inner
// function with the runs it has built.
void CountDaysAbove5(const MoistureCalendar& calendar, const WarmPeriods& periods,
                     smr::YearMoistureCounts& counts) {
  CalendarRuns runs;
  BuildCalendarRuns(calendar, runs);
  CountPeriodsAbove5(calendar, runs, periods, counts);
}

void ComputeYearCounts(const MoistureCalendar& calendar, std::array<float, 12>& temperature,
                       float winterSoilTemperature, char hemisphere,
                       smr::YearMoistureCounts& counts) {
  // Clearing is required: several helpers leave fields untouched in some cases, and the 8 °C
  // search compares its runs with the value already stored.
  counts = smr::YearMoistureCounts{};
  const bool southern = hemisphere == 'S';
  const std::int32_t summer = southern ? 1 : 181;
  const std::int32_t winter = southern ? 181 : 1;

  CalendarRuns runs;
  BuildCalendarRuns(calendar, runs);
  CountWarmDays(calendar, runs, temperature, winterSoilTemperature, counts);
  const bool above8AllYear = CountAbove8(runs, temperature, winterSoilTemperature, counts);

  // The calendar taken twice sees a run across the year end whole.
  counts.longestMoistRunYear = std::min(
      LongestRun(runs, 1, 2 * kDaysPerYear, smr::McsState::CompletelyDry, false), kDaysPerYear);
  // Has to follow the year's run, which is already cut to 360 days.
  if (above8AllYear) counts.longestMoistRunAbove8 = counts.longestMoistRunYear;

  // The window is 120 days, so the result is at most 120. In the north it covers days 181..300; a
  // dry spell on 151..250 counts there with 70 days.
  counts.longestDryRunAfterSummerSolstice =
      LongestRun(runs, summer, 120, smr::McsState::CompletelyDry, true);
  counts.longestMoistRunAfterWinterSolstice =
      LongestRun(runs, winter, 120, smr::McsState::CompletelyMoist, true);

  CountHalfYears(calendar, runs, summer, winter, counts);
}

}  // namespace smr::moisture
