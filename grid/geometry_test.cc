/*
 * Checks cell latitudes and areas against values found apart from the code under test: round
 * degrees, a spherical projection inverted by hand, a known false origin and areas bounded by
 * parallels. Small grids are built from a geotransform and a coordinate system text, then read
 * back through a geometry object. Refusals of grids that cannot be placed are checked by their
 * message.
 */
#include "grid/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cpl_conv.h"
#include "grid/test_rasters.h"
#include "ogr_spatialref.h"

namespace grid {
namespace {

std::string Wkt(const char* definition) {
  grid_testing::RegisterGdal();
  OGRSpatialReference crs;
  EXPECT_EQ(crs.SetFromUserInput(definition), OGRERR_NONE) << definition;
  char* wkt = nullptr;
  crs.exportToWkt(&wkt);
  // Copied before the release, since exportToWkt hands over a buffer that the caller frees with
  // CPLFree.
  std::string text = wkt;
  CPLFree(wkt);
  return text;
}

Grid MakeGrid(int width, int height, std::array<double, 6> transform, const char* crs) {
  Grid grid;
  grid.width = width;
  grid.height = height;
  grid.geoTransform = transform;
  grid.crsWkt = Wkt(crs);
  return grid;
}

constexpr double kDegree = M_PI / 180.0;
// Must equal the +R of the projected test grid, or the two computations would be about different
// spheres.
constexpr double kSphere = 6371000.0;

// The inverse of the spherical Lambert azimuthal equal-area projection
// centred on (lat0, lon0), written out here apart from PROJ.
double LaeaLatitude(double x, double y, double lat0) {
  const double rho = std::hypot(x, y);
  // At the centre itself the formula below would divide zero by zero; the 7 x 9 grid reaches this
  // in column 3, row 4.
  if (rho == 0.0) return lat0;
  const double c = 2.0 * std::asin(rho / (2.0 * kSphere));
  const double phi0 = lat0 * kDegree;
  return std::asin(std::cos(c) * std::sin(phi0) + y * std::sin(c) * std::cos(phi0) / rho) / kDegree;
}

TEST(GridGeometry, GeographicCellsLieAtTheirCentres) {
  const Grid grid = MakeGrid(4, 3, {-10.0, 5.0, 0.0, 50.0, 0.0, -5.0}, "EPSG:4326");
  ASSERT_FALSE(CheckGeoreferencing(grid, "g", std::nullopt));
  const GridGeometry geometry(grid, std::nullopt);
  std::vector<double> latitudes;
  // Starts at column 1 of 4, so the window offset is used. Latitude depends on the row alone here:
  // row 0 is centred at 50 - 2.5 = 47.5, and each value appears twice.
  geometry.Latitudes(1, 0, 2, 3, latitudes);
  const std::vector<double> expected = {47.5, 47.5, 42.5, 42.5, 37.5, 37.5};
  ASSERT_EQ(latitudes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(latitudes[i], expected[i], 1e-12);
}

TEST(GridGeometry, ProjectedCellsComeBackToTheirLatitudes) {
  // 1000 km cells around a centre at 30N, on a sphere, both hemispheres covered.
  const double lat0 = 30.0;
  const double size = 1000000.0;
  const Grid grid = MakeGrid(7, 9, {-3.5 * size, size, 0.0, 4.5 * size, 0.0, -size},
                             "+proj=laea +lat_0=30 +lon_0=20 +R=6371000 +units=m +no_defs");
  ASSERT_FALSE(CheckGeoreferencing(grid, "g", std::nullopt));
  const GridGeometry geometry(grid, std::nullopt);
  std::vector<double> latitudes;
  geometry.Latitudes(0, 0, 7, 9, latitudes);
  bool south = false;
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 7; ++c) {
      const double x = (-3.0 + c) * size;
      const double y = (4.0 - r) * size;
      const double expected = LaeaLatitude(x, y, lat0);
      south = south || expected < 0.0;
      EXPECT_NEAR(latitudes[static_cast<std::size_t>(r * 7 + c)], expected, 1e-9) << c << " " << r;
    }
  }
  // The rows reach 4000 km south of 30N, which crosses the equator; a changed grid that no longer
  // did so would fail here.
  EXPECT_TRUE(south);
}

TEST(GridGeometry, TheFalseOriginOfLaeaEuropeIsAt52North) {
  // One 1 km cell whose corner is half a cell off the false origin, so its centre falls on
  // (4321000, 3210000).
  const Grid grid = MakeGrid(
      1, 1, {4321000.0 - 500.0, 1000.0, 0.0, 3210000.0 + 500.0, 0.0, -1000.0}, "EPSG:3035");
  const GridGeometry geometry(grid, std::nullopt);
  std::vector<double> latitudes;
  geometry.Latitudes(0, 0, 1, 1, latitudes);
  EXPECT_NEAR(latitudes[0], 52.0, 1e-9);
}

TEST(GridGeometry, WithoutGeoreferencingOnlyAGivenLatitudeServes) {
  Grid bare;
  bare.width = 2;
  bare.height = 2;
  std::optional<cli::Failure> failure = CheckGeoreferencing(bare, "bare.tif", std::nullopt);
  ASSERT_TRUE(failure);
  EXPECT_EQ(cli::ExitStatus(failure->kind), 2);
  EXPECT_NE(failure->message.find("bare.tif has no georeferencing: give every cell's latitude "
                                  "with --latitude"),
            std::string::npos);
  Grid noCrs = bare;
  noCrs.geoTransform = std::array<double, 6>{0, 1, 0, 0, 0, -1};
  failure = CheckGeoreferencing(noCrs, "x.tif", std::nullopt);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->message.find("has a geotransform but no coordinate system"),
            std::string::npos);
  // This grid could be placed by its geotransform and coordinate system, and a latitude is given
  // as well, yet the flag alone must refuse it.
  Grid curvilinear = MakeGrid(2, 2, {0, 1, 0, 0, 0, -1}, "EPSG:4326");
  curvilinear.curvilinear = true;
  failure = CheckGeoreferencing(curvilinear, "c.nc", -12.0);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->message.find("curvilinear"), std::string::npos);

  ASSERT_FALSE(CheckGeoreferencing(bare, "bare.tif", -12.0));
  const GridGeometry geometry(bare, -12.0);
  std::vector<double> values;
  geometry.Latitudes(0, 0, 2, 2, values);
  EXPECT_EQ(values, std::vector<double>(4, -12.0));
  // A fixed latitude says nothing of a cell's size, so the areas stay NaN.
  geometry.Areas(0, 0, 2, 2, values);
  for (const double area : values) EXPECT_TRUE(std::isnan(area));
}

using grid_testing::QuadrangleArea;

TEST(GridGeometry, CellAreasAreGeodesicOnWgs84) {
  const Grid grid = MakeGrid(2, 3, {10.0, 1.0, 0.0, 1.0, 0.0, -30.0}, "EPSG:4326");
  const GridGeometry geometry(grid, std::nullopt);
  std::vector<double> areas;
  geometry.Areas(0, 0, 2, 3, areas);
  // Rows 1N to 29S, 29S to 59S, 59S to 89S; the geodesic edges bow off
  // the parallels by a little.
  const double kRelative = 2e-3;
  const double lats[4] = {1.0, -29.0, -59.0, -89.0};
  for (int r = 0; r < 3; ++r) {
    // The list runs north to south, so the southern bound of row r is lats[r + 1].
    const double expected = QuadrangleArea(lats[r + 1], lats[r], 1.0);
    for (int c = 0; c < 2; ++c) {
      EXPECT_NEAR(areas[static_cast<std::size_t>(r * 2 + c)], expected, expected * kRelative) << r;
    }
  }
  // A one-degree cell at the equator: both geodesic edges bow away from
  // it, so the cell is a little larger than the quadrangle.
  const Grid equator = MakeGrid(1, 1, {0.0, 1.0, 0.0, 0.5, 0.0, -1.0}, "EPSG:4326");
  GridGeometry(equator, std::nullopt).Areas(0, 0, 1, 1, areas);
  const double quadrangle = QuadrangleArea(-0.5, 0.5, 1.0);
  // The sign of the difference is tested apart from its size, since a tolerance alone would also
  // accept a cell smaller than the quadrangle.
  EXPECT_GT(areas[0], quadrangle);
  EXPECT_NEAR(areas[0], quadrangle, quadrangle * 3e-5);
}

TEST(GridGeometry, CellsCoveringTheGlobeAddUpToItsArea) {
  const Grid grid = MakeGrid(36, 18, {-180.0, 10.0, 0.0, 90.0, 0.0, -10.0}, "EPSG:4326");
  const GridGeometry geometry(grid, std::nullopt);
  std::vector<double> areas;
  geometry.Areas(0, 0, 36, 18, areas);
  double total = 0.0;
  // Neighbours share their geodesic edges, so what one cell gains by a bowed edge the next one
  // loses, and the sum is the whole ellipsoid. In the top and bottom rows two corners of a cell
  // meet at a pole.
  for (const double area : areas) total += area;
  EXPECT_NEAR(total, 510065621.724, 1.0);  // WGS 84's surface, km2
}

}  // namespace
}  // namespace grid
