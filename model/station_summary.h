// What the front ends show of a station as a whole beside its regime: the
// temperature regime most of its years have and the means of its years'
// values. The tables, the GIS layer, the pictures and the Python package
// share these rules.
#pragma once

#include <optional>

#include "smr/model.h"

namespace model {

// The temperature regime (class and iso variant) most years of the station
// have; on a tie, the regime of the earliest of the tied years. The default
// regime for a station without years.
smr::TemperatureRegime StationTemperatureRegime(const smr::StationResult& station);

// What a map shows of a station, as its table row gives it: the most
// frequent yearly temperature regime (StationTemperatureRegime) and the
// means over the years of the year table's values (each year's float,
// summed in double, the mean as float; a year's precipitation and PET: every
// monthly float of the station summed in double, divided by the years).
// None and NaN for a station without years.
struct StationSummary {
  std::optional<smr::TemperatureRegime> temperatureRegime;
  float meanAnnualSoilTemperature = 0.0f;
  float summerSoilTemperature = 0.0f;
  float winterSoilTemperature = 0.0f;
  float annualPrecipitation = 0.0f;
  float annualPet = 0.0f;
};
StationSummary SummariseStation(const smr::StationResult& result);

}  // namespace model
