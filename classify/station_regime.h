// The station regime: one soil moisture regime for all years of a station,
// chosen not by majority over the yearly regimes but from the diagnostic
// conditions that held often enough over the station's years.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "classify/conditions.h"
#include "smr/regimes.h"

namespace smr::classify {

// Percent of the station's years in which each condition held (condition c
// at index c - 1).
using ConditionFrequencies = std::array<float, kConditionCount>;
// Whether each condition held often enough to count (condition c at c - 1).
using FrequentConditions = std::array<bool, kConditionCount>;

// Counts conditions over rows 1 to n of the history. The frequency is
// count / float(n) * 100 in single precision; a condition is frequent at 50 %
// or more, conditions 3 and 4 only at 60 % or more. Both outputs are cleared
// first; n below 1 leaves them cleared.
void CountConditionFrequencies(std::int32_t n, const ConditionHistory& history,
                               ConditionFrequencies& frequencies, FrequentConditions& frequent);

// The station regime, Undefined when no rule holds. Conditions 8, 9 and 10
// take no part in the choice.
smr::MoistureRegime ChooseStationRegime(const FrequentConditions& frequent);

}  // namespace smr::classify
