// smr-grid with each cell's WHC from a soil raster: on the climate grid,
// on a finer one (averaged onto it), scaled, missing, and refused.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "gdal_priv.h"
#include "grid/options.h"
#include "grid/program.h"
#include "grid/test_rasters.h"
#include "smr/codes.h"
#include "tests/smr_process.h"

namespace grid {
namespace {

using grid_testing::RasterSpec;
using grid_testing::ReadBand;
using grid_testing::StationOf;
using grid_testing::TestPrecipitation;
using grid_testing::TestTemperature;
using grid_testing::WriteRaster;
using testing_support::TempDir;

constexpr int kWidth = 5, kHeight = 4;  // the climate grid
constexpr int kCells = kWidth * kHeight;

struct GridRun {
  int status = -1;
  std::string err;
};

GridRun RunWith(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  GridRun run;
  run.status = RunGridProgram(arguments, GridEnvironment{out, err, false});
  run.err = err.str();
  return run;
}

// Geographic cells of 5 x 30 degrees from 10W, 50N: row centres at 35N,
// 5N, 25S and 55S, so that the WHC meets a spread of climates.
RasterSpec ClimateGrid(int bands) {
  RasterSpec raster;
  raster.width = kWidth;
  raster.height = kHeight;
  raster.bands = bands;
  raster.geoTransform = std::array<double, 6>{-10.0, 5.0, 0.0, 50.0, 0.0, -30.0};
  return raster;
}
double Latitude(int cell) { return 50.0 - 30.0 * (cell / kWidth + 0.5); }

float Temperature(int cell, int month) {
  return TestTemperature(cell % kWidth, cell / kWidth, 0, month);
}
float Precipitation(int cell, int month) {
  return TestPrecipitation(cell % kWidth, cell / kWidth, 0, month);
}

// One year of the test climate in t.tif and p.tif.
void WriteClimate(const TempDir& dir) {
  std::vector<double> t, p;
  for (int m = 0; m < 12; ++m) {
    for (int cell = 0; cell < kCells; ++cell) {
      t.push_back(Temperature(cell, m));
      p.push_back(Precipitation(cell, m));
    }
  }
  WriteRaster(dir.File("t.tif"), ClimateGrid(12), t);
  WriteRaster(dir.File("p.tif"), ClimateGrid(12), p);
}

std::vector<std::string> Arguments(const TempDir& dir, std::vector<std::string> more) {
  std::vector<std::string> arguments = {"-t", dir.File("t.tif"),   "-p",     dir.File("p.tif"),
                                        "-o", dir.File("out.tif"), "--quiet"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// The three class bands of cell `cell` as the station model gives them
// with `whc` mm; all 0 for NaN (a missing cell).
std::array<double, 3> Expected(int cell, float whc) {
  if (std::isnan(whc)) return {0.0, 0.0, 0.0};
  std::vector<float> t, p;
  for (int m = 0; m < 12; ++m) {
    t.push_back(Temperature(cell, m));
    p.push_back(Precipitation(cell, m));
  }
  smr::ModelConstants constants;
  constants.wtc = whc;
  const smr::StationResult station =
      smr::SimulateStation(StationOf(Latitude(cell), t, p), constants);
  return {static_cast<double>(smr::MoistureCode(station.stationRegime)),
          static_cast<double>(smr::TemperatureRegimeCode(*station.summary.temperatureRegime)),
          static_cast<double>(smr::MoistureCode(station.years[0].moistureRegime))};
}

// Every cell of OUT is the station model's with the WHC `whc(cell)` gives;
// how many simulated cells differ from a WHC of 200 mm, so that a run that
// ignored the raster would be seen.
int ExpectCellsWith(const std::string& out, const std::function<float(int)>& whc) {
  const std::array<std::vector<double>, 3> bands = {ReadBand(out, 1), ReadBand(out, 2),
                                                    ReadBand(out, 3)};
  int differing = 0;
  for (int cell = 0; cell < kCells; ++cell) {
    const std::array<double, 3> expected = Expected(cell, whc(cell));
    for (std::size_t b = 0; b < 3; ++b) {
      EXPECT_EQ(bands[b][static_cast<std::size_t>(cell)], expected[b])
          << "cell " << cell << ", band " << b + 1 << ", WHC " << whc(cell);
    }
    if (!std::isnan(whc(cell))) differing += expected != Expected(cell, 200.0f) ? 1 : 0;
  }
  return differing;
}

std::string Metadata(const std::string& path, const char* item) {
  const std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER));
  if (!dataset) return "(cannot open " + path + ")";
  const char* value = dataset->GetMetadataItem(item);
  return value != nullptr ? value : "(none)";
}

// The WHC wanted for each cell, 10 to 67 mm (where this climate's regimes
// change), but no-data at cell 3, a raw 0 at cell 7 and a raw -1 at cell 11.
constexpr double kNoData = -9999.0;
double WantedMm(int cell) { return 10.0 + 3.0 * cell; }
double Stored(int cell, const std::function<double(double)>& fromMm) {
  if (cell == 3) return kNoData;
  if (cell == 7) return 0.0;
  if (cell == 11) return -1.0;
  return fromMm(WantedMm(cell));
}

TEST(GridWhcRaster, OnTheClimateGridEachCellIsRunWithItsOwn) {
  struct Case {
    std::string name;
    std::string units;
    std::optional<double> bandScale;
    std::vector<std::string> options;
    std::function<double(double)> toMm, fromMm;  // a value of the raster and its mm
    int missing;                                 // no-data, and values not above 0 mm
  };
  const auto same = [](double v) { return v; };
  const std::vector<Case> cases = {
      {"mm as given", "", std::nullopt, {}, same, same, 3},
      {"cm scaled",
       "",
       std::nullopt,
       {"--whc-scale", "10", "--whc-offset=5"},
       [](double v) { return v * 10.0 + 5.0; },
       [](double mm) { return (mm - 5.0) / 10.0; },
       2},  // a raw 0 is 5 mm
      {"band units cm",
       "cm",
       std::nullopt,
       {},
       [](double v) { return v * 10.0; },
       [](double mm) { return mm / 10.0; },
       3},
      {"band scale then ours",
       "mm",
       0.5,
       {"--whc-scale", "4"},
       [](double v) { return v * 2.0; },
       [](double mm) { return mm / 2.0; },
       3},
      {"fraction of a 1 m profile",
       "",
       std::nullopt,
       {"--whc-scale", "1000"},
       [](double v) { return v * 1000.0; },
       [](double mm) { return mm / 1000.0; },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    WriteClimate(dir);
    RasterSpec spec = ClimateGrid(1);
    spec.noData = kNoData;
    spec.units = c.units;
    spec.scale = c.bandScale;
    spec.float64 = true;
    std::vector<double> stored;
    for (int cell = 0; cell < kCells; ++cell) stored.push_back(Stored(cell, c.fromMm));
    WriteRaster(dir.File("whc.tif"), spec, stored);
    std::vector<std::string> options = {"--whc", dir.File("whc.tif")};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const GridRun run = RunWith(Arguments(dir, options));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto whc = [&](int cell) {
      const double value = stored[static_cast<std::size_t>(cell)];
      const double mm = c.toMm(value);
      return value == kNoData || mm <= 0.0 ? std::nanf("") : static_cast<float>(mm);
    };
    EXPECT_GE(ExpectCellsWith(dir.File("out.tif"), whc), 3);
    int missing = 0;
    for (int cell = 0; cell < kCells; ++cell) missing += std::isnan(whc(cell)) ? 1 : 0;
    EXPECT_EQ(missing, c.missing);
    EXPECT_EQ(run.err, "smr-grid: " + std::to_string(missing) +
                           " cells left missing: no WHC above 0 in " + dir.File("whc.tif") +
                           " (no-data or a value not above 0; first at column 4, row 1)\n");
    EXPECT_EQ(Metadata(dir.File("out.tif"), "whc"), dir.File("whc.tif"));
    EXPECT_EQ(Metadata(dir.File("out.tif"), "whc_grid"), "the climate grid, read cell by cell");
  }
}

}  // namespace
}  // namespace grid
