// How the pictures and the page show a station's facts: the model's
// fixed-width, blank-padded texts without their padding, positions with
// their hemisphere, the range of years, numbers with a fixed count of
// decimals. The texts returned are plain (not yet escaped).
#pragma once

#include <string>
#include <string_view>

#include "run/station_model.h"

namespace plots {

// Without leading and trailing blanks, every inner run of blanks as one:
// " USTIC  " -> "USTIC", " ISO" "MESIC   " joined -> "ISO MESIC".
std::string RegimeText(std::string_view padded);
// The year's temperature regime with its iso prefix: "ISO MESIC", "FRIGID".
std::string TemperatureRegimeText(const run::YearResult& year);
// The temperature regime most years of the station have; on a tie, the one
// that came first. Empty for a station without years.
std::string MostFrequentTemperatureRegime(const run::StationResult& station);

// The name of the station's first record, trimmed; empty without years.
std::string StationNameText(const run::StationResult& station);
// "38°45′ N"; a hemisphere letter other than N or S is shown as "?".
std::string LatitudeText(const run::StationYear& record);
// Decimal degrees, negative in the south, for sorting.
double SignedLatitude(const run::StationYear& record);
// "1961–1972 (12 years)", "1975 (1 year)", "no years".
std::string YearsText(const run::StationResult& station);

// `value` with `decimals` decimals, "n/a" when not finite, never "-0.0".
std::string Decimal(double value, int decimals);

}  // namespace plots
