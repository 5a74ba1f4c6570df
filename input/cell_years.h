// The years of one cell of a climate grid as a station's records: what
// smr-grid and the Python grids simulate for every cell, whatever the
// layout of their arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "smr/climate.h"
#include "smr/usable.h"

namespace smr::input {

// One cell's monthly series: year y's month m at [y * yearStride + m].
struct CellSeries {
  double latitude = 0.0;                 // degrees, negative in the south; NaN: missing
  const float* temperature = nullptr;    // degrees C; NaN: missing
  const float* precipitation = nullptr;  // mm; NaN: missing
  std::size_t years = 0;
  std::size_t yearStride = 12;  // values from one year's January to the next's
};

enum class CellOutcome : std::uint8_t {
  Years,     // every year can be simulated
  Missing,   // the latitude or some month is NaN: the cell has no outputs
  Unusable,  // some value is one the model cannot use (smr::FindUnusable)
};

// Fills `years` with the cell's station-years as the model takes them: the
// latitude cut to the whole minute towards the equator as smr-batch's CSV
// reader cuts it (Latitude::FromDecimal), the years numbered from 1.
// For Unusable, `unusable` (when given) says why, for the first year that
// breaks a rule; `years` is then not to be simulated.
[[nodiscard]] CellOutcome ReadCell(const CellSeries& cell, std::vector<StationYear>& years,
                                   std::optional<Unusable>* unusable = nullptr);

}  // namespace smr::input
