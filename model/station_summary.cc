/*
 * Reduces the years of one station to a single regime, picked by vote, and to plain means over the
 * years. SummariseStation leaves early for a station without years; otherwise it takes the regime
 * from StationTemperatureRegime and sums the yearly and monthly values in one pass.
 */
#include "model/station_summary.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace smr::model {

smr::TemperatureRegime StationTemperatureRegime(const smr::StationResult& station) {
  // Regimes in the order of their first year, with their counts: a handful.
  std::vector<std::pair<smr::TemperatureRegime, int>> counts;
  for (const smr::YearResult& year : station.years) {
    auto found = std::find_if(counts.begin(), counts.end(),
                              [&](const auto& c) { return c.first == year.temperatureRegime; });
    if (found == counts.end()) {
      counts.emplace_back(year.temperatureRegime, 1);
    } else {
      ++found->second;
    }
  }
  smr::TemperatureRegime best;
  int bestCount = 0;
  for (const auto& [regime, count] : counts) {
    if (count > bestCount) {  // strictly more: a tie keeps the earlier first year
      best = regime;
      bestCount = count;
    }
  }
  return best;
}

smr::StationSummary SummariseStation(const smr::StationResult& result) {
  smr::StationSummary summary;
  // The summary stays as constructed, its regime unset; going on would store the default regime as
  // if years had voted for it.
  if (result.years.empty()) return summary;
  summary.temperatureRegime = StationTemperatureRegime(result);
  // Sums are kept in double and narrowed to float only once, after the division.
  double annual = 0.0, summer = 0.0, winter = 0.0, precipitation = 0.0, pet = 0.0;
  for (const smr::YearResult& y : result.years) {
    annual += double{y.meanAnnualSoilTemperature};
    summer += double{y.summerSoilTemperature};
    winter += double{y.winterSoilTemperature};
    // Twelve months are added per year but the sum is divided by years, so the mean is an annual
    // total.
    for (std::size_t m = 0; m < 12; ++m) {
      precipitation += double{y.record.precipitation[m]};
      pet += double{y.pet[m]};
    }
  }
  const double n = static_cast<double>(result.years.size());
  summary.meanAnnualSoilTemperature = static_cast<float>(annual / n);
  summary.summerSoilTemperature = static_cast<float>(summer / n);
  summary.winterSoilTemperature = static_cast<float>(winter / n);
  summary.annualPrecipitation = static_cast<float>(precipitation / n);
  summary.annualPet = static_cast<float>(pet / n);
  return summary;
}

}  // namespace smr::model
