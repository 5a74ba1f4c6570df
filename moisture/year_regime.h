// The yearly soil moisture regime: ARIDIC, XERIC, USTIC, UDIC or PERUDIC, or
// undefined, named from the year's moisture counts and soil temperatures.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "climate/soil_temperature.h"
#include "moisture/year_counts.h"

namespace smr::moisture {

// The 29 intermediate results W1..W29; Wk is index k - 1.
using YearRegimeFlags = std::array<bool, 29>;

// Sets all of `flags` and entries 1 to 4 of `yearRegimeFlag` (ARIDIC, XERIC,
// USTIC, UDIC at indices 0..3; entry 5, PERUDIC, belongs to the caller) and
// returns the year's regime: Perudic when every month's precipitation
// covers its evapotranspiration, otherwise the highest-numbered flag that
// holds, Undefined when none does. `stateDays` are the calendar's days in
// states 1, 2, 3; temperatures in °C. The flags are computed in every year.
smr::MoistureRegime ClassifyYearMoisture(
    const smr::YearMoistureCounts& counts, const std::array<std::int32_t, 3>& stateDays,
    const smr::climate::TemperatureRegimeFlags& temperatureFlags, float meanAnnualSoilTemperature,
    float summerWinterDifference, bool allMonthsWet, YearRegimeFlags& flags,
    std::array<bool, 5>& yearRegimeFlag);

}  // namespace smr::moisture
