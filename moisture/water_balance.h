// The water balance of one 360-day year: each month's light rain (half its
// precipitation) is set against its evapotranspiration over two half-months
// of 15 days, and the heavy rain (the other half) falls at mid-month between
// them. Recorded half-months write the daily MCS state into the calendar.
#pragma once

#include <array>
#include <cstdint>

#include "moisture/calendar.h"
#include "moisture/profile.h"

namespace smr::moisture {

using MonthlyValues = std::array<float, 12>;  // mm per month, January first

// Net water of one half-month (mm): (P / 2 - PET) / 2, each step rounded to
// single precision. Positive is water to add, negative evaporative demand.
float HalfMonthNet(float precipitation, float pet);

// One half-month of month `month` (1..12) with recording: appends exactly 15
// days. A change of the MCS state is placed at the share of the half-month's
// net amount applied when it was seen (days truncated). A change made by the
// slot that uses up the net amount is not recorded: those days and
// `currentState` keep the old state. `masks` as AddWater and RemoveByDemand
// carry them (a default SlotMasks is right for any profile).
void RecordedHalfMonth(MoistureProfile& profile, const MonthlyValues& precipitation,
                       const MonthlyValues& pet, std::int32_t month, smr::McsState& currentState,
                       MoistureCalendar& calendar, SlotMasks& masks);

// Repeats the year without recording until two consecutive yearly totals
// differ by at most 1 % of the earlier one (at most 10 passes; a first pass
// that leaves the profile empty ends it), then sets `currentState` from the
// profile. Returns the number of passes run.
std::int32_t WarmUpProfile(MoistureProfile& profile, const MonthlyValues& precipitation,
                           const MonthlyValues& pet, smr::McsState& currentState);

// The twelve months of one year: appends 360 days to a calendar reset for the
// year. After each heavy rain `currentState` is taken from the profile.
void SimulateYear(MoistureProfile& profile, const MonthlyValues& precipitation,
                  const MonthlyValues& pet, smr::McsState& currentState,
                  MoistureCalendar& calendar);

}  // namespace smr::moisture
