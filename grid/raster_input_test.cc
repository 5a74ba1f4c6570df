/*
 * Checks how monthly climate rasters are described and read back, using small GeoTIFF and NetCDF
 * files written into temporary folders. A typical test fills a RasterSpec or NetcdfSeries, writes
 * it, calls Describe to get a VariableLayout, then reads a window through a WindowReader and
 * compares the converted values. The inputs hold predictable numbers, so a swapped row, month or
 * band shows up as a wrong value. Refusals are checked by exit status and by a piece of the
 * message. The last test compares Grid values directly and needs no files.
 */
#include "grid/raster_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "cpl_conv.h"
#include "grid/test_rasters.h"
#include "ogr_spatialref.h"
#include "tests/smr_process.h"

namespace grid {
namespace {

using grid_testing::NetcdfSeries;
using grid_testing::RasterSpec;
using grid_testing::WriteNetcdf;
using grid_testing::WriteRaster;
using testing_support::TempDir;

// Band b (from 0), cell c: 100 b + c.
std::vector<double> Numbered(const RasterSpec& raster) {
  // Values go band after band and, within a band, row by row. Band 2, cell 5 holds 205, so a value
  // tells which band and cell it came from as long as a raster has at most 100 cells.
  std::vector<double> values;
  for (int b = 0; b < raster.bands; ++b) {
    for (int c = 0; c < raster.width * raster.height; ++c) values.push_back(100.0 * b + c);
  }
  return values;
}

std::optional<cli::Failure> Describe(Variable variable, const std::vector<std::string>& files,
                                     VariableLayout& layout, Scaling scaling = {}) {
  // Registration comes first because GDAL finds no driver for a file until then; the tests call
  // this helper rather than DescribeVariable itself.
  grid_testing::RegisterGdal();
  return DescribeVariable(variable, files, scaling, layout);
}

TEST(RasterInput, ReadsTwelveTimesYBandsCellByCellInMonthOrder) {
  const TempDir dir;
  RasterSpec raster;
  raster.bands = 36;
  WriteRaster(dir.File("t.tif"), raster, Numbered(raster));
  VariableLayout layout;
  ASSERT_FALSE(Describe(Variable::Temperature, {dir.File("t.tif")}, layout));
  EXPECT_EQ(layout.years, 3u);
  // A GeoTIFF has no CF time axis, so its years are counted (36 / 12 = 3) but not dated.
  EXPECT_FALSE(layout.firstYear);
  EXPECT_EQ(layout.grid.width, 4);
  EXPECT_EQ(layout.grid.height, 3);
  ASSERT_TRUE(layout.grid.geoTransform);
  EXPECT_EQ((*layout.grid.geoTransform)[1], 5.0);
  EXPECT_FALSE(layout.grid.crsWkt.empty());
  WindowReader reader(layout);
  std::vector<float> values;
  ASSERT_FALSE(reader.Read(1, 1, 3, 2, values));  // columns 1-3, rows 1-2
  ASSERT_EQ(values.size(), 6u * 36u);
  for (int c = 0; c < 6; ++c) {
    // The window starts at column 1, row 1 and is 3 wide. For c = 4, its second row and second
    // column, cell = (1 + 1) * 4 + 1 + 1 = 10 in the full raster, and month k = 2 must read 210.
    const int cell = (1 + c / 3) * 4 + 1 + c % 3;
    for (int k = 0; k < 36; ++k) {
      EXPECT_EQ(values[static_cast<std::size_t>(c * 36 + k)], static_cast<float>(100 * k + cell))
          << c << " " << k;
    }
  }
}

TEST(RasterInput, ConvertsScaledValuesAndUnits) {
  struct Case {
    const char* label;
    Variable variable;
    RasterSpec raster;
    Scaling scaling;
    double raw;
    float january;  // the converted value of band 1
    float february;
  };
  RasterSpec int16;
  int16.int16 = true;
  RasterSpec packed = int16;
  // With this scale and offset a raw 265 becomes 265 * 0.1 - 5 = 21.5.
  packed.scale = 0.1;
  packed.offset = -5.0;
  RasterSpec kelvin;
  kelvin.units = "K";
  RasterSpec flux;
  flux.units = "kg m-2 s-1";
  flux.float64 = true;
  // The command line's scaling acts on the band's result, not on the raw value: 265 gives 21.5,
  // then 21.5 * 2 + 1 = 44. Kelvin takes 273.15 from 294.65. The flux is in mm per second, as 1 kg
  // of water on a square metre is 1 mm deep, so January has 1e-5 * 86400 * 31 = 26.784 mm.
  const Case kCases[] = {
      {"plain", Variable::Temperature, RasterSpec{}, {}, 21.5, 21.5f, 21.5f},
      {"band scale and offset", Variable::Temperature, packed, {}, 265, 21.5f, 21.5f},
      {"--temperature-scale", Variable::Temperature, int16, {0.1, 0.0}, 215, 21.5f, 21.5f},
      {"band scale then ours", Variable::Temperature, packed, {2.0, 1.0}, 265, 44.0f, 44.0f},
      {"kelvin", Variable::Temperature, kelvin, {}, 294.65, 21.5f, 21.5f},
      // Days of the standard calendar's common year for normals: 31 and 28.
      {"flux",
       Variable::Precipitation,
       flux,
       {},
       1e-5,
       static_cast<float>(1e-5 * 86400 * 31),
       static_cast<float>(1e-5 * 86400 * 28)},
  };
  for (const Case& c : kCases) {
    const TempDir dir;
    // All twelve bands hold the same raw value, so a difference between January and February can
    // come from the month lengths alone.
    WriteRaster(dir.File("v.tif"), c.raster,
                std::vector<double>(static_cast<std::size_t>(12 * 12), c.raw));
    VariableLayout layout;
    ASSERT_FALSE(Describe(c.variable, {dir.File("v.tif")}, layout, c.scaling)) << c.label;
    WindowReader reader(layout);
    std::vector<float> values;
    ASSERT_FALSE(reader.Read(0, 0, 1, 1, values)) << c.label;
    EXPECT_FLOAT_EQ(values[0], c.january) << c.label;
    EXPECT_FLOAT_EQ(values[1], c.february) << c.label;
  }
}

TEST(RasterInput, NoDataIsMissingAsGdalMatchesIt) {
  struct Case {
    RasterSpec raster;
    double noData;
  };
  RasterSpec f32;
  RasterSpec i16;
  i16.int16 = true;
  // 1e20 has no exact single-precision form, so the stored cell differs from the no-data value
  // held as a double; a comparison in double precision would take the cell for data. -32768 is the
  // lowest Int16 value and is exact.
  const Case kCases[] = {{f32, -9999.0}, {f32, 1e20}, {i16, -32768.0}};
  for (const Case& c : kCases) {
    const TempDir dir;
    RasterSpec raster = c.raster;
    raster.noData = c.noData;
    std::vector<double> values(std::size_t{12} * 12, 7.0);
    values[5 * 12 + 2] = c.noData;  // band 6, cell 2
    // NaN is missing in a floating-point band even where the declared no-data value is another
    // number. An Int16 band cannot hold NaN, hence the exception in `missing` below.
    values[0] = std::nan("");
    WriteRaster(dir.File("v.tif"), raster, values);
    VariableLayout layout;
    ASSERT_FALSE(Describe(Variable::Temperature, {dir.File("v.tif")}, layout));
    WindowReader reader(layout);
    std::vector<float> read;
    ASSERT_FALSE(reader.Read(0, 0, 4, 3, read));
    for (std::size_t cell = 0; cell < 12; ++cell) {
      for (std::size_t k = 0; k < 12; ++k) {
        const bool missing = (cell == 2 && k == 5) || (cell == 0 && k == 0 && !raster.int16);
        EXPECT_EQ(std::isnan(read[cell * 12 + k]), missing) << c.noData << " " << cell << " " << k;
      }
    }
  }
}

TEST(RasterInput, TwelveSingleBandFilesAreOneYearInMonthOrder) {
  const TempDir dir;
  std::vector<std::string> files;
  for (int m = 0; m < 12; ++m) {
    // The order of this list sets the months. Sorted by name, m10 would come before m2.
    files.push_back(dir.File(std::string("m").append(std::to_string(m + 1)).append(".tif")));
    RasterSpec raster;
    raster.bands = 1;
    WriteRaster(files.back(), raster, std::vector<double>(12, m + 0.5));
  }
  VariableLayout layout;
  ASSERT_FALSE(Describe(Variable::Precipitation, files, layout));
  EXPECT_EQ(layout.years, 1u);
  WindowReader reader(layout);
  std::vector<float> values;
  // Column 3, row 2 is the last cell of the 4 x 3 raster, so this one read takes the far corner of
  // all twelve files.
  ASSERT_FALSE(reader.Read(3, 2, 1, 1, values));
  for (std::size_t m = 0; m < 12; ++m) EXPECT_EQ(values[m], static_cast<float>(m) + 0.5f);
}

// Builds a monthly axis on 2 x 3 cells, with firstMonth counted from 1 (January 1981). For
// firstMonth = 3 the first step is 30.4 * 2 + 14 = 74.8 days after the start of 1981, in the
// middle of March.
NetcdfSeries Series(int months, int firstMonth, const std::string& calendar) {
  NetcdfSeries s;
  s.calendar = calendar;
  s.timeUnits = "days since 1981-01-01";
  // Mid-month instants of the 360-day calendar fall in the right month of every calendar.
  for (int i = 0; i < months; ++i) s.time.push_back(30.4 * (firstMonth - 1 + i) + 14.0);
  s.lat = {45.0, 44.0};
  s.lon = {5.0, 6.0, 7.0};
  return s;
}

// Six values for each time step match the 2 x 3 cells that Series lays out; a change of that grid
// must be made here too.
std::vector<float> SeriesData(const NetcdfSeries& s) {
  std::vector<float> data;
  for (std::size_t i = 0; i < s.time.size() * 6; ++i) data.push_back(static_cast<float>(i % 97));
  return data;
}

TEST(RasterInput, ANetcdfTimeAxisGivesTheYears) {
  const TempDir dir;
  NetcdfSeries s = Series(36, 1, "noleap");
  s.variable = "pr";
  s.units = "kg m-2 s-1";
  WriteNetcdf(dir.File("pr.nc"), s, std::vector<float>(std::size_t{36} * 6, 1e-5f));
  VariableLayout layout;
  ASSERT_FALSE(Describe(Variable::Precipitation, {dir.File("pr.nc")}, layout));
  EXPECT_EQ(layout.years, 3u);
  // The year comes from the first step: 14 days after 1981-01-01 is still January 1981.
  EXPECT_EQ(layout.firstYear, 1981);
  EXPECT_TRUE(layout.grid.geoTransform);
  EXPECT_FALSE(layout.grid.crsWkt.empty());  // CF latitudes and longitudes: WGS 84
  WindowReader reader(layout);
  std::vector<float> values;
  ASSERT_FALSE(reader.Read(0, 0, 1, 1, values));
  // The expected value starts from 1e-5f, the single-precision number the file holds, not from the
  // double 1e-5.
  EXPECT_FLOAT_EQ(values[1], static_cast<float>(1e-5f * 86400.0 * 28));  // February, noleap
  EXPECT_FLOAT_EQ(values[2], static_cast<float>(1e-5f * 86400.0 * 31));
}

TEST(RasterInput, RefusesInputThatDoesNotFitAsATable) {
  // `make` writes the input into the folder it is given and returns the names to describe; it runs
  // in the loop below, not while the table is built. In the table, exit status 1 goes with files
  // that cannot be read and 2 with files that are read but refused.
  struct Case {
    const char* label;
    std::function<std::vector<std::string>(const TempDir&)> make;
    int exitStatus;
    const char* message;
  };
  // The returned function copies `bands` because it runs after this call has ended; `placed` and
  // `nc` copy their arguments for the same reason.
  const auto tif = [](int bands) {
    return [bands](const TempDir& dir) {
      RasterSpec raster;
      raster.bands = bands;
      WriteRaster(dir.File("v.tif"), raster,
                  std::vector<double>(static_cast<std::size_t>(bands * 12), 1.0));
      return std::vector<std::string>{dir.File("v.tif")};
    };
  };
  const auto placed = [](const std::array<double, 6>& transform) {
    return [transform](const TempDir& dir) {
      RasterSpec raster;
      raster.geoTransform = transform;
      WriteRaster(dir.File("v.tif"), raster, std::vector<double>(std::size_t{12} * 12, 1.0));
      return std::vector<std::string>{dir.File("v.tif")};
    };
  };
  const auto nc = [](const NetcdfSeries& s) {
    return [s](const TempDir& dir) {
      WriteNetcdf(dir.File("v.nc"), s, SeriesData(s));
      return std::vector<std::string>{dir.File("v.nc")};
    };
  };
  NetcdfSeries twoVariables = Series(12, 1, "standard");
  twoVariables.secondVariable = "pr";
  NetcdfSeries badCalendar = Series(12, 1, "lunar");
  NetcdfSeries badUnits = Series(12, 1, "standard");
  badUnits.units = "furlongs";
  // Erasing index 7 takes out August 1981, and the step added at day 734 (January 1983 in 30-day
  // months) brings the count back to 24, so the number of steps alone cannot reveal the gap. The
  // jump must be what is reported, although the series no longer ends in December.
  NetcdfSeries gap = Series(24, 1, "360_day");
  gap.time.erase(gap.time.begin() + 7);
  gap.time.push_back(30.0 * 24 + 14.0);
  // A step that is no instant: not a number, never written (the fill value), out of any range.
  const auto badStep = [](double value) {
    NetcdfSeries s = Series(12, 1, "standard");
    // Index 4 is step 5 in the messages, which count from 1.
    s.time[4] = value;
    return s;
  };
  // The March series also ends in February, so its row expects the start to be reported first. In
  // the last row the cells have no area because 5 * 5 - 5 * 5 = 0: a step of one column and a step
  // of one row move the position by the same amount.
  const Case kCases[] = {
      {"13 bands", tif(13), 2, "has 13 bands: 12 (monthly normals) or 12 x Y"},
      {"one band", tif(1), 2, "has 1 band: 12"},
      {"missing file",
       [](const TempDir& dir) { return std::vector<std::string>{dir.File("no.tif")}; }, 1,
       "cannot read"},
      {"not a raster",
       [](const TempDir& dir) {
         dir.Write("text.tif", "not a raster\n");
         return std::vector<std::string>{dir.File("text.tif")};
       },
       1, "cannot read"},
      {"starts in March", nc(Series(24, 3, "standard")), 2, "the time axis starts in March 1981"},
      {"ends in June", nc(Series(18, 1, "standard")), 2, "ends in June 1982"},
      {"a gap", nc(gap), 2, "step 8 goes from 07/1981 to 09/1981"},
      {"two variables", nc(twoVariables), 2, "holds several variables (tas, pr): name the"},
      {"unknown calendar", nc(badCalendar), 2, "calendar 'lunar' of time"},
      {"unknown units", nc(badUnits), 2, "units 'furlongs' of the temperature"},
      {"NaN time", nc(badStep(std::nan(""))), 2, "step 5 of the time axis holds nan, which"},
      {"fill value", nc(badStep(9.969209968386869e36)), 2, "step 5 of the time axis holds 9.9"},
      {"huge time", nc(badStep(1e30)), 2, "step 5 of the time axis holds 1"},
      {"far past", nc(badStep(-1e18)), 2, "step 5 of the time axis holds -1"},
      {"NaN geotransform", placed({std::nan(""), 5.0, 0.0, 50.0, 0.0, -5.0}), 2,
       "v.tif: its geotransform (nan, 5, 0, 50, 0, -5) is not finite, so its cells have no place"},
      {"cells of no size", placed({-10.0, 5.0, 5.0, 50.0, 5.0, 5.0}), 2,
       "v.tif: its geotransform (-10, 5, 5, 50, 5, 5) gives its cells no area"},
  };
  for (const Case& c : kCases) {
    // A fresh folder for each row keeps a v.tif left by an earlier one from being opened where the
    // file should be absent.
    const TempDir dir;
    VariableLayout layout;
    const std::optional<cli::Failure> failure =
        Describe(Variable::Temperature, c.make(dir), layout);
    ASSERT_TRUE(failure) << c.label;
    EXPECT_EQ(cli::ExitStatus(failure->kind), c.exitStatus) << c.label;
    EXPECT_NE(failure->message.find(c.message), std::string::npos) << failure->message;
    // The folder's path in the message shows that the failure names the full path of the file, not
    // just what is wrong with it.
    EXPECT_NE(failure->message.find(dir.path()), std::string::npos) << failure->message;
  }
}

TEST(RasterInput, TwelveFilesMustEachHaveOneBandOnTheSameGrid) {
  const TempDir dir;
  std::vector<std::string> files;
  for (int m = 0; m < 12; ++m) {
    files.push_back(dir.File(std::string("m").append(std::to_string(m + 1)).append(".tif")));
    RasterSpec raster;
    // Two faults are planted: month 5 has an extra band and month 8 is 5 cells wide. The first
    // call must report the band count of month 5.
    raster.bands = m == 4 ? 2 : 1;
    if (m == 7) raster.width = 5;
    WriteRaster(
        files.back(), raster,
        std::vector<double>(static_cast<std::size_t>(raster.bands * raster.width * 3), 1.0));
  }
  VariableLayout layout;
  std::optional<cli::Failure> failure = Describe(Variable::Temperature, files, layout);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->message.find("m5.tif has 2 bands: each of twelve temperature files must have "
                                  "one (month 5)"),
            std::string::npos)
      << failure->message;
  RasterSpec one;
  one.bands = 1;
  // Rewriting m5.tif with one band leaves the width of m8.tif as the sole misfit, so the second
  // call gets as far as comparing the grids.
  WriteRaster(files[4], one, std::vector<double>(12, 1.0));
  failure = Describe(Variable::Temperature, files, layout);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->message.find("m8.tif: 5 x 3 cells where"), std::string::npos)
      << failure->message;
}

TEST(CheckSameGrid, NamesTheMismatch) {
  Grid a;
  a.width = 4;
  a.height = 3;
  // Cells are 1 unit a side, so the shifts in the table are also fractions of a cell: 1e-9 is
  // within the millionth allowed, 0.5 is not.
  a.geoTransform = std::array<double, 6>{0, 1, 0, 10, 0, -1};
  {
    OGRSpatialReference crs;
    crs.importFromEPSG(4326);
    char* wkt = nullptr;
    crs.exportToWkt(&wkt);
    a.crsWkt = wkt;
    // exportToWkt allocates the string and leaves it to the caller, so it is freed once crsWkt has
    // its copy.
    CPLFree(wkt);
  }
  struct Case {
    const char* label;
    std::function<void(Grid&)> change;
    const char* message;  // empty: the same
  };
  const Case kCases[] = {
      {"same", [](Grid&) {}, ""},
      {"a hair apart", [](Grid& g) { (*g.geoTransform)[0] += 1e-9; }, ""},
      {"size", [](Grid& g) { g.height = 4; }, "b: 4 x 4 cells where a has 4 x 3"},
      {"origin", [](Grid& g) { (*g.geoTransform)[0] = 0.5; }, "b: geotransform (0.5, 1, 0, 10"},
      {"cell size", [](Grid& g) { (*g.geoTransform)[5] = -2; },
       "differs from a's (0, 1, 0, 10, 0, -1)"},
      {"no geotransform", [](Grid& g) { g.geoTransform.reset(); }, "b: geotransform (none)"},
      {"coordinate system",
       [](Grid& g) {
         OGRSpatialReference crs;
         crs.importFromEPSG(3035);
         char* wkt = nullptr;
         crs.exportToWkt(&wkt);
         g.crsWkt = wkt;
         CPLFree(wkt);
       },
       "b: coordinate system 'ETRS89-extended / LAEA Europe' differs from a's 'WGS 84'"},
      {"no coordinate system", [](Grid& g) { g.crsWkt.clear(); },
       "b: coordinate system 'none' differs"},
  };
  for (const Case& c : kCases) {
    // Each row changes a new copy of `a`, so the changes do not add up.
    Grid b = a;
    c.change(b);
    const std::optional<cli::Failure> failure = CheckSameGrid(a, "a", b, "b");
    if (std::string(c.message).empty()) {
      // GoogleTest evaluates the streamed text just when the check fails, so failure->message is
      // read only if there is a failure.
      EXPECT_FALSE(failure) << c.label << ": " << failure->message;
      continue;
    }
    ASSERT_TRUE(failure) << c.label;
    EXPECT_EQ(cli::ExitStatus(failure->kind), 2);
    EXPECT_NE(failure->message.find(c.message), std::string::npos) << failure->message;
  }
}

}  // namespace
}  // namespace grid
