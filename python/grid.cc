#include "python/grid.h"

#include <cmath>

#include "io/worker_pool.h"
#include "smr/climate.h"

namespace smr_python {
namespace {

bool CellComplete(const GridInput& in, std::size_t cell) {
  if (std::isnan(in.latitude[cell])) return false;
  for (std::size_t y = 0; y < in.years; ++y) {
    const std::size_t at = (y * in.cells + cell) * 12;
    for (std::size_t m = 0; m < 12; ++m) {
      if (std::isnan(in.temperature[at + m]) || std::isnan(in.precipitation[at + m])) return false;
    }
  }
  return true;
}

// The cell's years as records: its latitude cut to the whole minute towards
// the equator (the rule of every reader), metric units, the year numbered
// from 1.
std::vector<smr::StationYear> CellYears(const GridInput& in, std::size_t cell) {
  smr::StationYear r;
  smr::SetDecimalLatitude(in.latitude[cell], r);
  r.unitsLetter = 'M';
  std::vector<smr::StationYear> years(in.years, r);
  for (std::size_t y = 0; y < in.years; ++y) {
    const std::size_t at = (y * in.cells + cell) * 12;
    years[y].year = static_cast<std::int16_t>(y + 1);
    for (std::size_t m = 0; m < 12; ++m) {
      years[y].temperature[m] = in.temperature[at + m];
      years[y].precipitation[m] = in.precipitation[at + m];
    }
  }
  return years;
}

}  // namespace

GridOutput SimulateGrid(const GridInput& in, const smr::ModelConstants& constants, int threads) {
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
  // A cell writes only its own elements, so the threads share nothing.
  smr::io::ForEachIndex(in.cells, threads, [&](std::size_t cell) {
    if (!CellComplete(in, cell)) return;
    const smr::StationResult result = smr::SimulateStation(CellYears(in, cell), constants);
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
        out.counts[k * n + at] = static_cast<float>(counts[k]);
      }
    }
  });
  return out;
}

}  // namespace smr_python
