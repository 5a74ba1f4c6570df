// How the pictures and the page show a station's facts: regimes by name,
// trimmed station names, positions with
// their hemisphere, the range of years, numbers with a fixed count of
// decimals. The texts returned are plain (not yet escaped).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "smr/codes.h"
#include "smr/model.h"

namespace plots {

// Every moisture regime, in the model's order.
inline constexpr std::array<smr::MoistureRegime, 6> kMoistureRegimes = {
    smr::MoistureRegime::Aridic, smr::MoistureRegime::Xeric,   smr::MoistureRegime::Ustic,
    smr::MoistureRegime::Udic,   smr::MoistureRegime::Perudic, smr::MoistureRegime::Undefined};
static_assert(kMoistureRegimes.size() + 1 == smr::kMoistureCodeCount);

// Every temperature regime a year can be given: the six classes, then the
// iso variants of frigid to hyperthermic.
inline constexpr std::array<smr::TemperatureRegime, 10> kTemperatureRegimes = {{
    {smr::TemperatureClass::Pergelic, false},
    {smr::TemperatureClass::Cryic, false},
    {smr::TemperatureClass::Frigid, false},
    {smr::TemperatureClass::Mesic, false},
    {smr::TemperatureClass::Thermic, false},
    {smr::TemperatureClass::Hyperthermic, false},
    {smr::TemperatureClass::Frigid, true},
    {smr::TemperatureClass::Mesic, true},
    {smr::TemperatureClass::Thermic, true},
    {smr::TemperatureClass::Hyperthermic, true},
}};
static_assert(kTemperatureRegimes.size() + 1 == smr::kTemperatureRegimeCodeCount);

// What the pictures and the page show of a station beyond its records: the
// whole id and the coordinates as given, in signed decimal degrees, and the
// whole name for the picture's title. Without them the records' own fields
// are shown.
struct StationFacts {
  std::string code;  // empty: none
  double latitude = 0.0;
  std::optional<double> longitude;
  std::string name;  // as the input gave it; empty: the first record's
};

// "25.995° N", "33.5° S" (shortest form of the value); "80.3° W", "1.5° E".
std::string DecimalLatitudeText(double latitude);
std::string DecimalLongitudeText(double longitude);
// "USW00094846 · 25.995° N 80.3° W": the code when there is one, the
// latitude, the longitude when known.
std::string FactsText(const StationFacts& facts);

// The station's moisture regime as the pictures show it: "USTIC",
// "UNDEFINED"; empty for a station without years.
std::string StationRegimeText(const smr::StationResult& station);
// The name of the station's temperature regime (its summary's), "ISO
// MESIC"; empty for a station without years.
std::string MostFrequentTemperatureRegime(const smr::StationResult& station);

// The name of the station's first record, trimmed; empty without years.
std::string StationNameText(const smr::StationResult& station);
// The name the picture's title and the page's row show: the whole name of
// `facts`, trimmed, when it has one; StationNameText otherwise.
std::string PictureNameText(const smr::StationResult& station, const StationFacts* facts);
// "38°45′ N".
std::string LatitudeText(const smr::Latitude& latitude);
// "1961–1972 (12 years)", "1975 (1 year)", "no years".
std::string YearsText(const smr::StationResult& station);

// `value` with `decimals` decimals, "n/a" when not finite, never "-0.0".
std::string Decimal(double value, int decimals);

}  // namespace plots
