// The summary of a station (smr::StationSummary): the rule of its
// temperature regime and its means, which SimulateStation fills in.
#pragma once

#include "smr/model.h"

namespace smr::model {

// The temperature regime (class and iso variant) most years of the station
// have; on a tie, the regime of the earliest of the tied years. The default
// regime for a station without years.
smr::TemperatureRegime StationTemperatureRegime(const smr::StationResult& station);

// The summary of the station's years, as smr::StationSummary says.
smr::StationSummary SummariseStation(const smr::StationResult& result);

}  // namespace smr::model
