/*
 * Runs the model over a window one cell at a time and spreads each station's results over the
 * bands of the output. The outputs start out filled with the missing code or NaN, so a cell that
 * is skipped on the way needs no writing. A cell has to pass ReadCell first and then have a WHC
 * before it is simulated.
 */
#include "grid/cell_model.h"

#include <cmath>

#include "smr/codes.h"

namespace grid {
smr::input::CellSeries CellOf(const WindowClimate& climate, std::size_t cell) {
  // Cells lie one after another, each with years * 12 months: with 3 years, cell 2 starts at 72.
  const std::size_t at = cell * climate.years * 12;
  return {climate.latitude[cell], climate.temperature.data() + at,
          climate.precipitation.data() + at, climate.years, 12};
}

WindowResult SimulateWindow(const WindowClimate& climate, const smr::ModelConstants& constants,
                            bool withValues) {
  const std::size_t cells = climate.cells;
  const std::size_t years = climate.years;
  WindowResult result;
  result.classes.assign(ClassBandCount(years) * cells, smr::kMissingCode);
  if (withValues) result.values.assign(ValueBandCount(years) * cells, std::nanf(""));
  std::vector<smr::StationYear> records;
  for (std::size_t c = 0; c < cells; ++c) {
    std::optional<smr::Unusable> unusable;
    switch (smr::input::ReadCell(CellOf(climate, c), records, &unusable)) {
      case smr::input::CellOutcome::Years:
        break;
      case smr::input::CellOutcome::Missing:
        continue;
      case smr::input::CellOutcome::Unusable:
        // The count is tested before it grows, so the index and the reason stay those of the first
        // such cell.
        if (result.unusableCells++ == 0) {
          result.firstUnusableCell = c;
          result.firstUnusableReason = smr::Describe(*unusable);
        }
        continue;
    }
    // A fresh copy for each cell, so that one cell's WHC never reaches the next.
    smr::ModelConstants cellConstants = constants;
    cellConstants.wtc = WhcOf(climate, c, constants);
    if (std::isnan(cellConstants.wtc)) {
      if (result.noWhcCells++ == 0) result.firstNoWhcCell = c;
      continue;
    }
    const smr::StationResult station = smr::SimulateStation(records, cellConstants);
    result.classes[c] = smr::MoistureCode(station.stationRegime);
    result.classes[cells + c] = smr::TemperatureRegimeCode(
        station.summary.temperatureRegime.value_or(smr::TemperatureRegime{}));
    for (std::size_t y = 0; y < years; ++y) {
      result.classes[(2 + y) * cells + c] = smr::MoistureCode(station.years[y].moistureRegime);
    }
    if (!withValues) continue;
    for (std::size_t f = 0; f < kValueFields.size(); ++f) {
      for (std::size_t y = 0; y < years; ++y) {
        // With 3 years, field 2 of year 1 is band 2 * 3 + 1 = 7.
        result.values[(f * years + y) * cells + c] = kValueFields[f].Get(station.years[y]);
      }
    }
  }
  return result;
}

}  // namespace grid
