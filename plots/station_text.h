// How the pictures and the page show a station's facts: regimes by name,
// trimmed station names, positions with
// their hemisphere, the range of years, numbers with a fixed count of
// decimals. The texts returned are plain (not yet escaped).
#pragma once

#include <string>
#include <string_view>

#include "smr/model.h"

namespace plots {

// The station's moisture regime as the pictures show it: "USTIC",
// "UNDEFINED"; empty for a station without years.
std::string StationRegimeText(const smr::StationResult& station);
// The temperature regime (class and iso variant) most years of the station
// have; on a tie, the regime of the earliest of the tied years. None for a
// station without years. The tables and the page share this rule.
smr::TemperatureRegime StationTemperatureRegime(const smr::StationResult& station);
// Its name, "ISO MESIC"; empty for a station without years.
std::string MostFrequentTemperatureRegime(const smr::StationResult& station);

// The name of the station's first record, trimmed; empty without years.
std::string StationNameText(const smr::StationResult& station);
// "38°45′ N"; a hemisphere letter other than N or S is shown as "?".
std::string LatitudeText(const smr::StationYear& record);
// Decimal degrees, negative in the south, for sorting.
double SignedLatitude(const smr::StationYear& record);
// "1961–1972 (12 years)", "1975 (1 year)", "no years".
std::string YearsText(const smr::StationResult& station);

// `value` with `decimals` decimals, "n/a" when not finite, never "-0.0".
std::string Decimal(double value, int decimals);

}  // namespace plots
