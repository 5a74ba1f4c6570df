// The soil moisture regime model of one station: from the station's yearly
// climate records and three constants to each year's soil temperatures,
// moisture calendar, day counts, regimes and diagnostic conditions, and the
// station's multi-year moisture regime. Stations are independent of each
// other; the model has no state beyond one call and no failure path.
//
//   smr::ClimateFile file;
//   std::string error;
//   if (!smr::ReadClimateFile("climate.dat", file, error)) { ... }
//   for (const auto& years : file.stations) {
//     const smr::StationResult r = smr::SimulateStation(years, smr::ModelConstants{});
//     std::cout << smr::RegimeName(r.stationRegime) << '\n';
//   }
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "smr/climate.h"
#include "smr/counts.h"
#include "smr/regimes.h"

namespace smr {

struct ModelConstants {
  float wtc = 200.0f;  // water holding capacity of the profile, mm
  float fc = 2.5f;     // soil minus air temperature, degrees C
  float fcd = 0.66f;   // soil's share of the air's seasonal amplitude
};

enum class Constant : std::uint8_t { Wtc, Fc, Fcd };

struct BadConstant {
  Constant which;
  std::string_view reason;  // "the water holding capacity must be above 0 mm"
};

// 0 < WTC and 0 < FC, both finite, 0 < FCD <= 1; a NaN fails its test. The first constant
// that fails, in the order WTC, FC, FCD.
[[nodiscard]] std::optional<BadConstant> CheckConstants(const ModelConstants& constants);

// The constant's short name, as the bindings' arguments give it: "whc",
// "fc", "fcd".
[[nodiscard]] std::string_view ConstantName(Constant which);

inline constexpr int kConditionCount = 14;

// Everything one station-year gives, each quantity once.
struct YearResult {
  StationYear record;                      // as simulated
  std::array<float, 12> pet{};             // potential evapotranspiration, mm, January first
  float meanAnnualSoilTemperature = 0.0f;  // degrees C
  float summerSoilTemperature = 0.0f;
  float winterSoilTemperature = 0.0f;
  float summerWinterDifference = 0.0f;
  // The ten temperature tests that name the regime: pergelic, cryic, frigid,
  // mesic, thermic, hyperthermic, then the iso variants of the last four.
  // More than one can hold (pergelic with frigid); the regime is the last.
  std::array<bool, 10> temperatureRegimeFlags{};
  TemperatureRegime temperatureRegime;
  bool allMonthsWet = false;  // every month's precipitation reaches its PET
  MoistureRegime moistureRegime = MoistureRegime::Undefined;
  std::array<std::int32_t, 3> stateDays{};  // days dry, partly dry, moist
  YearMoistureCounts counts;
  std::array<McsState, kDaysPerYear> calendar{};   // day 1 first
  std::array<bool, kConditionCount> conditions{};  // diagnostic conditions 1 to 14
};

// What a station shows as a whole beside its moisture regime: the
// temperature regime most of its years have (on a tie, that of the earliest
// of the tied years; none without years) and the means over its years of
// their values, each year's float summed in double and the mean rounded to
// float once (a year's precipitation and PET: every monthly value of the
// station summed, divided by the years). NaN without years.
struct StationSummary {
  std::optional<TemperatureRegime> temperatureRegime;
  float meanAnnualSoilTemperature = std::numeric_limits<float>::quiet_NaN();  // degrees C
  float summerSoilTemperature = std::numeric_limits<float>::quiet_NaN();
  float winterSoilTemperature = std::numeric_limits<float>::quiet_NaN();
  float annualPrecipitation = std::numeric_limits<float>::quiet_NaN();  // mm a year
  float annualPet = std::numeric_limits<float>::quiet_NaN();            // mm a year
};

struct StationResult {
  std::vector<YearResult> years;  // in input order
  // Over two or more years: the percent of years each condition held, and
  // whether it held often enough to count. Zero and false for one year.
  std::array<float, kConditionCount> conditionFrequencies{};
  std::array<bool, kConditionCount> frequentConditions{};
  // The station's regime from the frequent conditions; for a one-year
  // station, that year's regime. Undefined for a station without years.
  MoistureRegime stationRegime = MoistureRegime::Undefined;
  StationSummary summary;
};

// What keeps SimulateStation from simulating these years: constants that
// fail CheckConstants ("constants: the water holding capacity must be above
// 0 mm"), or the first year with a value the model cannot use (FindUnusable
// in smr/usable.h: "year 3 (1973): temperature of May (120 degrees C) is
// outside -99.9 to 99.9"); none when it can.
[[nodiscard]] std::optional<std::string> CheckStation(const std::vector<StationYear>& years,
                                                      const ModelConstants& constants);

// Simulates the years of one station in order, from an empty profile with
// the first-year warm-up. Throws std::invalid_argument, with CheckStation's
// message, when CheckStation finds a problem; nothing else fails.
StationResult SimulateStation(const std::vector<StationYear>& years,
                              const ModelConstants& constants);

}  // namespace smr
