/*
 * Runs the station model on each cell of a grid held in flat arrays and scatters the results into
 * flat output arrays. Every output is first filled with its missing value, so a cell that is
 * skipped needs no further writes. Cells run in blocks on the worker pool, and the cells refused
 * for their WHC are counted once all blocks are done.
 */
#include "python/grid.h"

#include <cmath>

#include "input/cell_years.h"

namespace smr_python {
namespace {

// Cell `cell`'s series: year y's months at [(y * cells + cell) * 12].
smr::input::CellSeries CellOf(const GridInput& in, std::size_t cell) {
  // The last member is the step from one year to the next: with 3 cells, cell 1 starts at 12 and
  // its year 2 lies at 12 + 2 * 36 = 84, which is (2 * 3 + 1) * 12.
  return {in.latitude[cell], in.temperature + cell * 12, in.precipitation + cell * 12, in.years,
          in.cells * 12};
}

}  // namespace

GridOutput SimulateGrid(const GridInput& in, const smr::ModelConstants& constants, int threads,
                        const BetweenBlocks& between) {
  GridOutput out;
  const std::size_t n = in.years * in.cells;
  const float nan = std::nanf("");
  out.stationRegime.assign(in.cells, 0);
  out.moistureRegime.assign(n, 0);
  out.temperatureRegime.assign(n, 0);
  out.temperatureRegimeIso.assign(n, -1);
  out.meanAnnualSoilTemperature.assign(n, nan);
  out.summerSoilTemperature.assign(n, nan);
  out.winterSoilTemperature.assign(n, nan);
  out.summerWinterDifference.assign(n, nan);
  out.allMonthsWet.assign(n, -1);
  out.counts.assign(n * kCountColumns, nan);
  if (in.years == 0) return out;
  // One byte a cell instead of a shared counter. A vector<bool> would pack neighbouring cells into
  // one word, which threads cannot write independently.
  std::vector<std::uint8_t> withoutWhc(in.whc != nullptr ? in.cells : 0);
  // A cell writes only its own elements, so the threads share nothing.
  const auto simulateCell = [&](std::size_t cell) {
    // The Python layer has refused the values the model cannot use.
    std::vector<smr::StationYear> years;
    // Comes before the WHC check, so a cell whose series is unusable is not counted as lacking
    // only its WHC.
    if (smr::input::ReadCell(CellOf(in, cell), years) != smr::input::CellOutcome::Years) return;
    smr::ModelConstants own = constants;
    if (in.whc != nullptr) {
      own.wtc = in.whc[cell];
      if (smr::CheckConstants(own)) {
        withoutWhc[cell] = 1;
        return;
      }
    }
    const smr::StationResult result = smr::SimulateStation(years, own);
    out.stationRegime[cell] = smr_python::MoistureCode(result.stationRegime);
    for (std::size_t y = 0; y < in.years; ++y) {
      const smr::YearResult& r = result.years[y];
      const std::size_t at = y * in.cells + cell;
      out.moistureRegime[at] = smr_python::MoistureCode(r.moistureRegime);
      out.temperatureRegime[at] = smr_python::TemperatureCode(r.temperatureRegime.kind);
      out.temperatureRegimeIso[at] = r.temperatureRegime.iso ? 1 : 0;
      out.meanAnnualSoilTemperature[at] = r.meanAnnualSoilTemperature;
      out.summerSoilTemperature[at] = r.summerSoilTemperature;
      out.winterSoilTemperature[at] = r.winterSoilTemperature;
      out.summerWinterDifference[at] = r.summerWinterDifference;
      out.allMonthsWet[at] = r.allMonthsWet ? 1 : 0;
      const auto counts = YearCounts(r);
      for (std::size_t k = 0; k < kCountColumns; ++k) {
        // With 2 years of 3 cells, n is 6, and count 1 of year 1, cell 2 goes to 1 * 6 + 5 = 11.
        out.counts[k * n + at] = static_cast<float>(counts[k]);
      }
    }
  };
  ForEachInBlocks(
      in.cells, threads, [&](std::size_t) { return in.years; }, simulateCell, between);
  for (const std::uint8_t without : withoutWhc) out.cellsWithoutWhc += without;
  return out;
}

}  // namespace smr_python
