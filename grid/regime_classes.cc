/*
 * Turns a run's cell counts into the classes its raster holds. The band picks one set of counts,
 * names and colours, and a shared template filters the three together, in ascending code order.
 */
#include "grid/regime_classes.h"

#include "grid/palette.h"

namespace grid {
namespace {

template <std::size_t N>
std::vector<RegimeClass> Present(const std::array<std::uint64_t, N>& cells,
                                 const std::array<std::string_view, N>& names,
                                 const std::array<smr::Colour, N>& colours) {
  std::vector<RegimeClass> classes;
  for (std::size_t code = 0; code < N; ++code) {
    // One code indexes all three arrays, so their orders must agree; missing cells are dropped
    // even when counted.
    if (code == smr::kMissingCode || cells[code] == 0) continue;
    classes.push_back({static_cast<std::uint8_t>(code), names[code], colours[code]});
  }
  return classes;
}

}  // namespace

std::vector<RegimeClass> PresentClasses(StationBand band, const Tally& tally) {
  switch (band) {
    case StationBand::Moisture:
      return Present(tally.moistureCells, smr::MoistureCodeNames(), kMoistureColours);
    case StationBand::Temperature:
      return Present(tally.temperatureCells, smr::TemperatureRegimeCodeNames(),
                     kTemperatureColours);
  }
  return {};
}

}  // namespace grid
