// The cells and the area of each station regime over a run, gathered
// window by window and added in window order so that the sums do not depend
// on the threads, and written as a CSV table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "smr/codes.h"

namespace grid {

struct Tally {
  std::array<std::uint64_t, smr::kMoistureCodeCount> moistureCells{};
  std::array<double, smr::kMoistureCodeCount> moistureArea{};  // km2
  std::array<std::uint64_t, smr::kTemperatureRegimeCodeCount> temperatureCells{};
  std::array<double, smr::kTemperatureRegimeCodeCount> temperatureArea{};
  void Add(const Tally& other);
};

// Counts the station regimes (the first two class bands, `cells` each) of a
// window; `areas` holds each cell's area in km2, or is empty.
Tally TallyWindow(const std::vector<std::uint8_t>& classes, std::size_t cells,
                  const std::vector<double>& areas);

// band,code,regime,cells,area_km2: a row for every code of the station
// moisture regime, then of the station temperature regime, code 0 named
// "missing"; area_km2 empty when the grid has no georeferencing.
std::string SummaryCsv(const Tally& tally, bool withArea);

}  // namespace grid
