#include "grid/png_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "gdal_priv.h"
#include "grid/palette.h"
#include "grid/program.h"
#include "grid/test_rasters.h"
#include "tests/smr_process.h"

namespace grid {
namespace {

using grid_testing::Decode;
using grid_testing::Picture;

TEST(MapPng, KeepsCellsSquareWithinItsFrame) {
  const PresentCodes present{};
  struct Case {
    int width, height, mapWidth, mapHeight;
  };
  // The third grid is limited by its height: min(640 / 10, 480 / 40) = 12, which gives 120 x 480.
  const Case kCases[] = {{4, 3, 640, 480}, {4000, 2000, 640, 320}, {10, 40, 120, 480}};
  for (const Case& c : kCases) {
    const MapLayout layout = LayoutMap(c.width, c.height, present);
    EXPECT_EQ(layout.mapWidth, c.mapWidth) << c.width << "x" << c.height;
    EXPECT_EQ(layout.mapHeight, c.mapHeight) << c.width << "x" << c.height;
    EXPECT_TRUE(layout.legend.empty());
  }
}

TEST(MapPng, DrawsTheMapAndASwatchForEveryRegimePresent) {
  PresentCodes present{};
  present[1] = present[4] = present[6] = present[0] = true;
  const MapLayout layout = LayoutMap(3, 2, present);
  ASSERT_EQ(layout.legend.size(), 4u);
  EXPECT_EQ(layout.legend.back().code, smr::kMissingCode);  // missing last
  // Left half aridic, right half udic, one row undefined and missing at the bottom.
  std::vector<std::uint8_t> codes(static_cast<std::size_t>(layout.mapWidth * layout.mapHeight));
  for (int y = 0; y < layout.mapHeight; ++y) {
    for (int x = 0; x < layout.mapWidth; ++x) {
      codes[static_cast<std::size_t>(std::int64_t{y} * layout.mapWidth + x)] =
          y >= layout.mapHeight / 2 ? (x < layout.mapWidth / 2 ? 6 : 0)
          : x < layout.mapWidth / 2 ? 1
                                    : 4;
    }
  }
  std::string png, error;
  ASSERT_TRUE(RenderMapPng(layout, codes, png, error)) << error;
  const Picture picture = Decode(png);
  ASSERT_EQ(picture.width, layout.width);
  ASSERT_EQ(picture.height, layout.height);
  EXPECT_EQ(picture.At(layout.mapX + 5, layout.mapY + 5), kMoistureColours[1]);
  EXPECT_EQ(picture.At(layout.mapX + layout.mapWidth - 5, layout.mapY + 5), kMoistureColours[4]);
  EXPECT_EQ(picture.At(layout.mapX + 5, layout.mapY + layout.mapHeight - 5), kMoistureColours[6]);
  for (const Swatch& s : layout.legend) {
    const smr::Colour inside = picture.At(s.x + s.size / 2, s.y + s.size / 2);
    if (s.code == smr::kMissingCode) {
      EXPECT_EQ(inside, (smr::Colour{224, 224, 224}));
    } else {
      EXPECT_EQ(inside, kMoistureColours[s.code]) << int{s.code};
    }
    // Its name is written beside it: some dark text pixels to the right.
    int dark = 0;
    for (int x = s.x + s.size + 6; x < s.x + s.size + 80; ++x) {
      for (int y = s.y; y < s.y + s.size; ++y) dark += picture.At(x, y).red < 100 ? 1 : 0;
    }
    EXPECT_GT(dark, 10) << int{s.code};
  }
}

}  // namespace
}  // namespace grid

namespace grid {
namespace {

bool Dark(const smr::Colour& c) { return c.red < 110 && c.green < 110 && c.blue < 110; }
bool White(const smr::Colour& c) { return c.red == 255 && c.green == 255 && c.blue == 255; }

// Dark pixels in the box [x0, x1) x [y0, y1), clipped to the picture.
int DarkIn(const Picture& p, int x0, int y0, int x1, int y1) {
  int dark = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, p.height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, p.width); ++x) dark += Dark(p.At(x, y)) ? 1 : 0;
  }
  return dark;
}

// The frame one pixel round the map, a tick out of it at every tick with its
// label beyond, the caption under the labels and the two lines of the title
// above the map: as the layout places them, in the picture's pixels.
void ExpectFrameTicksAndTitle(const Picture& p, const MapLayout& l) {
  ASSERT_EQ(p.width, l.width);
  ASSERT_EQ(p.height, l.height);
  const int left = l.mapX - 1, right = l.mapX + l.mapWidth, top = l.mapY - 1,
            bottom = l.mapY + l.mapHeight;
  for (int x = left; x <= right; ++x) {
    ASSERT_TRUE(Dark(p.At(x, top))) << "top edge at " << x;
    ASSERT_TRUE(Dark(p.At(x, bottom))) << "bottom edge at " << x;
  }
  for (int y = top; y <= bottom; ++y) {
    ASSERT_TRUE(Dark(p.At(left, y))) << "left edge at " << y;
    ASSERT_TRUE(Dark(p.At(right, y))) << "right edge at " << y;
  }
  ASSERT_GE(l.frame.x.size(), 2u);
  ASSERT_GE(l.frame.y.size(), 2u);
  for (const Tick& t : l.frame.x) {
    const int x = TickColumn(l, t);
    for (int y = bottom + 1; y <= bottom + kTickLength; ++y) {
      EXPECT_TRUE(Dark(p.At(x, y))) << "tick " << t.label << " at " << y;
    }
    EXPECT_GT(DarkIn(p, x - 12, bottom + kTickLength + 1, x + 13, l.xLabelY + 3), 8) << t.label;
  }
  for (const Tick& t : l.frame.y) {
    const int y = TickRow(l, t);
    for (int x = left - kTickLength; x < left; ++x) {
      EXPECT_TRUE(Dark(p.At(x, y))) << "tick " << t.label << " at " << x;
    }
    EXPECT_GT(DarkIn(p, left - kTickLength - 30, y - 6, left - kTickLength, y + 7), 8) << t.label;
  }
  // Between two ticks nothing points out of the frame.
  const int between = (TickColumn(l, l.frame.x[0]) + TickColumn(l, l.frame.x[1])) / 2;
  EXPECT_TRUE(White(p.At(between, bottom + 2)));
  // The caption: grey text from the map's left edge.
  int caption = 0;
  for (int y = l.captionY - 10; y <= l.captionY + 2; ++y) {
    for (int x = l.mapX; x < l.mapX + 150; ++x) caption += p.At(x, y).red < 200 ? 1 : 0;
  }
  EXPECT_GT(caption, 30);
  // The title's two lines, and nothing above them.
  EXPECT_GT(DarkIn(p, 0, l.titleY - 13, l.width, l.titleY + 4), 150);
  EXPECT_GT(DarkIn(p, 0, l.subtitleY - 10, l.width, l.subtitleY + 4), 60);
  EXPECT_EQ(DarkIn(p, 0, 0, l.width, l.titleY - 16), 0);
}

MapDecoration TenDegreeCells() {
  MapDecoration decoration;
  decoration.title = "Station soil moisture regime: band 1 of regimes.tif";
  decoration.subtitle = "Climate: tas.tif and pr.tif, 1 year";
  decoration.coordinates.kind = MapCoordinates::Kind::Geographic;
  decoration.coordinates.transform = {-10.0, 10.0, 0.0, 50.0, 0.0, -10.0};
  decoration.coordinates.crsName = "WGS 84";
  return decoration;
}

TEST(MapPng, FramesTheMapWithTicksAndLabelsUnderATitle) {
  PresentCodes present{};
  present[2] = true;
  struct Case {
    const char* label;
    int width, height;
    MapDecoration decoration;
  };
  MapDecoration cells;
  cells.subtitle = "Climate: t.tif and p.tif, 1 year";
  cells.coordinates.why = "no georeferencing";
  MapDecoration longTitle = TenDegreeCells();
  longTitle.title.append(std::string(300, 'W'));  // cut to fit the picture
  const Case kCases[] = {
      {"geographic", 5, 4, TenDegreeCells()},
      {"cells", 4, 3, cells},
      {"a long title", 5, 4, longTitle},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const MapLayout layout = LayoutMap(c.width, c.height, present, c.decoration);
    EXPECT_EQ(layout.title, c.decoration.title);
    const std::vector<std::uint8_t> codes(
        static_cast<std::size_t>(layout.mapWidth) * static_cast<std::size_t>(layout.mapHeight), 2);
    std::string png, error;
    ASSERT_TRUE(RenderMapPng(layout, codes, png, error)) << error;
    const Picture picture = Decode(png);
    ExpectFrameTicksAndTitle(picture, layout);
    // The map inside the frame is the map.
    EXPECT_EQ(picture.At(layout.mapX, layout.mapY), kMoistureColours[2]);
    EXPECT_EQ(picture.At(layout.mapX + layout.mapWidth - 1, layout.mapY + layout.mapHeight - 1),
              kMoistureColours[2]);
    // No text runs off the right edge.
    EXPECT_EQ(DarkIn(picture, layout.width - 12, 0, layout.width, layout.mapY - 2), 0);
  }
}

TEST(MapPng, SmrGridDrawsTheTitleOfItsInputAndTheFrameOfItsGrid) {
  const testing_support::TempDir dir;
  std::vector<double> t, p;
  for (int m = 0; m < 12; ++m) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 5; ++c) {
        t.push_back(grid_testing::TestTemperature(c, r, 0, m));
        p.push_back(grid_testing::TestPrecipitation(c, r, 0, m));
      }
    }
  }
  grid_testing::RasterSpec raster;
  raster.width = 5;
  raster.height = 4;
  raster.geoTransform = std::array<double, 6>{-10.0, 10.0, 0.0, 50.0, 0.0, -10.0};
  grid_testing::WriteRaster(dir.File("tas.tif"), raster, t);
  grid_testing::WriteRaster(dir.File("pr.tif"), raster, p);
  std::ostringstream out, err;
  ASSERT_EQ(RunGridProgram({"-t", dir.File("tas.tif"), "-p", dir.File("pr.tif"), "-o",
                            dir.File("regimes.tif"), "--png", dir.File("map.png"), "--quiet"},
                           GridEnvironment{out, err, false}),
            0)
      << err.str();
  // The picture expected: this title and frame over the band as the map shows it.
  const std::vector<double> band = grid_testing::ReadBand(dir.File("regimes.tif"), 1);
  PresentCodes present{};
  for (const double code : band) present[static_cast<std::size_t>(code)] = true;
  const MapLayout layout = LayoutMap(5, 4, present, TenDegreeCells());
  std::vector<std::uint8_t> codes(static_cast<std::size_t>(layout.mapWidth) *
                                  static_cast<std::size_t>(layout.mapHeight));
  for (int y = 0; y < layout.mapHeight; ++y) {
    for (int x = 0; x < layout.mapWidth; ++x) {
      // The cell under the pixel, as GDAL's nearest resampling picks it.
      const auto cell = static_cast<std::size_t>(y * 4 / layout.mapHeight) * 5 +
                        static_cast<std::size_t>(x * 5 / layout.mapWidth);
      codes[static_cast<std::size_t>(std::int64_t{y} * layout.mapWidth + x)] =
          static_cast<std::uint8_t>(band[cell]);
    }
  }
  std::string expected, error;
  ASSERT_TRUE(RenderMapPng(layout, codes, expected, error)) << error;
  const Picture picture = Decode(testing_support::ReadFile(dir.File("map.png")));
  ExpectFrameTicksAndTitle(picture, layout);
  EXPECT_EQ(picture.rgb, Decode(expected).rgb) << "the title or the frame differ";

  // The built program draws the same picture and exits cleanly, in a
  // sanitizer build too (with that build's own suppressions, not a test's).
  std::filesystem::create_directory(dir.File("built"));
  const testing_support::ProcessResult built = testing_support::RunProgram(
      testing_support::BuiltProgram("grid/smr-grid"),
      {"-t", "tas.tif", "-p", "pr.tif", "-o", "built/regimes.tif", "--png", "built/map.png"},
      dir.path(), "");
  EXPECT_EQ(built.exitStatus, 0) << built.errors;
  EXPECT_EQ(built.errors.find("Sanitizer"), std::string::npos) << built.errors;
  EXPECT_EQ(Decode(testing_support::ReadFile(dir.File("built/map.png"))).rgb, picture.rgb);
}

}  // namespace
}  // namespace grid
