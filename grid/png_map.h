// The picture of the station moisture regime map: the map scaled to fit
// (nearest cell) with a title and a legend of the regimes present, as PNG.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "smr/codes.h"

namespace grid {

struct Swatch {
  std::uint8_t code = 0;
  int x = 0, y = 0, size = 0;  // the square, in pixels from the top left
};

struct MapLayout {
  int width = 0, height = 0;  // the whole picture
  int mapX = 0, mapY = 0, mapWidth = 0, mapHeight = 0;
  std::vector<Swatch> legend;  // one per code present, missing last
};

using PresentCodes = std::array<bool, smr::kMoistureCodeCount>;

// The layout for a grid of gridWidth x gridHeight cells: the map fits in
// 640 x 480 pixels, keeping the cells square.
MapLayout LayoutMap(int gridWidth, int gridHeight, const PresentCodes& present);

// The PNG bytes of the map; `codes` are the map's pixels (mapWidth x
// mapHeight, row by row). False with `error` when cairo fails.
[[nodiscard]] bool RenderMapPng(const MapLayout& layout, const std::vector<std::uint8_t>& codes,
                                std::string& png, std::string& error);

}  // namespace grid
