// smr-grid with each cell's WHC from a soil raster: on the climate grid,
// on a finer one (averaged onto it), scaled, missing, and refused.
#include "grid/whc_input.h"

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
#include "grid/raster_input.h"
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
double Latitude(int cell) {
  const int row = cell / kWidth;
  return 50.0 - 30.0 * (row + 0.5);
}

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
       {"--whc-scale", "10", "--whc-offset=10"},
       [](double v) { return v * 10.0 + 10.0; },
       [](double mm) { return (mm - 10.0) / 10.0; },
       2},  // a raw 0 is 10 mm, -1 is 0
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
    RasterSpec soil = ClimateGrid(1);
    soil.noData = kNoData;
    soil.units = c.units;
    soil.scale = c.bandScale;
    soil.float64 = true;
    std::vector<double> stored;
    stored.reserve(kCells);
    for (int cell = 0; cell < kCells; ++cell) stored.push_back(Stored(cell, c.fromMm));
    WriteRaster(dir.File("whc.tif"), soil, stored);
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

// A WHC raster of half the climate cells' size, in Int16 with no-data -1:
// each climate cell is the average of its four, as GDAL's warper takes it
// (no-data left out, a 0 counted), missing when none has a value or the
// average is not above 0.
std::array<double, 4> Quarters(int cell) {
  switch (cell) {
    case 3:
      return {-1, -1, -1, -1};
    case 8:
      return {30, -1, 31, 33};
    case 12:
      return {0, 0, 20, 24};
    case 16:
      return {-1, -5, -5, -5};
    default: {
      const double mm = WantedMm(cell);
      return {mm - 3, mm + 1, mm + 2, mm + 1};
    }
  }
}
float AverageOfQuarters(int cell) {
  double sum = 0.0;
  int n = 0;
  for (const double v : Quarters(cell)) {
    if (v == -1) continue;
    sum += v;
    ++n;
  }
  return n == 0 || sum <= 0.0 ? std::nanf("") : static_cast<float>(sum / n);
}
void WriteFineWhc(const std::string& path) {
  RasterSpec soil;
  soil.width = 2 * kWidth;
  soil.height = 2 * kHeight;
  soil.bands = 1;
  soil.geoTransform = std::array<double, 6>{-10.0, 2.5, 0.0, 50.0, 0.0, -15.0};
  soil.int16 = true;
  soil.noData = -1.0;
  std::vector<double> fine(static_cast<std::size_t>(soil.width * soil.height));
  for (int cell = 0; cell < kCells; ++cell) {
    const std::array<double, 4> q = Quarters(cell);
    for (int k = 0; k < 4; ++k) {
      const int row = 2 * (cell / kWidth) + k / 2, column = 2 * (cell % kWidth) + k % 2;
      fine[static_cast<std::size_t>(row) * static_cast<std::size_t>(soil.width) +
           static_cast<std::size_t>(column)] = q[static_cast<std::size_t>(k)];
    }
  }
  WriteRaster(path, soil, fine);
}

// The warped values themselves, window by window.
TEST(WhcReader, AveragesAFinerGridOntoTheClimateCells) {
  const TempDir dir;
  WriteClimate(dir);
  WriteFineWhc(dir.File("fine.tif"));
  VariableLayout climate;
  ASSERT_FALSE(DescribeVariable(Variable::Temperature, {dir.File("t.tif")}, Scaling{}, climate));
  WhcLayout layout;
  ASSERT_FALSE(DescribeWhc(dir.File("fine.tif"), Scaling{}, climate.grid, "t.tif", layout));
  EXPECT_TRUE(layout.warped);
  const auto expect = [](const std::vector<float>& values, int firstCell) {
    for (std::size_t k = 0; k < values.size(); ++k) {
      const int cell = firstCell + static_cast<int>(k);
      const float expected = AverageOfQuarters(cell);
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(values[k])) << cell;
      } else {
        EXPECT_FLOAT_EQ(values[k], expected) << cell;
      }
    }
  };
  // Row by row, and the whole grid at once in parts: one of 4 soil cells
  // (a climate cell), of 40 (two rows), or the whole window.
  WhcReader reader(layout);
  for (int row = 0; row < kHeight; ++row) {
    std::vector<float> values;
    ASSERT_FALSE(reader.Read(0, row, kWidth, 1, values));
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kWidth));
    expect(values, row * kWidth);
  }
  for (const std::size_t part : {std::size_t{4}, std::size_t{40}, std::size_t{1} << 22}) {
    SCOPED_TRACE(part);
    WhcReader parts(layout, part);
    std::vector<float> values;
    ASSERT_FALSE(parts.Read(0, 0, kWidth, kHeight, values));
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kCells));
    expect(values, 0);
  }
}

// A Float32 raster's no-data value that single precision cannot hold is
// no-data still, on the climate grid and warped (where it is left out of
// the average).
TEST(WhcReader, MatchesAFloat32NoDataInSinglePrecision) {
  const TempDir dir;
  WriteClimate(dir);
  VariableLayout climate;
  ASSERT_FALSE(DescribeVariable(Variable::Temperature, {dir.File("t.tif")}, Scaling{}, climate));
  for (const int factor : {1, 2}) {
    SCOPED_TRACE(factor);
    RasterSpec soil = ClimateGrid(1);
    soil.width *= factor;
    soil.height *= factor;
    (*soil.geoTransform)[1] /= factor;
    (*soil.geoTransform)[5] /= factor;
    soil.noData = 9999.9;
    std::vector<double> values(static_cast<std::size_t>(soil.width * soil.height), 50.0);
    values[0] = 9999.9;  // in the first climate cell
    if (factor == 2)
      values[1] = values[static_cast<std::size_t>(soil.width)] =
          values[static_cast<std::size_t>(soil.width) + 1] = 9999.9;
    WriteRaster(dir.File("f32.tif"), soil, values);
    WhcLayout layout;
    ASSERT_FALSE(DescribeWhc(dir.File("f32.tif"), Scaling{}, climate.grid, "t.tif", layout));
    EXPECT_EQ(layout.warped, factor == 2);
    WhcReader reader(layout);
    std::vector<float> read;
    ASSERT_FALSE(reader.Read(0, 0, kWidth, kHeight, read));
    std::vector<float> expected(kCells, 50.0f);
    ASSERT_EQ(read.size(), expected.size());
    EXPECT_TRUE(std::isnan(read[0]));
    read[0] = 50.0f;
    EXPECT_EQ(read, expected);
  }
}

// A WHC raster in another coordinate system is warped through it: a
// Mercator raster of one value over the whole climate grid gives that value
// to every cell.
TEST(WhcReader, WarpsFromAnotherCoordinateSystem) {
  const TempDir dir;
  WriteClimate(dir);
  RasterSpec soil;
  soil.width = 40;
  soil.height = 40;
  soil.bands = 1;
  soil.crs = "EPSG:3857";  // x -2000 to 2000 km (18W to 18E), y 8000 to -12000 km (58N to 72S)
  soil.geoTransform = std::array<double, 6>{-2.0e6, 1.0e5, 0.0, 8.0e6, 0.0, -5.0e5};
  WriteRaster(dir.File("mercator.tif"), soil, std::vector<double>(std::size_t{40} * 40, 77.0));
  VariableLayout climate;
  ASSERT_FALSE(DescribeVariable(Variable::Temperature, {dir.File("t.tif")}, Scaling{}, climate));
  WhcLayout layout;
  ASSERT_FALSE(DescribeWhc(dir.File("mercator.tif"), Scaling{}, climate.grid, "t.tif", layout));
  EXPECT_TRUE(layout.warped);
  WhcReader reader(layout);
  std::vector<float> values;
  ASSERT_FALSE(reader.Read(0, 0, kWidth, kHeight, values));
  EXPECT_EQ(values, std::vector<float>(kCells, 77.0f));
}

TEST(GridWhcRaster, OnAFinerGridItIsAveragedOntoTheClimateCells) {
  const TempDir dir;
  WriteClimate(dir);
  WriteFineWhc(dir.File("fine.tif"));
  const auto whc = AverageOfQuarters;
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(threads);
    const GridRun run =
        RunWith(Arguments(dir, {"--whc", dir.File("fine.tif"), "--threads", threads}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GE(ExpectCellsWith(dir.File("out.tif"), whc), 3);
    EXPECT_EQ(run.err, "smr-grid: " + dir.File("fine.tif") +
                           " is not on the climate grid: its WHC is averaged onto it\n"
                           "smr-grid: 2 cells left missing: no WHC above 0 in " +
                           dir.File("fine.tif") +
                           " (no-data or a value not above 0; first at column 4, row 1)\n");
    EXPECT_EQ(Metadata(dir.File("out.tif"), "whc"), dir.File("fine.tif"));
    EXPECT_EQ(Metadata(dir.File("out.tif"), "whc_grid"), "warped onto the climate grid (average)");
  }
  // A NetCDF OUT records it in global attributes.
  const GridRun netcdf = RunWith({"-t", dir.File("t.tif"), "-p", dir.File("p.tif"), "-o",
                                  dir.File("out.nc"), "--quiet", "--whc", dir.File("fine.tif")});
  ASSERT_EQ(netcdf.status, 0) << netcdf.err;
  EXPECT_EQ(Metadata(dir.File("out.nc"), "NC_GLOBAL#whc"), dir.File("fine.tif"));
  EXPECT_EQ(Metadata(dir.File("out.nc"), "NC_GLOBAL#whc_grid"),
            "warped onto the climate grid (average)");
  // The same WHC given on the climate grid gives the same classes.
  std::vector<double> averaged;
  averaged.reserve(kCells);
  for (int cell = 0; cell < kCells; ++cell) {
    averaged.push_back(std::isnan(whc(cell)) ? -1.0 : static_cast<double>(whc(cell)));
  }
  RasterSpec coarse = ClimateGrid(1);
  coarse.float64 = true;
  coarse.noData = -1.0;
  WriteRaster(dir.File("coarse.tif"), coarse, averaged);
  const std::vector<double> warpedBand = ReadBand(dir.File("out.tif"), 1);
  const GridRun run = RunWith(Arguments(dir, {"--whc", dir.File("coarse.tif")}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBand(dir.File("out.tif"), 1), warpedBand);
}

// A value that reads as a number is the WHC in mm; anything else names a
// raster, "./150" the file 150.
TEST(GridWhcOption, ANumberIsANumberAndAnythingElseAFile) {
  struct Case {
    std::string value;
    float wtc;  // constants.wtc when a number
    std::string path;
  };
  const Case cases[] = {{"150", 150.0f, ""},
                        {" 1e2", 100.0f, ""},
                        {"./150", 200.0f, "./150"},
                        {"150,5", 200.0f, "150,5"},
                        {"soil.tif", 200.0f, "soil.tif"}};
  for (const Case& c : cases) {
    const ParsedOptions parsed =
        ParseOptions({"-t", "t.tif", "-p", "p.tif", "-o", "o.tif", "--whc", c.value});
    ASSERT_TRUE(parsed.ok) << c.value << ": " << parsed.error;
    EXPECT_EQ(parsed.options.constants.wtc, c.wtc) << c.value;
    EXPECT_EQ(parsed.options.whcPath, c.path) << c.value;
  }
  // The later --whc wins, a number over a file too.
  const ParsedOptions later =
      ParseOptions({"-t", "t.tif", "-p", "p.tif", "-o", "o.tif", "--whc", "a.tif", "--whc", "90"});
  ASSERT_TRUE(later.ok) << later.error;
  EXPECT_EQ(later.options.whcPath, "");
  EXPECT_EQ(later.options.constants.wtc, 90.0f);
}

// Run in the folder of the rasters, "--whc ./150" reads the file 150 (a
// WHC of 30 mm) and "--whc 150" takes 150 mm; the metadata says which.
TEST(GridWhcRaster, DotSlashNamesTheFileANumberIsTheWhc) {
  const TempDir dir;
  WriteClimate(dir);
  RasterSpec soil = ClimateGrid(1);
  WriteRaster(dir.File("150"), soil, std::vector<double>(kCells, 30.0));
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const GridRun file = RunWith(Arguments(dir, {"--whc", "./150"}));
  const std::vector<double> fromFile = ReadBand(dir.File("out.tif"), 1);
  const std::string fileRecord = Metadata(dir.File("out.tif"), "whc");
  const GridRun number = RunWith(Arguments(dir, {"--whc", "150"}));
  std::filesystem::current_path(before);
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(fileRecord, "./150");
  ASSERT_EQ(number.status, 0) << number.err;
  EXPECT_EQ(Metadata(dir.File("out.tif"), "whc"), "150 mm");
  EXPECT_EQ(Metadata(dir.File("out.tif"), "whc_grid"), "(none)");
  EXPECT_GE(ExpectCellsWith(dir.File("out.tif"), [](int) { return 150.0f; }), 1);
  for (int cell = 0; cell < kCells; ++cell) {
    EXPECT_EQ(fromFile[static_cast<std::size_t>(cell)], Expected(cell, 30.0f)[0]) << cell;
  }
  EXPECT_NE(fromFile, ReadBand(dir.File("out.tif"), 1));
}

// Each refusal names the WHC file or option and what is wrong, with its
// exit status, and writes no output.
TEST(GridWhcRaster, BadRastersAndOptionsAreRefused) {
  const TempDir dir;
  WriteClimate(dir);
  dir.Write("notes.txt", "not a raster\n");
  RasterSpec two = ClimateGrid(2);
  WriteRaster(dir.File("two.tif"), two, std::vector<double>(std::size_t{2} * kCells, 100.0));
  WriteRaster(dir.File("one.tif"), ClimateGrid(1), std::vector<double>(kCells, 100.0));
  RasterSpec percent = ClimateGrid(1);
  percent.units = "%";
  WriteRaster(dir.File("percent.tif"), percent, std::vector<double>(kCells, 10.0));
  RasterSpec bare = ClimateGrid(1);
  bare.width = 3;
  bare.geoTransform.reset();
  WriteRaster(dir.File("bare.tif"), bare, std::vector<double>(std::size_t{3} * kHeight, 100.0));
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string message;  // what standard error contains
  };
  const std::vector<Case> cases = {
      {{"--whc", dir.File("missing.tif")},
       1,
       "smr-grid: cannot read the WHC raster " + dir.File("missing.tif") + ": "},
      {{"--whc", "150,5"},
       1,
       "(--whc takes a number of mm, with '.' for decimals, or a raster file)"},
      {{"--whc", dir.File("notes.txt")}, 1, "cannot read the WHC raster " + dir.File("notes.txt")},
      {{"--whc", dir.File("two.tif")},
       2,
       "smr-grid: " + dir.File("two.tif") + " has 2 bands: a WHC raster has one"},
      {{"--whc", dir.File("percent.tif")},
       2,
       "smr-grid: " + dir.File("percent.tif") +
           ": units '%' of the WHC are not ones smr-grid knows (mm, cm, m)"},
      {{"--whc", dir.File("bare.tif")},
       2,
       "cannot be warped onto " + dir.File("t.tif") + "'s grid: " + dir.File("bare.tif") +
           " has no geotransform"},
      {{"--whc-sweep", "50,100"}, 2, "smr-grid: --whc-sweep is smr-batch's"},
      {{"--whc-sweep=50:200:50"}, 2, "smr-grid: --whc-sweep is smr-batch's"},
      {{"--whc", "120", "--whc-scale", "10"},
       2,
       "smr-grid: --whc-scale and --whc-offset scale a WHC raster: give it with --whc FILE"},
      {{"--whc", "0"}, 2, "smr-grid: --whc: the water holding capacity must be above 0"},
      {{"--whc", dir.File("one.tif"), "--summary", dir.File("one.tif")},
       2,
       "smr-grid: " + dir.File("one.tif") + " is an output and also an input"},
      {{"--whc", dir.File("t.tif"), "--whc-scale", "0"}, 2, "smr-grid: --whc-scale cannot be 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.front() + " " + c.options.back());
    const GridRun run = RunWith(Arguments(dir, c.options));
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(dir.Exists("out.tif"));
  }
}

// The WHC rule of the plausibility warnings looks at each cell's WHC from
// the raster, naming it: a map in metres is told, and simulated as given.
TEST(GridWhcRaster, ARasterInMetresIsToldByThePlausibilityRule) {
  const TempDir dir;
  WriteClimate(dir);
  RasterSpec soil = ClimateGrid(1);
  std::vector<double> metres(kCells, 0.15);
  metres[0] = 150.0;  // one cell in mm
  WriteRaster(dir.File("metres.tif"), soil, metres);
  const GridRun run = RunWith(Arguments(dir, {"--whc", dir.File("metres.tif")}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, dir.File("metres.tif") +
                         ": warning: the WHC is below 10 mm at 19 of 20 cells sampled (first: "
                         "column 2, row 1): metres or centimetres? The WHC is in mm (200 mm is "
                         "0.2 m or 20 cm)\n");
  ExpectCellsWith(dir.File("out.tif"), [&](int cell) {
    return static_cast<float>(metres[static_cast<std::size_t>(cell)]);
  });
}

// A run in which no cell has a WHC simulates nothing: it fails, saying so.
TEST(GridWhcRaster, NoCellWithAWhcIsNothingSimulated) {
  const TempDir dir;
  WriteClimate(dir);
  RasterSpec soil = ClimateGrid(1);
  soil.noData = -1.0;
  WriteRaster(dir.File("none.tif"), soil, std::vector<double>(kCells, -1.0));
  const GridRun run = RunWith(Arguments(dir, {"--whc", dir.File("none.tif")}));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "smr-grid: no cell simulated of 20: 20 cells have no WHC above 0 (first at column 1, "
            "row 1)\n");
  EXPECT_FALSE(dir.Exists("out.tif"));
}

}  // namespace
}  // namespace grid
