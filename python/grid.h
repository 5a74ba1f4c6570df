// The model over a grid: every cell is one station whose years are the
// grid's years (smr::input::ReadCell), simulated on a few threads. A cell
// with a NaN anywhere in its series, or a NaN latitude, has every output
// missing (code 0, NaN); so has one with a value the model cannot use, which
// the Python layer refuses first (smr::FindUnusable).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "python/blocks.h"
#include "python/station_tables.h"
#include "smr/model.h"

namespace smr_python {

struct GridInput {
  std::size_t years = 0;
  std::size_t cells = 0;
  const float* temperature = nullptr;    // [year][cell][month], degrees C
  const float* precipitation = nullptr;  // [year][cell][month], mm
  const double* latitude = nullptr;      // [cell], -90 to 90 or NaN
  // [cell], mm; null: the constants'. A cell whose WHC the model's
  // constants check refuses (NaN, not above 0, infinite) is missing.
  const float* whc = nullptr;
};

struct GridOutput {
  std::vector<std::int8_t> stationRegime;  // [cell]
  // [year][cell]:
  std::vector<std::int8_t> moistureRegime, temperatureRegime;
  std::vector<std::int8_t> temperatureRegimeIso;  // 0 false, 1 true, -1 missing
  std::vector<float> meanAnnualSoilTemperature, summerSoilTemperature, winterSoilTemperature,
      summerWinterDifference;
  std::vector<std::int8_t> allMonthsWet;  // 0 false, 1 true, -1 missing
  std::vector<float> counts;              // [count][year][cell], in the year table's order
  std::size_t cellsWithoutWhc = 0;        // missing for their WHC alone
};

// With `threads` threads (0: one per core), `between` after each block of
// cells.
GridOutput SimulateGrid(const GridInput& input, const smr::ModelConstants& constants, int threads,
                        const BetweenBlocks& between);

}  // namespace smr_python
