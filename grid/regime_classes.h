// The classes of the two station bands of a class raster (band 1 the station
// moisture regime, band 2 the station temperature regime) that a run's
// cells hold: code, name and colour, for the styles and attribute tables
// that GIS read beside the raster.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "grid/summary.h"
#include "smr/colours.h"

namespace grid {

enum class StationBand : std::uint8_t { Moisture = 1, Temperature = 2 };

struct RegimeClass {
  std::uint8_t code = 0;
  std::string_view name;  // the tables' whole words ("ISO MESIC")
  smr::Colour colour;
};

// The classes of `band` with at least one cell in `tally`, by code; never
// the missing code (no-data).
std::vector<RegimeClass> PresentClasses(StationBand band, const Tally& tally);

}  // namespace grid
