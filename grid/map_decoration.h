// What the map picture says about itself: a title naming the band shown
// and the input it comes from, and a frame whose ticks give the grid's
// coordinates (longitude and latitude for a geographic grid, the projected
// coordinates and their unit otherwise, columns and rows for a grid that
// has no georeferencing or is rotated).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "grid/raster_input.h"

namespace grid {

// How the grid's cells are placed, as far as the frame needs.
struct MapCoordinates {
  enum class Kind : std::uint8_t { Cells, Geographic, Projected };
  Kind kind = Kind::Cells;
  std::array<double, 6> transform{};  // GDAL's geotransform, north-up (not for Cells)
  std::string crsName;                // "WGS 84", "ETRS89-extended / LAEA Europe"
  std::string unitName;               // a projected system's: "metre"
  std::string why;                    // Cells: "no georeferencing", "a rotated grid"
};

// From the grid's geotransform and coordinate system.
MapCoordinates CoordinatesOf(const Grid& grid);

struct Tick {
  int at = 0;  // pixels from the map's left edge (x) or top edge (y), 0 to its size
  std::string label;
};

struct MapFrame {
  std::vector<Tick> x;  // along the bottom edge, left to right
  std::vector<Tick> y;  // along the left edge, top to bottom
  std::string caption;  // what the numbers are: "longitude and latitude, WGS 84"
};

// Ticks at round values at least kMinTickSpacingX (x) or kMinTickSpacingY
// (y) pixels apart over a map of mapWidth x mapHeight pixels showing the
// gridWidth x gridHeight cells.
inline constexpr int kMinTickSpacingX = 80;
inline constexpr int kMinTickSpacingY = 40;
MapFrame FrameOf(const MapCoordinates& coordinates, int gridWidth, int gridHeight, int mapWidth,
                 int mapHeight);

// The title: the band shown and the file it is in ("Station soil moisture
// regime: band 1 of regimes.tif"), then the climate it comes from
// ("Climate: tas.tif and pr.tif, 30 years from 1981"). Files are named
// without their folders; twelve monthly files by the first and their count.
std::string MapTitle(const std::string& output);
std::string MapSubtitle(const std::vector<std::string>& temperature,
                        const std::vector<std::string>& precipitation, std::size_t years,
                        std::optional<int> firstYear);

}  // namespace grid
