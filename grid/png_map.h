// The picture of the station moisture regime map: the map scaled to fit
// (nearest cell) in a frame whose ticks give the grid's coordinates, with a
// title naming the band and the input, and a legend of the regimes
// present, as PNG.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "grid/map_decoration.h"
#include "smr/codes.h"

namespace grid {

struct Swatch {
  std::uint8_t code = 0;
  int x = 0, y = 0, size = 0;  // the square, in pixels from the top left
};

// What the picture says beside the map.
struct MapDecoration {
  std::string title = "Station soil moisture regime";
  std::string subtitle;
  MapCoordinates coordinates;
};

struct MapLayout {
  int width = 0, height = 0;  // the whole picture
  int mapX = 0, mapY = 0, mapWidth = 0, mapHeight = 0;
  std::vector<Swatch> legend;  // one per code present, missing last
  std::string title, subtitle;
  int titleY = 0, subtitleY = 0;  // their baselines; a line is cut to fit the picture
  // The frame is drawn one pixel outside the map; its ticks point out from
  // the bottom and left edges, kTickLength long, labelled beyond them.
  MapFrame frame;
  int xLabelY = 0;   // baseline of the bottom ticks' labels
  int captionY = 0;  // baseline of the frame's caption, under them
};

inline constexpr int kTickLength = 5;

// The pixel column of a bottom tick and the pixel row of a left one.
inline int TickColumn(const MapLayout& layout, const Tick& tick) {
  return layout.mapX + tick.at - 1;
}
inline int TickRow(const MapLayout& layout, const Tick& tick) { return layout.mapY + tick.at - 1; }

using PresentCodes = std::array<bool, smr::kMoistureCodeCount>;

// The layout for a grid of gridWidth x gridHeight cells: the map fits in
// 640 x 480 pixels, keeping the cells square.
MapLayout LayoutMap(int gridWidth, int gridHeight, const PresentCodes& present,
                    const MapDecoration& decoration = {});

// The PNG bytes of the map; `codes` are the map's pixels (mapWidth x
// mapHeight, row by row). False with `error` when cairo fails.
[[nodiscard]] bool RenderMapPng(const MapLayout& layout, const std::vector<std::uint8_t>& codes,
                                std::string& png, std::string& error);

}  // namespace grid
