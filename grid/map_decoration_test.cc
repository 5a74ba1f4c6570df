/*
 * Checks the frame, the coordinates read from a grid, and the title texts against fixed expected
 * values. Each test runs a table of cases through the public functions, so the step, rounding and
 * label helpers are tested only through their results. Frame cases build MapCoordinates by hand
 * and need no coordinate system library; the coordinates test makes real WKT with OGR.
 */
#include "grid/map_decoration.h"

#include <gtest/gtest.h>

#include "grid/test_rasters.h"
#include "ogr_spatialref.h"

namespace grid {
namespace {

// Labels and Places split the ticks into two plain lists, so a failure shows whether the text or
// the position is wrong.
std::vector<std::string> Labels(const std::vector<Tick>& ticks) {
  std::vector<std::string> labels;
  labels.reserve(ticks.size());
  for (const Tick& t : ticks) labels.push_back(t.label);
  return labels;
}
std::vector<int> Places(const std::vector<Tick>& ticks) {
  std::vector<int> at;
  at.reserve(ticks.size());
  for (const Tick& t : ticks) at.push_back(t.at);
  return at;
}

// Sets the kind and name directly, bypassing CoordinatesOf, so these cases depend on FrameOf
// alone.
MapCoordinates Geographic(std::array<double, 6> transform) {
  MapCoordinates c;
  c.kind = MapCoordinates::Kind::Geographic;
  c.transform = transform;
  c.crsName = "WGS 84";
  return c;
}

TEST(MapFrame, TicksAtRoundCoordinatesAtTheirPlaces) {
  MapCoordinates laea;
  laea.kind = MapCoordinates::Kind::Projected;
  // One unit is a metre and y falls by 1000 a row, so 200 rows run from 3000000 down to 2800000.
  laea.transform = {4000000.0, 1000.0, 0.0, 3000000.0, 0.0, -1000.0};
  laea.crsName = "ETRS89-extended / LAEA Europe";
  laea.unitName = "metre";
  MapCoordinates cells;
  // The kind stays at its default, Cells, and the transform is not used.
  cells.why = "no georeferencing";
  struct Case {
    const char* label;
    MapCoordinates coordinates;
    int gridWidth, gridHeight, mapWidth, mapHeight;
    std::vector<std::string> x, y;
    std::vector<int> xAt, yAt;
    const char* caption;
  };
  // The globe case needs 360 * 80 / 640 = 45 degrees a step in x; 225 folds to 135 west, and 360
  // becomes 0 again at pixel 640. Its y axis needs 22.5 and takes 30. In the hundredths case the x
  // edges, -0.05 and 0.05, are not multiples of the step 0.02, so the first tick is -0.04 at pixel
  // 64 and none stands on an edge. The projected y axis needs 18735 and takes 20000, which is 42.7
  // pixels, hence gaps of 42 and 43.
  const Case kCases[] = {
      {"10-degree cells from 10W, 50N: 10 degrees are 120 px, 5 degrees 60 px",
       Geographic({-10.0, 10.0, 0.0, 50.0, 0.0, -10.0}),
       5,
       4,
       600,
       480,
       {"10\u00b0W", "0\u00b0", "10\u00b0E", "20\u00b0E", "30\u00b0E", "40\u00b0E"},
       {"50\u00b0N", "45\u00b0N", "40\u00b0N", "35\u00b0N", "30\u00b0N", "25\u00b0N", "20\u00b0N",
        "15\u00b0N", "10\u00b0N"},
       {0, 120, 240, 360, 480, 600},
       {0, 60, 120, 180, 240, 300, 360, 420, 480},
       "longitude and latitude, WGS 84"},
      {"a whole globe from 0 to 360 degrees east, south up: a graticule's steps",
       Geographic({0.0, 1.0, 0.0, -90.0, 0.0, 1.0}),
       360,
       180,
       640,
       320,
       {"0\u00b0", "45\u00b0E", "90\u00b0E", "135\u00b0E", "180\u00b0", "135\u00b0W", "90\u00b0W",
        "45\u00b0W", "0\u00b0"},
       {"90\u00b0S", "60\u00b0S", "30\u00b0S", "0\u00b0", "30\u00b0N", "60\u00b0N", "90\u00b0N"},
       {0, 80, 160, 240, 320, 400, 480, 560, 640},
       {0, 53, 107, 160, 213, 267, 320},
       "longitude and latitude, WGS 84"},
      {"hundredths of a degree",
       Geographic({-0.05, 0.01, 0.0, 0.02, 0.0, -0.01}),
       10,
       4,
       640,
       256,
       {"0.04\u00b0W", "0.02\u00b0W", "0\u00b0", "0.02\u00b0E", "0.04\u00b0E"},
       {"0.02\u00b0N", "0.01\u00b0N", "0\u00b0", "0.01\u00b0S", "0.02\u00b0S"},
       {64, 192, 320, 448, 576},
       {0, 64, 128, 192, 256},
       "longitude and latitude, WGS 84"},
      {"a projected grid of 1 km cells",
       laea,
       300,
       200,
       640,
       427,
       {"4000000", "4050000", "4100000", "4150000", "4200000", "4250000", "4300000"},
       {"3000000", "2980000", "2960000", "2940000", "2920000", "2900000", "2880000", "2860000",
        "2840000", "2820000", "2800000"},
       {0, 107, 213, 320, 427, 533, 640},
       {0, 43, 85, 128, 171, 214, 256, 299, 342, 384, 427},
       "x and y in metres, ETRS89-extended / LAEA Europe"},
      {"no georeferencing: whole cells",
       cells,
       4,
       3,
       640,
       480,
       {"0", "1", "2", "3", "4"},
       {"0", "1", "2", "3"},
       {0, 160, 320, 480, 640},
       {0, 160, 320, 480},
       "columns and rows (no georeferencing)"},
  };
  for (const Case& c : kCases) {
    const MapFrame frame =
        FrameOf(c.coordinates, c.gridWidth, c.gridHeight, c.mapWidth, c.mapHeight);
    EXPECT_EQ(Labels(frame.x), c.x) << c.label;
    EXPECT_EQ(Labels(frame.y), c.y) << c.label;
    EXPECT_EQ(Places(frame.x), c.xAt) << c.label;
    EXPECT_EQ(Places(frame.y), c.yAt) << c.label;
    EXPECT_EQ(frame.caption, c.caption) << c.label;
    for (const std::vector<Tick>* ticks : {&frame.x, &frame.y}) {
      const int least = ticks == &frame.x ? kMinTickSpacingX : kMinTickSpacingY;
      // Starts at 1 to compare neighbours. The minimum is a whole number, so rounding places to
      // pixels cannot bring ticks that are far enough apart below it. A wrong order would fail
      // too, as the difference would be negative.
      for (std::size_t i = 1; i < ticks->size(); ++i) {
        EXPECT_GE((*ticks)[i].at - (*ticks)[i - 1].at, least) << c.label;
      }
    }
  }
}

// Covers a geographic system, a projected one, no geotransform, and a rotated grid. The rotated
// case has a valid WKT yet expects an empty name, because rotation is checked before the system is
// read.
TEST(MapFrame, CoordinatesComeFromTheGrid) {
  OGRSpatialReference laea, wgs84;
  laea.importFromEPSG(3035);
  wgs84.importFromEPSG(4326);
  // OGR allocates these strings; the test owns them and frees them with CPLFree after the last
  // case.
  char* laeaWkt = nullptr;
  char* wgs84Wkt = nullptr;
  laea.exportToWkt(&laeaWkt);
  wgs84.exportToWkt(&wgs84Wkt);
  const std::array<double, 6> north = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
  // Differs from the grid above only in its third and fifth terms, the two that CoordinatesOf
  // tests for rotation.
  const std::array<double, 6> rotated = {0.0, 1.0, 0.1, 0.0, 0.1, -1.0};
  struct Case {
    Grid grid;
    MapCoordinates::Kind kind;
    const char* name;
    const char* unit;
    const char* why;
  };
  const Case kCases[] = {
      {{4, 3, north, wgs84Wkt, false}, MapCoordinates::Kind::Geographic, "WGS 84", "", ""},
      {{4, 3, north, laeaWkt, false},
       MapCoordinates::Kind::Projected,
       "ETRS89-extended / LAEA Europe",
       "metre",
       ""},
      {{4, 3, std::nullopt, "", false}, MapCoordinates::Kind::Cells, "", "", "no georeferencing"},
      {{4, 3, rotated, wgs84Wkt, false}, MapCoordinates::Kind::Cells, "", "", "a rotated grid"},
  };
  for (const Case& c : kCases) {
    const MapCoordinates coordinates = CoordinatesOf(c.grid);
    // The two Cells cases have no name, so the reason is printed as well to tell them apart.
    EXPECT_EQ(coordinates.kind, c.kind) << c.name << c.why;
    EXPECT_EQ(coordinates.crsName, c.name);
    EXPECT_EQ(coordinates.unitName, c.unit);
    EXPECT_EQ(coordinates.why, c.why);
  }
  CPLFree(laeaWkt);
  CPLFree(wgs84Wkt);
}

// Checks that folders are dropped, also inside a quoted NETCDF name, where the variable after the
// closing quote must remain.
TEST(MapTitle, NamesTheBandAndTheInput) {
  EXPECT_EQ(MapTitle("maps/regimes.tif"), "Station soil moisture regime: band 1 of regimes.tif");
  EXPECT_EQ(MapTitle("regimes.nc"),
            "Station soil moisture regime: station_moisture_regime of regimes.nc");
  struct Case {
    std::vector<std::string> t, p;
    std::size_t years;
    std::optional<int> firstYear;
    const char* subtitle;
  };
  std::vector<std::string> twelve;
  // Makes in/tas_1.tif to in/tas_12.tif; only the first name and the count should reach the
  // subtitle.
  for (int m = 1; m <= 12; ++m) twelve.push_back("in/tas_" + std::to_string(m) + ".tif");
  // Between them the cases cover "year" and "years", and a first year given or left out.
  const Case kCases[] = {
      {{"data/tas.tif"}, {"/data/pr.tif"}, 1, std::nullopt, "Climate: tas.tif and pr.tif, 1 year"},
      {{"NETCDF:\"/data/cru.nc\":tmp"},
       {"NETCDF:\"/data/cru.nc\":pre"},
       30,
       1981,
       "Climate: cru.nc:tmp and cru.nc:pre, 30 years from 1981"},
      {twelve,
       {"pr.tif"},
       1,
       std::nullopt,
       "Climate: tas_1.tif \u2026 (12 files) and pr.tif, 1 year"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(MapSubtitle(c.t, c.p, c.years, c.firstYear), c.subtitle);
  }
}

}  // namespace
}  // namespace grid
