#include "grid/cell_model.h"

#include <cmath>

#include "input/station_year.h"
#include "smr/climate.h"
#include "smr/codes.h"

namespace grid {
namespace {

float Count(std::int32_t days) { return static_cast<float>(days); }

}  // namespace

const std::array<ValueField, 16> kValueFields = {{
    {"mean_annual_soil_temperature",
     [](const smr::YearResult& y) { return y.meanAnnualSoilTemperature; }},
    {"summer_soil_temperature", [](const smr::YearResult& y) { return y.summerSoilTemperature; }},
    {"winter_soil_temperature", [](const smr::YearResult& y) { return y.winterSoilTemperature; }},
    {"summer_winter_difference", [](const smr::YearResult& y) { return y.summerWinterDifference; }},
    {"days_dry", [](const smr::YearResult& y) { return Count(y.stateDays[0]); }},
    {"days_partly_dry", [](const smr::YearResult& y) { return Count(y.stateDays[1]); }},
    {"days_moist", [](const smr::YearResult& y) { return Count(y.stateDays[2]); }},
    {"warm_days_dry", [](const smr::YearResult& y) { return Count(y.counts.warmDaysDry); }},
    {"warm_days_partly_dry",
     [](const smr::YearResult& y) { return Count(y.counts.warmDaysPartlyDry); }},
    {"warm_days_moist", [](const smr::YearResult& y) { return Count(y.counts.warmDaysMoist); }},
    {"longest_moist_run_year",
     [](const smr::YearResult& y) { return Count(y.counts.longestMoistRunYear); }},
    {"longest_moist_run_above_8",
     [](const smr::YearResult& y) { return Count(y.counts.longestMoistRunAbove8); }},
    {"longest_dry_run_after_summer_solstice",
     [](const smr::YearResult& y) { return Count(y.counts.longestDryRunAfterSummerSolstice); }},
    {"longest_moist_run_after_winter_solstice",
     [](const smr::YearResult& y) { return Count(y.counts.longestMoistRunAfterWinterSolstice); }},
    {"days_above_5", [](const smr::YearResult& y) { return Count(y.counts.daysAbove5); }},
    {"days_above_8", [](const smr::YearResult& y) { return Count(y.counts.daysAbove8); }},
}};

std::vector<smr::StationYear> CellYears(const WindowClimate& climate, std::size_t cell) {
  smr::StationYear record;
  smr::SetDecimalLatitude(climate.latitude[cell], record);
  record.unitsLetter = 'M';
  std::vector<smr::StationYear> years(climate.years, record);
  for (std::size_t y = 0; y < climate.years; ++y) {
    const std::size_t at = (cell * climate.years + y) * 12;
    years[y].year = static_cast<std::int16_t>(y + 1);
    for (std::size_t m = 0; m < 12; ++m) {
      years[y].temperature[m] = climate.temperature[at + m];
      years[y].precipitation[m] = climate.precipitation[at + m];
    }
  }
  return years;
}

WindowResult SimulateWindow(const WindowClimate& climate, const smr::ModelConstants& constants,
                            bool withValues) {
  const std::size_t cells = climate.cells;
  const std::size_t years = climate.years;
  WindowResult result;
  result.classes.assign(ClassBandCount(years) * cells, smr::kMissingCode);
  if (withValues) result.values.assign(ValueBandCount(years) * cells, std::nanf(""));
  for (std::size_t c = 0; c < cells; ++c) {
    if (std::isnan(climate.latitude[c])) continue;
    bool complete = true;
    const std::size_t at = c * years * 12;
    for (std::size_t k = 0; k < years * 12 && complete; ++k) {
      complete =
          !std::isnan(climate.temperature[at + k]) && !std::isnan(climate.precipitation[at + k]);
    }
    if (!complete) continue;
    const std::vector<smr::StationYear> records = CellYears(climate, c);
    std::optional<smr::input::Unusable> unusable;
    for (std::size_t y = 0; y < years && !unusable; ++y) {
      unusable = smr::input::FindUnusable(records[y].hemisphere, records[y].unitsLetter,
                                          records[y].precipitation, records[y].temperature);
    }
    if (unusable) {
      if (result.unusableCells++ == 0) {
        result.firstUnusableCell = c;
        result.firstUnusableReason = smr::input::Describe(*unusable);
      }
      continue;
    }
    const smr::StationResult station = smr::SimulateStation(records, constants);
    result.classes[c] = smr::MoistureCode(station.stationRegime);
    result.classes[cells + c] = smr::TemperatureRegimeCode(
        station.summary.temperatureRegime.value_or(smr::TemperatureRegime{}));
    for (std::size_t y = 0; y < years; ++y) {
      result.classes[(2 + y) * cells + c] = smr::MoistureCode(station.years[y].moistureRegime);
    }
    if (!withValues) continue;
    for (std::size_t f = 0; f < kValueFields.size(); ++f) {
      for (std::size_t y = 0; y < years; ++y) {
        result.values[(f * years + y) * cells + c] = kValueFields[f].get(station.years[y]);
      }
    }
  }
  return result;
}

}  // namespace grid
