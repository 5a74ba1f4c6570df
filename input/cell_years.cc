/*
 * Turns a cell's series into station-years in three passes: look for NaN, fill the records, then
 * put each through FindUnusable. The NaN pass must come first, since FindUnusable refuses NaN too
 * and would turn a missing cell into an unusable one.
 */
#include "input/cell_years.h"

#include <cmath>

namespace smr::input {

CellOutcome ReadCell(const CellSeries& cell, std::vector<StationYear>& years,
                     std::optional<Unusable>* unusable) {
  if (std::isnan(cell.latitude)) return CellOutcome::Missing;
  for (std::size_t y = 0; y < cell.years; ++y) {
    const std::size_t at = y * cell.yearStride;
    for (std::size_t m = 0; m < 12; ++m) {
      if (std::isnan(cell.temperature[at + m]) || std::isnan(cell.precipitation[at + m])) {
        // Returning before the assign below leaves the caller's `years` as it was.
        return CellOutcome::Missing;
      }
    }
  }
  StationYear record;
  record.latitude = Latitude::FromDecimal(cell.latitude);
  years.assign(cell.years, record);
  for (std::size_t y = 0; y < cell.years; ++y) {
    const std::size_t at = y * cell.yearStride;
    StationYear& year = years[y];
    year.year = static_cast<std::int16_t>(y + 1);
    for (std::size_t m = 0; m < 12; ++m) {
      year.temperature[m] = cell.temperature[at + m];
      year.precipitation[m] = cell.precipitation[at + m];
    }
  }
  for (const StationYear& year : years) {
    if (std::optional<Unusable> why = FindUnusable(year)) {
      if (unusable != nullptr) *unusable = why;
      return CellOutcome::Unusable;
    }
  }
  return CellOutcome::Years;
}

}  // namespace smr::input
