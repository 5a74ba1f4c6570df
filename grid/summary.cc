/*
 * Counts the cells and sums the areas of the two station bands of a window, merges such tallies
 * and prints them as CSV. Codes serve directly as array indices throughout, so counts, areas and
 * names share one order.
 */
#include "grid/summary.h"

#include <cstdio>

namespace grid {
namespace {

template <std::size_t N>
void Rows(std::string& out, const char* band, const std::array<std::string_view, N>& names,
          const std::array<std::uint64_t, N>& cells, const std::array<double, N>& areas,
          bool withArea) {
  for (std::size_t code = 0; code < N; ++code) {
    char line[200];
    // A string_view need not end in a null character, so the name goes through a std::string,
    // which lives until the call returns.
    std::snprintf(line, sizeof line, "%s,%zu,%s,%llu,", band, code,
                  code == smr::kMissingCode ? "missing" : std::string(names[code]).c_str(),
                  static_cast<unsigned long long>(cells[code]));
    out += line;
    if (withArea) {
      std::snprintf(line, sizeof line, "%.3f", areas[code]);
      out += line;
    }
    out += '\n';
  }
}

}  // namespace

void Tally::Add(const Tally& other) {
  // Floating-point sums depend on the order of addition, so callers must merge windows in a fixed
  // order.
  for (std::size_t i = 0; i < moistureCells.size(); ++i) {
    moistureCells[i] += other.moistureCells[i];
    moistureArea[i] += other.moistureArea[i];
  }
  for (std::size_t i = 0; i < temperatureCells.size(); ++i) {
    temperatureCells[i] += other.temperatureCells[i];
    temperatureArea[i] += other.temperatureArea[i];
  }
}

Tally TallyWindow(const std::vector<std::uint8_t>& classes, std::size_t cells,
                  const std::vector<double>& areas) {
  Tally tally;
  for (std::size_t c = 0; c < cells; ++c) {
    const std::uint8_t moisture = classes[c];
    // The second band starts right after the first `cells` bytes. Both codes must lie within their
    // arrays, as they are not checked here.
    const std::uint8_t temperature = classes[cells + c];
    ++tally.moistureCells[moisture];
    ++tally.temperatureCells[temperature];
    // NaN differs from itself, so a cell with an unknown area is counted but adds nothing to the
    // sums.
    if (!areas.empty() && areas[c] == areas[c]) {
      tally.moistureArea[moisture] += areas[c];
      tally.temperatureArea[temperature] += areas[c];
    }
  }
  return tally;
}

std::string SummaryCsv(const Tally& tally, bool withArea) {
  std::string out = "band,code,regime,cells,area_km2\n";
  Rows(out, "station_moisture_regime", smr::MoistureCodeNames(), tally.moistureCells,
       tally.moistureArea, withArea);
  Rows(out, "station_temperature_regime", smr::TemperatureRegimeCodeNames(), tally.temperatureCells,
       tally.temperatureArea, withArea);
  return out;
}

}  // namespace grid
