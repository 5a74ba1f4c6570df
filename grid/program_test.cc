/*
 * Runs the whole grid program on small synthetic rasters and checks its exit status, its messages
 * and the files it leaves. Most tests build a Climate, write it as t.tif and p.tif in a temporary
 * folder, run the program in-process through RunGrid and compare the output bands, cell by cell,
 * with the station model run on the same twelve months a year. Others compare with smr-batch, or
 * start the built program where the process's own streams, signals or exit status matter. The
 * helpers share one layout, band by band, then row, then column, so a cell number is row * width +
 * column throughout. The failing runs are given older outputs or an empty folder first, which
 * shows that a refusal leaves nothing behind.
 */
#include "grid/program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "gdal_priv.h"
#include "grid/cell_model.h"
#include "grid/options.h"
#include "grid/test_rasters.h"
#include "smr/codes.h"
#include "tests/smr_process.h"

namespace grid {
namespace {

using grid_testing::NetcdfSeries;
using grid_testing::RasterSpec;
using grid_testing::ReadBand;
using grid_testing::StationOf;
using grid_testing::TestPrecipitation;
using grid_testing::TestTemperature;
using grid_testing::WriteRaster;
using testing_support::TempDir;

// The status starts at -1, which is none of the exit statuses 0, 1 and 2, so an untouched value
// cannot pass for a result.
struct GridRun {
  int status = -1;
  std::string out, err;
};

// Runs in this process with both streams caught in strings and err declared not to be a terminal.
// Text that a library prints straight to the process's standard error does not land in run.err;
// tests that care about such text start the built program instead.
GridRun RunGrid(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  GridRun run;
  run.status = RunGridProgram(arguments, GridEnvironment{out, err, false});
  run.out = out.str();
  run.err = err.str();
  return run;
}

// The test climate on a grid: bands month by month, year by year.
struct Climate {
  // The three sizes must agree with the vectors: each holds 12 * years * height * width values,
  // and Cell indexes them without a bounds check.
  int width = 5, height = 4;
  int years = 1;
  std::vector<double> temperature, precipitation;  // [band][row][column]
  // Picks one cell's series out of the band-by-band layout by stepping a whole grid per month. On
  // a 5 x 4 grid, cell 7 in band 13 (the second year's February, counting from 0) is element 13 *
  // 20 + 7 = 267. Values are narrowed to float, the form StationOf is given.
  std::vector<float> Cell(const std::vector<double>& v, int cell) const {
    std::vector<float> out;
    out.reserve(std::size_t{12} * static_cast<std::size_t>(years));
    for (int b = 0; b < 12 * years; ++b) {
      // The product starts from a 64-bit integer, so band * width * height is worked out in 64
      // bits and cannot overflow an int on a large grid.
      out.push_back(
          static_cast<float>(v[static_cast<std::size_t>(std::int64_t{b} * width * height + cell)]));
    }
    return out;
  }
};

// The nesting of the loops is the layout: year, month, row, column from the slowest to the
// fastest. Climate::Cell and WriteRaster's callers rely on it, so swapping two loops would hand
// cells each other's climate.
Climate MakeClimate(int width, int height, int years) {
  Climate c;
  c.width = width;
  c.height = height;
  c.years = years;
  for (int y = 0; y < years; ++y) {
    for (int m = 0; m < 12; ++m) {
      for (int r = 0; r < height; ++r) {
        for (int col = 0; col < width; ++col) {
          c.temperature.push_back(TestTemperature(col, r, y, m));
          c.precipitation.push_back(TestPrecipitation(col, r, y, m));
        }
      }
    }
  }
  return c;
}

// Each cell's regimes in OUT equal the station model's on that cell's
// climate at `latitude(cell)`; the number of moisture regimes seen.
std::size_t ExpectCellsAreStations(const std::string& out, const Climate& climate,
                                   const std::function<double(int)>& latitude,
                                   const std::set<int>& missing = {}) {
  // Reads the bands once, before the loop over the cells: band 1 is the station's moisture regime,
  // band 2 its temperature regime, and bands 3 onwards the moisture regime of each year. In the
  // vector, which counts from 0, year y is therefore at 2 + y.
  std::vector<std::vector<double>> bands;
  for (int b = 1; b <= 2 + climate.years; ++b) bands.push_back(ReadBand(out, b));
  std::set<int> regimes;
  for (int cell = 0; cell < climate.width * climate.height; ++cell) {
    const std::size_t c = static_cast<std::size_t>(cell);
    // A missing cell must hold 0, the no-data code, in the station bands and in each year's band
    // alike. The model is not run for it, so a no-data marker in the climate does not reach
    // SimulateStation from here.
    if (missing.count(cell)) {
      for (const auto& band : bands) EXPECT_EQ(band[c], 0.0) << cell;
      continue;
    }
    // The station is simulated with default ModelConstants, so this helper fits only runs that
    // leave the constants at their defaults. A run with --whc, --fc or --fcd would need its
    // expected values from elsewhere.
    const smr::StationResult station =
        smr::SimulateStation(StationOf(latitude(cell), climate.Cell(climate.temperature, cell),
                                       climate.Cell(climate.precipitation, cell)),
                             smr::ModelConstants{});
    EXPECT_EQ(bands[0][c], smr::MoistureCode(station.stationRegime)) << cell;
    // The optional temperature regime is dereferenced unchecked: the climate handed in must be one
    // for which the model gives the station a temperature regime.
    EXPECT_EQ(bands[1][c], smr::TemperatureRegimeCode(*station.summary.temperatureRegime)) << cell;
    for (int y = 0; y < climate.years; ++y) {
      EXPECT_EQ(bands[2 + static_cast<std::size_t>(y)][c],
                smr::MoistureCode(station.years[static_cast<std::size_t>(y)].moistureRegime))
          << cell << " " << y;
    }
    // Collects the distinct station regimes, missing cells left out. Callers ask for a minimum
    // count, because equality alone would prove little on a grid where each cell has the same
    // regime.
    regimes.insert(static_cast<int>(bands[0][c]));
  }
  return regimes.size();
}

// Geographic cells of 5 degrees from 10W, 50N down: centres at 47.5N, 42.5N, ...
RasterSpec Geographic(const Climate& c) {
  RasterSpec raster;
  raster.width = c.width;
  raster.height = c.height;
  raster.bands = 12 * c.years;
  // In GDAL's order: left edge, cell width, rotation, top edge, rotation, cell height, negative
  // because rows run south. The rows are 30 degrees tall, so four of them reach from 50N to 70S
  // with centres at 35, 5, -25 and -55 degrees.
  raster.geoTransform = std::array<double, 6>{-10.0, 5.0, 0.0, 50.0, 0.0, -30.0};
  return raster;
}
// The latitude of the cell's centre under the geotransform set in Geographic; the two must change
// together. Cell 7 of a grid 5 wide lies in row 1, at 50 - 30 * 1.5 = 5 degrees. A test that sets
// another geotransform has to bring its own latitude function.
double GeographicLatitude(const Climate& c, int cell) {
  const int row = cell / c.width;
  return 50.0 - 30.0 * (row + 0.5);
}

// Gives both files one RasterSpec, so their size, geotransform, coordinate system and no-data
// value agree, as the program demands of a pair. Calling it again in the same folder replaces the
// earlier pair.
void WritePair(const TempDir& dir, const Climate& c, const RasterSpec& raster) {
  WriteRaster(dir.File("t.tif"), raster, c.temperature);
  WriteRaster(dir.File("p.tif"), raster, c.precipitation);
}

std::string ReadText(const std::string& path) { return testing_support::ReadFile(path); }

TEST(GridProgram, EveryCellOfAGeographicPairIsItsStation) {
  // One year is the case of monthly normals, 12 bands in and 3 out; three years take 36 bands in
  // and give 5 out. The two also cover the singular and the plural of "year" in the summary line.
  for (const int years : {1, 3}) {
    const TempDir dir;
    const Climate c = MakeClimate(5, 4, years);  // rows at 35N, 5N, 25S, 55S
    WritePair(dir, c, Geographic(c));
    const GridRun run =
        RunGrid({"-t", dir.File("t.tif"), "-p", dir.File("p.tif"), "-o", dir.File("out.tif")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole of err is compared, so a stray warning would fail the test as well as a wrong
    // count.
    EXPECT_EQ(run.err, "smr-grid: 5 x 4 cells, " + std::to_string(years) +
                           (years == 1 ? " year" : " years") + ": 20 simulated, 0 missing\n");
    const std::size_t regimes = ExpectCellsAreStations(
        dir.File("out.tif"), c, [&](int cell) { return GeographicLatitude(c, cell); });
    EXPECT_GE(regimes, 3u);
    // The grid and the classes as a GIS sees them.
    std::unique_ptr<GDALDataset> out(
        GDALDataset::Open(dir.File("out.tif").c_str(), GDAL_OF_RASTER));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetRasterCount(), 2 + years);
    double transform[6];
    ASSERT_EQ(out->GetGeoTransform(transform), CE_None);
    EXPECT_EQ(transform[5], -30.0);
    ASSERT_NE(out->GetSpatialRef(), nullptr);
    EXPECT_TRUE(out->GetSpatialRef()->IsGeographic());
    GDALRasterBand* band = out->GetRasterBand(1);
    EXPECT_EQ(band->GetRasterDataType(), GDT_Byte);
    // GDAL tells through the flag whether a no-data value is set at all, so the value 0 counts
    // only together with the flag.
    int has = 0;
    EXPECT_EQ(band->GetNoDataValue(&has), 0.0);
    EXPECT_TRUE(has);
    char** names = band->GetCategoryNames();
    ASSERT_NE(names, nullptr);
    // GDAL looks category names up by cell value, with 0 left for no data. Moisture codes
    // therefore start at ARIDIC = 1 and reach UDIC at 4, and temperature codes start at PERGELIC =
    // 1 and reach ISO MESIC at 8.
    EXPECT_STREQ(names[4], "UDIC");
    EXPECT_STREQ(out->GetRasterBand(2)->GetCategoryNames()[8], "ISO MESIC");
    EXPECT_STREQ(out->GetRasterBand(2)->GetDescription(), "station_temperature_regime");
    // The last band belongs to the last year. GeoTIFF input carries no dates here, so years are
    // labelled by their number from 1; the NetCDF series further down, which has a time axis, gets
    // calendar years.
    EXPECT_STREQ(out->GetRasterBand(2 + years)->GetDescription(),
                 ("moisture_regime " + std::to_string(years)).c_str());
    // The class names are looked for in the sidecar file beside the GeoTIFF. That sidecar is an
    // output too, which is why the tests of failed runs check that an older one survives.
    EXPECT_NE(ReadText(dir.File("out.tif.aux.xml")).find("<Category>PERUDIC</Category>"),
              std::string::npos);
  }
}

// Sends the same cells through two programs, as rasters here and as CSV stations in smr-batch, and
// compares the regime names. Both get the same constants, 150, 2 and 0.7, so the test also covers
// the options on their way to the model.
TEST(GridProgram, GivesWhatSmrBatchGivesForTheSameStations) {
  const TempDir dir;
  const Climate c = MakeClimate(5, 4, 2);
  WritePair(dir, c, Geographic(c));
  const GridRun run = RunGrid({"-t", dir.File("t.tif"), "-p", dir.File("p.tif"), "-o",
                               dir.File("out.tif"), "--whc", "150", "--fc", "2", "--fcd", "0.7"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The same cells as stations in smr-batch's CSV input.
  std::string csv = "station,year,latitude";
  // Month columns are numbered with two digits, t01 to t12 and then p01 to p12, and the rows below
  // must append their values in that same order.
  for (int m = 1; m <= 12; ++m) csv += ",t" + std::string(m < 10 ? "0" : "") + std::to_string(m);
  for (int m = 1; m <= 12; ++m) csv += ",p" + std::string(m < 10 ? "0" : "") + std::to_string(m);
  csv += "\n";
  for (int cell = 0; cell < 20; ++cell) {
    const std::vector<float> t = c.Cell(c.temperature, cell), p = c.Cell(c.precipitation, cell);
    for (int y = 0; y < 2; ++y) {
      char row[64];
      std::snprintf(row, sizeof row, "CELL%02d,%d,%.4f", cell, y + 1, GeographicLatitude(c, cell));
      csv += row;
      for (const auto* v : {&t, &p}) {
        for (int m = 0; m < 12; ++m) {
          // One decimal is written, so the two programs see equal inputs only while the test
          // climate has no finer digits than that.
          std::snprintf(row, sizeof row, ",%.1f",
                        (*v)[static_cast<std::size_t>(y) * 12 + static_cast<std::size_t>(m)]);
          csv += row;
        }
      }
      csv += "\n";
    }
  }
  dir.Write("cells.csv", csv);
  // The batch program runs with the temporary folder as its working directory, so the bare names
  // cells.csv, stations.csv and years.csv are files in that folder.
  const testing_support::ProcessResult batch = testing_support::RunProgram(
      testing_support::BuiltProgram("batch/smr-batch"),
      {"--quiet", "--whc", "150", "--fc", "2", "--fcd", "0.7", "--stations", "stations.csv",
       "--years", "years.csv", "cells.csv"},
      dir.path(), "");
  ASSERT_EQ(batch.exitStatus, 0) << batch.errors;
  // Column of a CSV header.
  const auto columns = [](const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      rows.emplace_back();
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, ',');) rows.back().push_back(field);
    }
    return rows;
  };
  const auto stations = columns(ReadText(dir.File("stations.csv")));
  const auto years = columns(ReadText(dir.File("years.csv")));
  // Gives the header's size when the name is absent. The two ASSERT_LT checks below turn that into
  // a failure before the index is used on the data rows.
  const auto index = [](const std::vector<std::string>& header, const std::string& name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  const std::size_t stationRegime = index(stations[0], "moisture_regime");
  const std::size_t yearRegime = index(years[0], "moisture_regime");
  ASSERT_LT(stationRegime, stations[0].size());
  ASSERT_LT(yearRegime, years[0].size());
  // A header and 20 stations make 21 rows; a header and 20 stations of 2 years make 41. The row
  // arithmetic below depends on these sizes.
  ASSERT_EQ(stations.size(), 21u);
  ASSERT_EQ(years.size(), 41u);
  const std::vector<double> band1 = ReadBand(dir.File("out.tif"), 1);
  std::set<std::string> seen;
  for (int cell = 0; cell < 20; ++cell) {
    const std::string& name = stations[static_cast<std::size_t>(cell) + 1][stationRegime];
    EXPECT_EQ(
        smr::MoistureCodeNames()[static_cast<std::size_t>(band1[static_cast<std::size_t>(cell)])],
        name)
        << cell;
    seen.insert(name);
    for (int y = 0; y < 2; ++y) {
      const std::vector<double> band = ReadBand(dir.File("out.tif"), 3 + y);
      // Year rows are grouped by station under one header row: cell 3 in its second year (y = 1)
      // is row 3 * 2 + 1 + 1 = 8. The matching GeoTIFF band is 3 + y, after the two station bands.
      EXPECT_EQ(
          smr::MoistureCodeNames()[static_cast<std::size_t>(band[static_cast<std::size_t>(cell)])],
          years[static_cast<std::size_t>(cell * 2 + y + 1)][yearRegime])
          << cell << " " << y;
    }
  }
  EXPECT_GE(seen.size(), 3u);
}

TEST(GridProgram, CellsOfAProjectedGridLieAtTheirLatitudes) {
  const TempDir dir;
  const Climate c = MakeClimate(4, 6, 1);
  // Lambert azimuthal equal-area on a sphere centred at 10N: 1500 km cells
  // from about 44N to 36S.
  RasterSpec raster = Geographic(c);
  const double size = 1500000.0;
  // The left edge is two cells west of the projection's centre and the top edge three cells north
  // of it, so the 4 x 6 grid lies evenly around the centre.
  raster.geoTransform = std::array<double, 6>{-2.0 * size, size, 0.0, 3.0 * size, 0.0, -size};
  raster.crs = "+proj=laea +lat_0=10 +lon_0=0 +R=6371000 +units=m +no_defs";
  WritePair(dir, c, raster);
  ASSERT_EQ(RunGrid({"-t", dir.File("t.tif"), "-p", dir.File("p.tif"), "-o", dir.File("out.tif"),
                     "--quiet"})
                .status,
            0);
  // The inverse of the equal-area projection on a sphere, worked out independently of the program:
  // rho is the distance on the map, k the angle it stands for on the sphere. Cell 0 has x = -2250
  // km and y = 3750 km, so rho is about 4373 km, k about 0.70 radians and the latitude about 42.6
  // degrees. rho is never 0 here, since the centres lie half a cell or more from the axis.
  const auto latitude = [&](int cell) {
    const double x = (-1.5 + cell % 4) * size;
    const int row = cell / 4;
    const double y = (2.5 - row) * size;
    const double rho = std::hypot(x, y);
    const double k = 2.0 * std::asin(rho / (2.0 * 6371000.0));
    const double phi0 = 10.0 * M_PI / 180.0;
    return std::asin(std::cos(k) * std::sin(phi0) + y * std::sin(k) * std::cos(phi0) / rho) *
           180.0 / M_PI;
  };
  // Checks the formula itself: the first and last cells must lie well apart, one on each side of
  // the equator, or the comparison below would say little about where cells are placed.
  EXPECT_GT(latitude(0), 30.0);
  EXPECT_LT(latitude(23), -20.0);
  ExpectCellsAreStations(dir.File("out.tif"), c, latitude);
}

TEST(GridProgram, ANetcdfSeriesInKelvinAndKilogramsPerSecond) {
  const TempDir dir;
  const int years = 3;
  const Climate c = MakeClimate(3, 2, years);
  NetcdfSeries t;
  t.variable = "tas";
  t.units = "K";
  t.calendar = "noleap";
  t.timeUnits = "days since 2001-01-01 00:00:00";
  const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Puts each time at the middle of its month and then moves day on by that month's length.
  // January gives 15.5 and February 31 + 14 = 45. day runs on through the years, and fixed month
  // lengths fit only because the calendar is noleap.
  for (int y = 0, day = 0; y < years; ++y) {
    for (int m = 0; m < 12; day += kDays[m++]) t.time.push_back(day + kDays[m] / 2.0);
  }
  t.lat = {20.0, -20.0};
  t.lon = {100.0, 110.0, 120.0};
  t.fillValue = 1e20f;
  // The precipitation file starts as a copy, so its time axis, coordinates and fill value match
  // the temperature's; only the variable name and the units differ.
  NetcdfSeries p = t;
  p.variable = "pr";
  p.units = "kg m-2 s-1";
  std::vector<float> tas, pr;
  Climate expected = c;
  for (std::size_t i = 0; i < c.temperature.size(); ++i) {
    // A band has 3 x 2 = 6 cells, so i / 6 is the band and its remainder by 12 the month, both
    // from 0. Element 88 is in band 14, month 2: the March of the second year.
    const int m = static_cast<int>(i / 6) % 12;
    tas.push_back(static_cast<float>(c.temperature[i] + 273.15));
    pr.push_back(static_cast<float>(c.precipitation[i] / (86400.0 * kDays[m])));
    // What the program should make of them, in the same arithmetic.
    expected.temperature[i] = static_cast<float>(double{tas.back()} - 273.15);
    // One kilogram of water on a square metre is 1 mm deep, so the rate times the seconds in the
    // month gives mm: in a 31-day month 0.0001 becomes 267.84 mm. The sum starts from the stored
    // float, not from the original value, because the round trip through float is not exact and
    // the regimes are compared for equality.
    expected.precipitation[i] = static_cast<float>(double{pr.back()} * 86400.0 * kDays[m]);
  }
  tas[6 * 14 + 4] = 1e20f;  // cell 4 missing in February of the second year
  grid_testing::WriteNetcdf(dir.File("tas.nc"), t, tas);
  grid_testing::WriteNetcdf(dir.File("pr.nc"), p, pr);
  // Covers two ways of naming NetCDF input: a bare file name for the temperature, and GDAL's
  // NETCDF:"file":variable form for the precipitation.
  const GridRun run =
      RunGrid({"-t", dir.File("tas.nc"), "-p", "NETCDF:\"" + dir.File("pr.nc") + "\":pr", "-o",
               dir.File("out.tif")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("3 years: 5 simulated, 1 missing"), std::string::npos) << run.err;
  // Cell 4 is expected missing in each year, although a single month lacks a value. Row 0 is the
  // latitude 20 and row 1 the latitude -20, in the order of the file's lat axis.
  ExpectCellsAreStations(dir.File("out.tif"), expected,
                         [](int cell) { return cell < 3 ? 20.0 : -20.0; }, {4});
  std::unique_ptr<GDALDataset> out(GDALDataset::Open(dir.File("out.tif").c_str(), GDAL_OF_RASTER));
  EXPECT_STREQ(out->GetRasterBand(3)->GetDescription(), "moisture_regime 2001");
}

TEST(GridProgram, TwelveFilesOrAListAreTheTwelveBands) {
  const TempDir dir;
  const Climate c = MakeClimate(5, 4, 1);
  const RasterSpec raster = Geographic(c);
  WritePair(dir, c, raster);
  ASSERT_EQ(RunGrid({"-t", dir.File("t.tif"), "-p", dir.File("p.tif"), "-o", dir.File("a.tif"),
                     "--quiet"})
                .status,
            0);
  std::vector<std::string> arguments;
  std::string list;
  RasterSpec one = raster;
  one.bands = 1;
  for (int m = 0; m < 12; ++m) {
    const std::string name = "t" + std::to_string(m + 1) + ".tif";
    // Cuts one month's 20 cells out of the full series: month 2 is elements 40 to 59.
    const auto band = [&](const std::vector<double>& v) {
      return std::vector<double>(v.begin() + std::ptrdiff_t{m} * 20,
                                 v.begin() + (std::ptrdiff_t{m} + 1) * 20);
    };
    WriteRaster(dir.File(name), one, band(c.temperature));
    WriteRaster(dir.File("p" + name.substr(1)), one, band(c.precipitation));
    // The files are named in the order of the months, and that order alone says which month a file
    // holds. The precipitation names are derived from the temperature names by exchanging the
    // first letter, t3.tif becoming p3.tif.
    arguments.insert(arguments.end(), {"-t", dir.File(name)});
    list += "p" + name.substr(1) + "\n";  // relative to the list's folder
  }
  dir.Write("p.list", list);
  arguments.insert(arguments.end(),
                   {"-p", "@" + dir.File("p.list"), "-o", dir.File("b.tif"), "--quiet"});
  const GridRun run = RunGrid(arguments);
  ASSERT_EQ(run.status, 0) << run.err;
  // The run from one 12-band file is the reference; 3 bands are the two station bands and the
  // single year.
  for (int b = 1; b <= 3; ++b) {
    EXPECT_EQ(ReadBand(dir.File("a.tif"), b), ReadBand(dir.File("b.tif"), b)) << b;
  }
}

TEST(GridProgram, TheResultDoesNotDependOnTheThreads) {
  const TempDir dir;
  // Wide enough for several tiles and windows.
  const Climate c = MakeClimate(300, 3, 12);
  RasterSpec raster = Geographic(c);
  // 300 columns of 1 degree run from 150W to 150E and stay within one turn of the globe; three
  // rows of 20 degrees run from 40N to 20S.
  raster.geoTransform = std::array<double, 6>{-150.0, 1.0, 0.0, 40.0, 0.0, -20.0};
  WritePair(dir, c, raster);
  for (const char* threads : {"1", "7"}) {
    const GridRun run =
        RunGrid({"-t", dir.File("t.tif"), "-p", dir.File("p.tif"), "-o",
                 dir.File(std::string("out") + threads + ".tif"), "--threads", threads, "--summary",
                 dir.File(std::string("s") + threads + ".csv"), "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  for (int b = 1; b <= 14; ++b) {
    EXPECT_EQ(ReadBand(dir.File("out1.tif"), b), ReadBand(dir.File("out7.tif"), b)) << b;
  }
  // The summaries are compared as text, areas included, so the order in which threads finish must
  // not show even in the last digit written.
  EXPECT_EQ(ReadText(dir.File("s1.csv")), ReadText(dir.File("s7.csv")));
}

// A grid whose row holds more cell-years than a window is simulated in
// tiles of 16 rows, and written in tiles of that size, GeoTIFF and NetCDF
// alike: the same regimes, whatever the threads.
TEST(GridProgram, AGridTooWideForARowIsSimulatedInTiles) {
  const TempDir dir;
  Climate c = MakeClimate(1000, 3, 12);  // 12,000 cell-years a row: tiles of 336 x 16
  // The test climate's spread, repeated along the rows.
  for (std::size_t i = 0; i < c.temperature.size(); ++i) {
    // Takes an element number apart: 3000 cells to a band, 1000 to a row. Element 38005 is in band
    // 12, the second year's January, row 2, column 5.
    const int column = static_cast<int>(i % 1000), row = static_cast<int>(i / 1000) % 3;
    const int band = static_cast<int>(i / 3000);
    c.temperature[i] = TestTemperature(column % 9, row, band / 12, band % 12);
    c.precipitation[i] = TestPrecipitation(column % 9, row, band / 12, band % 12);
  }
  // Unusable cells in two tiles: the first in the grid lies in the second.
  c.temperature[2 * 1000 + 10] = 150.0;
  // These are cells 2010 and 500, both in the first January. With tiles 336 wide, column 10 falls
  // in the first tile and column 500 in the second, so the first tile simulated is not the one
  // with the first cell in row order. 150 lies outside the accepted -99.9 to 99.9.
  c.temperature[500] = 150.0;
  RasterSpec raster = Geographic(c);
  raster.geoTransform = std::array<double, 6>{-150.0, 0.25, 0.0, 40.0, 0.0, -20.0};
  WritePair(dir, c, raster);
  // This grid's rows are 20 degrees tall from 40N, with centres at 30, 10 and -10 degrees, so
  // GeographicLatitude would be wrong here.
  const auto latitude = [](int cell) {
    const int row = cell / 1000;
    return 40.0 - 20.0 * (row + 0.5);
  };
  for (const char* threads : {"1", "5"}) {
    const std::string out = dir.File(std::string("out") + threads + ".tif");
    const GridRun run = RunGrid({"-t", dir.File("t.tif"), "-p", dir.File("p.tif"), "-o", out,
                                 "--threads", threads, "--bands", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The message names cell 500 as column 501, row 1: positions are counted from 1, and first
    // means first in the grid, not first simulated. --quiet drops the summary line but not this
    // message.
    EXPECT_EQ(run.err,
              "smr-grid: 2 cells left missing for values the model cannot use (first at column "
              "501, row 1: temperature of January (150 degrees C) is outside -99.9 to 99.9)\n");
    EXPECT_GT(ExpectCellsAreStations(out, c, latitude, {500, 2010}), 2u);
    std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(out.c_str(), GDAL_OF_RASTER));
    ASSERT_TRUE(dataset);
    int blockWidth = 0, blockHeight = 0;
    // The block size of the file is the tile size of the simulation. Both sides are multiples of
    // 16, which the TIFF format requires of tiles.
    dataset->GetRasterBand(1)->GetBlockSize(&blockWidth, &blockHeight);
    EXPECT_EQ(blockWidth, 336) << threads;
    EXPECT_EQ(blockHeight, 16) << threads;
  }
  for (int b = 1; b <= 14; ++b) {
    EXPECT_EQ(ReadBand(dir.File("out1.tif"), b), ReadBand(dir.File("out5.tif"), b)) << b;
  }
  // Each quantity has 12 bands, one a year, so a step of 13 moves to the next quantity and the
  // next year at once: band 1 is the first quantity in year 1, band 14 the second in year 2. That
  // samples widely without reading all the bands.
  for (int b = 1; b <= static_cast<int>(kValueFields.size()) * 12; b += 13) {
    // Missing (NaN) in both, or equal.
    const std::vector<double> one = ReadBand(dir.File("out1_values.tif"), b);
    const std::vector<double> five = ReadBand(dir.File("out5_values.tif"), b);
    ASSERT_EQ(one.size(), five.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
      // NaN is not equal to itself, so the two missing cells would fail a plain comparison; they
      // must be missing in both files instead.
      EXPECT_TRUE(one[i] == five[i] || (std::isnan(one[i]) && std::isnan(five[i])))
          << b << " " << i;
    }
  }
  const GridRun netcdf = RunGrid({"-t", dir.File("t.tif"), "-p", dir.File("p.tif"), "-o",
                                  dir.File("out.nc"), "--threads", "5", "--quiet"});
  ASSERT_EQ(netcdf.status, 0) << netcdf.err;
  EXPECT_EQ(ReadBand("NETCDF:\"" + dir.File("out.nc") + "\":station_moisture_regime", 1),
            ReadBand(dir.File("out1.tif"), 1));
}

// Grids in other units than the model's are told once per rule, with the
// file of the values and the first cell sampled, whatever the threads.
TEST(GridProgram, WarnsOfValuesThatLookLikeOtherUnits) {
  const TempDir dir;
  Climate c = MakeClimate(5, 4, 1);
  for (std::size_t i = 0; i < c.temperature.size(); ++i) {
    // Cells 10 to 19 of each band are rows 3 and 4 counted from 1, which is why the message names
    // column 1, row 3 as the first.
    if (i % 20 >= 10) c.temperature[i] = 75.0;  // the last two rows in degrees F
    c.precipitation[i] /= 1000.0;               // every cell in metres
  }
  WritePair(dir, c, Geographic(c));
  const std::string expected =
      dir.File("t.tif") +
      ": warning: every monthly temperature is above 40 \u00B0C at 10 of 20 cells sampled (first: "
      "column 1, row 3): degrees F? The model takes \u00B0C; give english units (a CSV units "
      "column, a classic record's units letter) or convert\n"
      "smr-grid: warning: the WHC is below 10 mm at 20 of 20 cells sampled (first: column 1, row "
      "1): metres or centimetres? The WHC is in mm (200 mm is 0.2 m or 20 cm)\n" +
      dir.File("p.tif") +
      ": warning: every monthly precipitation of every year is below 1 mm at 16 of 20 cells "
      "sampled (first: column 1, row 1): metres? Precipitation is in mm (a hyper-arid station can "
      "be this dry; then ignore this)\n";
  // The counts and the first cell are gathered over the whole grid, so the text must be the same
  // for one thread and three, and in the same order: temperature, WHC, precipitation. The WHC is
  // one value for the run, so it is counted at each of the 20 cells. Warnings pass --quiet and
  // leave the status at 0.
  for (const char* threads : {"1", "3"}) {
    const GridRun run =
        RunGrid({"-t", dir.File("t.tif"), "-p", dir.File("p.tif"), "-o", dir.File("out.tif"),
                 "--whc", "0.2", "--threads", threads, "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, expected) << threads;
  }
  // Plausible values are not told.
  const Climate plain = MakeClimate(5, 4, 1);
  WritePair(dir, plain, Geographic(plain));
  const GridRun run = RunGrid(
      {"-t", dir.File("t.tif"), "-p", dir.File("p.tif"), "-o", dir.File("out.tif"), "--quiet"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

TEST(GridProgram, NoDataInAnyMonthLeavesTheCellMissingEverywhere) {
  const TempDir dir;
  Climate c = MakeClimate(5, 4, 2);
  RasterSpec raster = Geographic(c);
  raster.noData = -9999.0;
  // Each gap is in a single month, one late in the series and one at its start. Cell 7 has a
  // complete first year, and is still expected missing in that year's bands too.
  c.temperature[static_cast<std::size_t>(13 * 20 + 7)] = -9999.0;    // cell 7, year 2 February
  c.precipitation[static_cast<std::size_t>(0 * 20 + 12)] = -9999.0;  // cell 12, January
  WritePair(dir, c, raster);
  const GridRun run = RunGrid(
      {"-t", dir.File("t.tif"), "-p", dir.File("p.tif"), "-o", dir.File("out.tif"), "--bands"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("18 simulated, 2 missing"), std::string::npos) << run.err;
  ExpectCellsAreStations(dir.File("out.tif"), c,
                         [&](int cell) { return GeographicLatitude(c, cell); }, {7, 12});
  // --bands writes the values to a second file, named by putting _values before the extension of
  // the -o name.
  const std::string values = dir.File("out_values.tif");
  for (int b = 1; b <= static_cast<int>(kValueFields.size()) * 2; ++b) {
    const std::vector<double> band = ReadBand(values, b);
    for (int cell = 0; cell < 20; ++cell) {
      // In the value bands missing is NaN, not 0 as in the bands of codes. The equality runs both
      // ways: cells 7 and 12 must be NaN, and the other 18 must not be.
      EXPECT_EQ(std::isnan(band[static_cast<std::size_t>(cell)]), cell == 7 || cell == 12)
          << b << " " << cell;
    }
  }
}

TEST(GridProgram, WritesValuesPaletteSummaryAndPicture) {
  const TempDir dir;
  const Climate c = MakeClimate(5, 4, 2);
  WritePair(dir, c, Geographic(c));
  const GridRun run =
      RunGrid({"-t", dir.File("t.tif"), "-p", dir.File("p.tif"), "-o", dir.File("out.tif"),
               "--bands", "--palette", dir.File("colour.tif"), "--summary", dir.File("summary.csv"),
               "--png", dir.File("map.png"), "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Values: field by field, a band per year, equal to the station model's.
  const smr::StationResult station = smr::SimulateStation(
      StationOf(GeographicLatitude(c, 6), c.Cell(c.temperature, 6), c.Cell(c.precipitation, 6)),
      smr::ModelConstants{});
  std::unique_ptr<GDALDataset> values(
      GDALDataset::Open(dir.File("out_values.tif").c_str(), GDAL_OF_RASTER));
  ASSERT_TRUE(values);
  ASSERT_EQ(values->GetRasterCount(), static_cast<int>(kValueFields.size()) * 2);
  EXPECT_EQ(values->GetRasterBand(1)->GetRasterDataType(), GDT_Float32);
  for (std::size_t f = 0; f < kValueFields.size(); ++f) {
    for (std::size_t y = 0; y < 2; ++y) {
      // Bands are grouped by quantity, with the years inside: with two years, the quantity at
      // index 3 in its second year is band 3 * 2 + 1 + 1 = 8.
      const int b = static_cast<int>(f * 2 + y + 1);
      EXPECT_EQ(values->GetRasterBand(b)->GetDescription(),
                std::string(kValueFields[f].name) + " " + std::to_string(y + 1));
      EXPECT_EQ(static_cast<float>(ReadBand(dir.File("out_values.tif"), b)[6]),
                kValueFields[f].Get(station.years[y]))
          << kValueFields[f].name;
    }
  }
  // The palette file: band 1 with a colour table.
  std::unique_ptr<GDALDataset> colour(
      GDALDataset::Open(dir.File("colour.tif").c_str(), GDAL_OF_RASTER));
  ASSERT_TRUE(colour);
  EXPECT_EQ(colour->GetRasterCount(), 1);
  ASSERT_NE(colour->GetRasterBand(1)->GetColorTable(), nullptr);
  // Colour entries are looked up by code, so entry 5 is PERUDIC; c3 is the blue part of a GDAL
  // colour entry.
  EXPECT_EQ(colour->GetRasterBand(1)->GetColorTable()->GetColorEntry(5)->c3, 107);
  EXPECT_EQ(ReadBand(dir.File("colour.tif"), 1), ReadBand(dir.File("out.tif"), 1));
  // The summary: the cells of each regime add up to the grid, the areas to its extent.
  const std::string summary = ReadText(dir.File("summary.csv"));
  std::istringstream in(summary);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "band,code,regime,cells,area_km2");
  // For each output band the cells and the area, added up over its regimes.
  std::map<std::string, std::pair<int, double>> totals;
  const std::vector<double> band1 = ReadBand(dir.File("out.tif"), 1);
  while (std::getline(in, line)) {
    // The positions of the four commas: band up to a, code up to b, regime up to d, cells up to e,
    // and the area after that.
    const std::size_t a = line.find(','), b = line.find(',', a + 1), d = line.find(',', b + 1),
                      e = line.find(',', d + 1);
    const int cells = std::stoi(line.substr(d + 1, e - d - 1));
    totals[line.substr(0, a)].first += cells;
    totals[line.substr(0, a)].second += std::stod(line.substr(e + 1));
    // For the station's moisture regime the count is also checked class by class against the cells
    // of band 1, which the totals alone would not show.
    if (line.starts_with("station_moisture_regime,")) {
      const int code = std::stoi(line.substr(a + 1, b - a - 1));
      EXPECT_EQ(cells, std::count(band1.begin(), band1.end(), static_cast<double>(code))) << line;
    }
  }
  // 25 degrees of longitude from 50N to 70S, less the bowing of the geodesic edges.
  const double kExtent = grid_testing::QuadrangleArea(-70.0, 50.0, 25.0);
  for (const auto& [band, total] : totals) {
    EXPECT_EQ(total.first, 20) << band;
    // The tolerance is 0.2 percent, to allow for cell edges that are geodesic lines while the
    // reference area is bounded by parallels.
    EXPECT_NEAR(total.second, kExtent, kExtent * 2e-3) << band;
  }
  // The picture: a legend swatch for each regime present.
  grid_testing::RegisterGdal();
  std::unique_ptr<GDALDataset> png(GDALDataset::Open(dir.File("map.png").c_str(), GDAL_OF_RASTER));
  ASSERT_TRUE(png);
  EXPECT_GT(png->GetRasterXSize(), 640 / 2);
  EXPECT_STREQ(png->GetDriver()->GetDescription(), "PNG");
}

TEST(GridProgram, ANetcdfOutputCarriesFlagsAndTheGrid) {
  const TempDir dir;
  const Climate c = MakeClimate(5, 4, 2);
  WritePair(dir, c, Geographic(c));
  const GridRun tif = RunGrid(
      {"-t", dir.File("t.tif"), "-p", dir.File("p.tif"), "-o", dir.File("out.tif"), "--quiet"});
  ASSERT_EQ(tif.status, 0) << tif.err;
  const GridRun nc =
      RunGrid({"-t", dir.File("t.tif"), "-p", dir.File("p.tif"), "-o", dir.File("out.nc"),
               "--quiet", "--png", dir.File("map.png"), "--bands"});
  ASSERT_EQ(nc.status, 0) << nc.err;
  // tifBand is the first GeoTIFF band with the same content as the variable; a variable with
  // several years continues in the bands after it.
  struct Case {
    const char* variable;
    int tifBand;
    const char* meanings;
  };
  const Case kCases[] = {
      {"station_moisture_regime", 1, "ARIDIC XERIC USTIC UDIC PERUDIC UNDEFINED"},
      {"station_temperature_regime", 2,
       "PERGELIC CRYIC FRIGID MESIC THERMIC HYPERTHERMIC ISO_FRIGID ISO_MESIC ISO_THERMIC "
       "ISO_HYPERTHERMIC"},
      {"moisture_regime", 3, "ARIDIC XERIC USTIC UDIC PERUDIC UNDEFINED"},
  };
  for (const Case& k : kCases) {
    const std::string name = "NETCDF:\"" + dir.File("out.nc") + "\":" + k.variable;
    std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(name.c_str(), GDAL_OF_RASTER));
    ASSERT_TRUE(dataset) << name;
    // A variable has a band for each year, so moisture_regime has two here and the station
    // variables one each. Its band b matches GeoTIFF band 3 + b - 1.
    EXPECT_EQ(dataset->GetRasterCount(), k.tifBand == 3 ? 2 : 1);
    for (int b = 1; b <= dataset->GetRasterCount(); ++b) {
      EXPECT_EQ(ReadBand(name, b), ReadBand(dir.File("out.tif"), k.tifBand + b - 1)) << k.variable;
    }
    double transform[6];
    ASSERT_EQ(dataset->GetGeoTransform(transform), CE_None);
    EXPECT_NEAR(transform[0], -10.0, 1e-9);
    EXPECT_NEAR(transform[3], 50.0, 1e-9);
    EXPECT_NEAR(transform[5], -30.0, 1e-9);
    ASSERT_NE(dataset->GetSpatialRef(), nullptr) << k.variable;
    EXPECT_TRUE(dataset->GetSpatialRef()->IsGeographic());
    // GDAL's NetCDF driver gives a variable's attribute as the metadata item variable#attribute.
    // In flag_meanings blanks separate the names, so a name of two words is joined by an
    // underscore, ISO_MESIC where the GeoTIFF's category is ISO MESIC.
    const char* meanings =
        dataset->GetMetadataItem((std::string(k.variable) + "#flag_meanings").c_str());
    ASSERT_NE(meanings, nullptr) << k.variable;
    EXPECT_STREQ(meanings, k.meanings);
    const char* values =
        dataset->GetMetadataItem((std::string(k.variable) + "#flag_values").c_str());
    ASSERT_NE(values, nullptr);
    // Only the beginning is compared, because the number of codes differs: six moisture regimes,
    // ten temperature regimes.
    EXPECT_TRUE(std::string(values).starts_with("{1,2,3,4,5,6")) << values;
    int has = 0;
    EXPECT_EQ(dataset->GetRasterBand(1)->GetNoDataValue(&has), 0.0);
    EXPECT_TRUE(has);
  }
  EXPECT_TRUE(dir.Exists("map.png"));
  EXPECT_FALSE(dir.Exists("out.nc.aux.xml"));
  // The values: a variable per quantity, a band per year, equal to the model's.
  const smr::StationResult station = smr::SimulateStation(
      StationOf(GeographicLatitude(c, 13), c.Cell(c.temperature, 13), c.Cell(c.precipitation, 13)),
      smr::ModelConstants{});
  // Unlike the GeoTIFF, which numbers its bands through all the quantities, the NetCDF file has a
  // variable for each, so the band is simply the year. Cell 13 is row 2, column 3, at 25S.
  for (const ValueField& field : kValueFields) {
    const std::string name =
        "NETCDF:\"" + dir.File("out_values.nc") + "\":" + std::string(field.name);
    for (int y = 0; y < 2; ++y) {
      EXPECT_EQ(static_cast<float>(ReadBand(name, y + 1)[13]),
                field.Get(station.years[static_cast<std::size_t>(y)]))
          << field.name << " " << y;
    }
  }
}

// An old file of that name, to be left as it was by a failed run.
constexpr const char* kOld = "old output\n";

TEST(GridProgram, RefusesInputThatDoesNotFitAndLeavesOutputsAlone) {
  // The two members with defaults come last, so a case that uses the usual names can leave them
  // out.
  struct Case {
    const char* label;
    std::function<void(const TempDir&)> make;
    std::vector<std::string> extra;  // arguments after -t T -p p.tif -o out.tif
    int status;
    const char* message;
    std::string temperature = "t.tif";
    std::string output = "out.tif";
  };
  const Climate c = MakeClimate(5, 4, 1);
  const RasterSpec raster = Geographic(c);
  // Makes a function that writes a good temperature file and a precipitation file altered by
  // changeP. changeP is captured by value because the parameter is gone by the time a case runs;
  // raster and c are captured by reference and outlive the table.
  const auto pair = [&](const std::function<void(RasterSpec&)>& changeP) {
    return [&, changeP](const TempDir& dir) {
      RasterSpec p = raster;
      changeP(p);
      WriteRaster(dir.File("t.tif"), raster, c.temperature);
      std::vector<double> values = c.precipitation;
      // Fits the number of values to the altered size: 13 bands of 20 cells need 260, so 20 are
      // added as 10.0. Their meaning does not matter, since the run must be refused.
      values.resize(static_cast<std::size_t>(p.bands) * static_cast<std::size_t>(p.width) *
                        static_cast<std::size_t>(p.height),
                    10.0);
      WriteRaster(dir.File("p.tif"), p, values);
    };
  };
  const Case kCases[] = {
      {"p has 13 bands",
       pair([](RasterSpec& p) { p.bands = 13; }),
       {},
       2,
       "p.tif has 13 bands: 12 (monthly normals) or 12 x Y"},
      {"p has 2 years",
       pair([](RasterSpec& p) { p.bands = 24; }),
       {},
       2,
       "p.tif: 2 years of months where "},
      {"p is wider", pair([](RasterSpec& p) { p.width = 6; }), {}, 2, "p.tif: 6 x 4 cells where "},
      {"p is shifted",
       pair([](RasterSpec& p) { (*p.geoTransform)[3] = 51.0; }),
       {},
       2,
       "p.tif: geotransform (-10, 5, 0, 51, 0, -30) differs from "},
      {"p is projected",
       pair([](RasterSpec& p) { p.crs = "EPSG:3857"; }),
       {},
       2,
       "p.tif: coordinate system 'WGS 84 / Pseudo-Mercator' differs from "},
      {"no georeferencing",
       pair([](RasterSpec& p) {
         p.crs.clear();
         p.geoTransform.reset();
       }),
       {},
       2,
       "p.tif: geotransform (none) differs"},
      {"p is missing",
       [&](const TempDir& dir) { WriteRaster(dir.File("t.tif"), raster, c.temperature); },
       {},
       1,
       "cannot read "},
      {"the output is an input",
       pair([](RasterSpec&) {}),
       {"--png", "p.tif"},
       2,
       "p.tif is an output and also an input"},
      {"a list that cannot be read",
       pair([](RasterSpec&) {}),
       {},
       1,
       "nowhere.list of --temperature",
       "@nowhere.list"},
      {"a list of three",
       [&](const TempDir& dir) {
         pair([](RasterSpec&) {})(dir);
         // The blank line is not counted as a name: the expected message speaks of 3 files.
         dir.Write("three.list", "t.tif\nt.tif\n\nt.tif\n");
       },
       {},
       2,
       "three.list names 3 files for --temperature: one, or twelve",
       "@three.list"},
      {"bad units",
       pair([](RasterSpec& p) { p.units = "inches"; }),
       {},
       2,
       "units 'inches' of the precipitation are not ones smr-grid knows"},
      {"a constant out of range",
       pair([](RasterSpec&) {}),
       {"--fcd", "2"},
       2,
       "Try 'smr-grid --help'"},
  };
  for (const Case& k : kCases) {
    const TempDir dir;
    k.make(dir);
    // Old outputs, sidecar included, are put in place before the run, so the checks below can tell
    // untouched files from ones that were rewritten or removed.
    dir.Write("out.tif", kOld);
    dir.Write("out.tif.aux.xml", kOld);
    // The @ that marks a list has to stay in front of the full path, so it is taken off, the
    // folder added, and it is put back.
    const std::string t = k.temperature.starts_with("@") ? "@" + dir.File(k.temperature.substr(1))
                                                         : dir.File(k.temperature);
    std::vector<std::string> arguments = {
        "-t", t, "-p", dir.File("p.tif"), "-o", dir.File(k.output)};
    for (const std::string& a : k.extra) {
      // Only extras ending in .tif are file names and get the folder in front; options and numbers
      // such as --fcd and 2 pass as they are.
      arguments.push_back(a.ends_with(".tif") ? dir.File(a) : a);
    }
    const GridRun run = RunGrid(arguments);
    EXPECT_EQ(run.status, k.status) << k.label << ": " << run.err;
    EXPECT_NE(run.err.find(k.message), std::string::npos) << k.label << ": " << run.err;
    EXPECT_EQ(ReadText(dir.File("out.tif")), kOld) << k.label;
    EXPECT_EQ(ReadText(dir.File("out.tif.aux.xml")), kOld) << k.label;
    // No file with .tmp in its name may stay behind, whatever stage the run reached before it was
    // refused.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
          << k.label << ": " << entry.path();
    }
  }
}

// A run in which no cell could be simulated fails with the first reason,
// and leaves the older outputs as they were; one cell simulated is a run.
TEST(GridProgram, ARunThatSimulatesNoCellFailsWithTheFirstReason) {
  struct Case {
    const char* label;
    std::function<void(Climate&)> change;
    int status;
    std::string message;  // the whole message; empty for a run that succeeds
  };
  constexpr double kNoData = -9999.0;
  const auto each = [](std::vector<double>& values, const std::function<double(double)>& f) {
    for (double& v : values) v = f(v);
  };
  const std::string kelvinHint = "; every temperature is above 99.9 °C: kelvin given as degrees C?";
  const Case kCases[] = {
      {"kelvin without units",
       [&](Climate& c) { each(c.temperature, [](double v) { return v + 273.15; }); }, 1,
       "smr-grid: no cell simulated of 20: 20 cells have values the model cannot use (first at "
       "column 1, row 1: temperature of January (286.55 degrees C) is outside -99.9 to 99.9)" +
           kelvinHint + "\n"},
      {"kelvin where not no-data",
       [&](Climate& c) {
         // Cells 0 to 9 become no-data and the rest kelvin. The expected message counts only the
         // 10 others and starts at cell 10, column 1, row 3. The no-data cells count neither as
         // unusable values nor against the hint that every temperature is too high.
         for (std::size_t i = 0; i < c.temperature.size(); ++i) {
           c.temperature[i] = i % 20 < 10 ? kNoData : c.temperature[i] + 273.15;
         }
       },
       1,
       "smr-grid: no cell simulated of 20: 10 cells have values the model cannot use (first at "
       "column 1, row 3: temperature of January (272.55 degrees C) is outside -99.9 to 99.9)" +
           kelvinHint + "\n"},
      {"negative precipitation",
       [&](Climate& c) { each(c.precipitation, [](double v) { return -1.0 - v; }); }, 1,
       "smr-grid: no cell simulated of 20: 20 cells have values the model cannot use (first at "
       "column 1, row 1: precipitation of January is negative (-8.5), a missing value?)\n"},
      {"every cell no-data",
       [&](Climate& c) { each(c.temperature, [](double) { return kNoData; }); }, 1,
       "smr-grid: no cell simulated of 20: every cell has a missing (no-data) month\n"},
      {"one cell in degrees C",
       [&](Climate& c) {
         // Leaves cell 7 alone in degrees C and shifts the other 19 out of range. One usable cell
         // is enough for status 0, and then the old output must be replaced.
         for (std::size_t i = 0; i < c.temperature.size(); ++i) {
           if (i % 20 != 7) c.temperature[i] += 273.15;
         }
       },
       0, ""},
  };
  for (const Case& k : kCases) {
    const TempDir dir;
    Climate c = MakeClimate(5, 4, 1);
    k.change(c);
    RasterSpec raster = Geographic(c);
    raster.noData = kNoData;
    WritePair(dir, c, raster);
    dir.Write("out.tif", kOld);
    dir.Write("out.tif.aux.xml", kOld);
    // Three threads may meet unusable cells in any order; the message must still name the first
    // one in the grid.
    const GridRun run = RunGrid({"-t", dir.File("t.tif"), "-p", dir.File("p.tif"), "-o",
                                 dir.File("out.tif"), "--quiet", "--threads", "3"});
    EXPECT_EQ(run.status, k.status) << k.label << ": " << run.err;
    if (k.status == 0) {
      EXPECT_NE(ReadText(dir.File("out.tif")), kOld) << k.label;
      // The rest of the loop is about failed runs: the exact message, the old files untouched and
      // no temporary file left. A successful case has no message in the table to compare.
      continue;
    }
    EXPECT_EQ(run.err, k.message) << k.label;
    EXPECT_EQ(ReadText(dir.File("out.tif")), kOld) << k.label;
    EXPECT_EQ(ReadText(dir.File("out.tif.aux.xml")), kOld) << k.label;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
          << k.label << ": " << entry.path();
    }
  }
}

// The outputs take their names as smr-batch's do: a symbolic link's target
// is replaced and the link stays, a replaced file keeps its mode, and two
// outputs that are one file are a usage error before anything is written.
TEST(GridProgram, OutputsTakeTheirNamesAsSmrBatchsDo) {
  const TempDir dir;
  const Climate c = MakeClimate(5, 4, 1);
  WritePair(dir, c, Geographic(c));
  dir.Write("real.tif", "old\n");
  // The link's target is relative and so is resolved in the link's own folder, next to real.tif.
  std::filesystem::create_symlink("real.tif", dir.File("link.tif"));
  dir.Write("areas.csv", "old\n");
  ::chmod(dir.File("areas.csv").c_str(), 0640);
  const std::vector<std::string> base = {"-t", dir.File("t.tif"), "-p", dir.File("p.tif"),
                                         "--quiet"};
  std::vector<std::string> arguments = base;
  arguments.insert(arguments.end(),
                   {"-o", dir.File("link.tif"), "--summary", dir.File("areas.csv")});
  GridRun run = RunGrid(arguments);
  ASSERT_EQ(run.status, 0) << run.err;
  // Writing a new file and renaming it over the link's own name would turn the link into a plain
  // file. The new raster must be in real.tif and the link still be a link.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.tif")));
  ExpectCellsAreStations(dir.File("real.tif"), c,
                         [&](int cell) { return GeographicLatitude(c, cell); });
  // The word struct is needed here, because the function stat hides the type of the same name.
  struct stat info {};
  ASSERT_EQ(::stat(dir.File("areas.csv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_NE(dir.Read("areas.csv"), "old\n");

  arguments = base;
  // map.png and ./map.png are two spellings of one file, so comparing the names as text would not
  // find the clash. Neither out.tif nor map.png may exist afterwards.
  arguments.insert(arguments.end(), {"-o", dir.File("out.tif"), "--png", dir.File("map.png"),
                                     "--summary", dir.File("./map.png")});
  run = RunGrid(arguments);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find(" are the same output file"), std::string::npos) << run.err;
  EXPECT_FALSE(dir.Exists("out.tif"));
  EXPECT_FALSE(dir.Exists("map.png"));
}

TEST(GridProgram, RefusesACurvilinearNetcdfGrid) {
  const TempDir dir;
  grid_testing::WriteCurvilinearNetcdf(dir.File("tas.nc"));
  // Tried without and with --latitude: a latitude given by hand makes up for absent
  // georeferencing, but not for a grid whose cells are located by 2-D arrays.
  for (const bool latitude : {false, true}) {
    std::vector<std::string> arguments = {"-t", dir.File("tas.nc"), "-p", dir.File("tas.nc"),
                                          "-o", dir.File("out.tif")};
    if (latitude) arguments.insert(arguments.end(), {"--latitude", "40"});
    const GridRun run = RunGrid(arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("tas.nc locates its cells by 2-D latitude and longitude arrays (a "
                           "curvilinear grid), which smr-grid does not read"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(dir.Exists("out.tif"));
  }
}

TEST(GridProgram, AGridWithoutGeoreferencingNeedsALatitude) {
  const TempDir dir;
  const Climate c = MakeClimate(5, 4, 1);
  RasterSpec raster = Geographic(c);
  raster.geoTransform.reset();
  raster.crs.clear();
  WritePair(dir, c, raster);
  const std::vector<std::string> base = {"-t", dir.File("t.tif"),   "-p",     dir.File("p.tif"),
                                         "-o", dir.File("out.tif"), "--quiet"};
  // Both files lack georeferencing alike, so the pair itself agrees; what is refused is a grid
  // whose latitudes cannot be known.
  GridRun run = RunGrid(base);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("t.tif has no georeferencing: give every cell's latitude with "
                         "--latitude DEG"),
            std::string::npos)
      << run.err;
  std::vector<std::string> withLatitude = base;
  // The value starts with a minus sign and must be taken as the option's argument, not as another
  // option. The latitude then holds for each cell, whatever its row.
  withLatitude.insert(withLatitude.end(), {"--latitude", "-33.5"});
  run = RunGrid(withLatitude);
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectCellsAreStations(dir.File("out.tif"), c, [](int) { return -33.5; });
}

// CF files as xarray writes them through netCDF4 make HDF5 print errors on
// every thread that reads them without having silenced it; none may reach
// standard error, whatever thread reads or writes, while an unreadable file
// still gets GDAL's message. The windows go to whichever thread is free, so
// each threaded run is repeated.
TEST(GridProgram, NetcdfOnManyThreadsPrintsNoHdf5Diagnostics) {
  const TempDir dir;
  // The built program is started because HDF5 prints to the process's own standard error, which
  // RunGrid's string stream would not catch.
  const std::string program = testing_support::BuiltProgram("grid/smr-grid");
  const std::string tas = testing_support::SourceFile("grid/testdata/xarray_tas.nc");
  const std::string pr = testing_support::SourceFile("grid/testdata/xarray_pr.nc");
  const std::string bytes = ReadText(tas);
  // Half of a real file keeps its beginning but loses later data, so the run must end in status 1
  // with the program's own message.
  dir.Write("cut.nc", bytes.substr(0, bytes.size() / 2));
  struct Case {
    const char* label;
    std::string temperature, output, threads;
    int status;
    const char* message;
  };
  const Case kCases[] = {
      {"one thread", tas, "one.tif", "1", 0, "smr-grid: 36 x 18 cells, 30 years: 648 simulated"},
      {"GeoTIFF", tas, "many.tif", "8", 0, "smr-grid: 36 x 18 cells, 30 years: 648 simulated"},
      {"NetCDF", tas, "many.nc", "4", 0, "smr-grid: 36 x 18 cells, 30 years: 648 simulated"},
      {"a file cut short", dir.File("cut.nc"), "cut.tif", "4", 1, "smr-grid: cannot read "},
  };
  for (const Case& c : kCases) {
    // A single-threaded run is not subject to the scheduling and is done once; the threaded ones
    // are done four times each.
    for (int attempt = 0; attempt < (c.threads == "1" ? 1 : 4); ++attempt) {
      const testing_support::ProcessResult run = testing_support::RunProgram(
          program, {"-t", c.temperature, "-p", pr, "-o", c.output, "--threads", c.threads},
          dir.path(), "");
      EXPECT_EQ(run.exitStatus, c.status) << c.label << ": " << run.errors;
      EXPECT_TRUE(run.errors.starts_with(c.message)) << c.label << ": " << run.errors;
      EXPECT_EQ(run.errors.find("HDF5"), std::string::npos) << c.label << ": " << run.errors;
    }
  }
  // Two station bands and 30 years make 32. Both files come from the loop above, written in the
  // folder the program was started in.
  for (int b = 1; b <= 32; ++b) {
    EXPECT_EQ(ReadBand(dir.File("one.tif"), b), ReadBand(dir.File("many.tif"), b)) << b;
  }
}

// A failure met through GDAL names the file and the system's cause, never
// GDAL's internals or a temporary name: files that are not there, and
// writes refused for their size (a shell's ulimit -f, SIGXFSZ ignored: the
// same path through GDAL as a full disk, with EFBIG for ENOSPC).
TEST(GridProgram, FailuresThroughGdalNameTheFileAndTheCause) {
  const TempDir dir;
  const Climate c = MakeClimate(5, 4, 1);
  WritePair(dir, c, Geographic(c));
  const std::string t = dir.File("t.tif"), p = dir.File("p.tif");
  struct Case {
    const char* label;
    std::vector<std::string> arguments;
    std::string message;
  };
  // Here the whole message is compared. The name is repeated as it was given, with the NETCDF
  // prefix and the variable, followed by the system's text for the error.
  const Case kInProcess[] = {
      {"a missing GeoTIFF",
       {"-t", t, "-p", dir.File("none.tif"), "-o", dir.File("out.tif")},
       "smr-grid: cannot read " + dir.File("none.tif") + ": No such file or directory\n"},
      {"a missing NetCDF variable",
       {"-t", "NETCDF:\"" + dir.File("none.nc") + "\":tas", "-p", p, "-o", dir.File("out.tif")},
       "smr-grid: cannot read NETCDF:\"" + dir.File("none.nc") +
           "\":tas: No such file or directory\n"},
      {"a missing folder",
       {"-t", t, "-p", p, "-o", dir.File("none/out.tif")},
       "smr-grid: cannot write " + dir.File("none/out.tif") + ": No such file or directory\n"},
      {"a missing NetCDF folder",
       {"-t", t, "-p", p, "-o", dir.File("none/out.nc")},
       "smr-grid: cannot write " + dir.File("none/out.nc") + ": No such file or directory\n"},
  };
  for (const Case& k : kInProcess) {
    const GridRun run = RunGrid(k.arguments);
    EXPECT_EQ(run.status, 1) << k.label;
    EXPECT_EQ(run.err, k.message) << k.label;
  }
  const std::string program = testing_support::BuiltProgram("grid/smr-grid");
  const std::string tas = testing_support::SourceFile("grid/testdata/xarray_tas.nc");
  const std::string pr = testing_support::SourceFile("grid/testdata/xarray_pr.nc");
  for (const char* output : {"big.tif", "big.nc"}) {
    const TempDir out;
    out.Write(output, kOld);
    // After -c and the script, sh takes the next argument as $0 and the rest as $@, so exec runs
    // the program with its arguments. An ignored signal stays ignored across exec, so a write over
    // the limit comes back as an error instead of killing the process.
    const testing_support::ProcessResult run =
        testing_support::RunProgram("/bin/sh",
                                    {"-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\"",
                                     program, "-t", tas, "-p", pr, "-o", output},
                                    out.path(), "");
    EXPECT_EQ(run.exitStatus, 1) << output << ": " << run.errors;
    EXPECT_EQ(run.errors, "smr-grid: cannot write " + std::string(output) + ": File too large\n")
        << output;
    // The old output must survive with its content, and the loop below allows no other file in the
    // folder, so a half-written temporary file has to be removed too.
    EXPECT_EQ(out.Read(output), kOld) << output;
    for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
      EXPECT_EQ(entry.path().filename().string(), output);
    }
  }
}

TEST(GridProgram, TheBuiltProgramAnswersHelpVersionAndUsage) {
  const TempDir dir;
  const std::string program = testing_support::BuiltProgram("grid/smr-grid");
  auto result = testing_support::RunProgram(program, {"--help"}, dir.path(), "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, HelpText());
  result = testing_support::RunProgram(program, {"--version"}, dir.path(), "");
  EXPECT_EQ(result.exitStatus, 0);
  // Only the beginning is compared, so a new version number does not touch this test.
  EXPECT_TRUE(result.output.starts_with("smr-grid ")) << result.output;
  // Neither -p nor -o is given, and the first one lacking is named. Status 2 shows that the
  // command line is judged before the absent t.tif is opened, which would give status 1 as in the
  // next run.
  result = testing_support::RunProgram(program, {"-t", "t.tif"}, dir.path(), "");
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.errors,
            "smr-grid: --precipitation is required\nTry 'smr-grid --help' for more "
            "information.\n");
  result = testing_support::RunProgram(program, {"-t", "t.tif", "-p", "p.tif", "-o", "o.tif"},
                                       dir.path(), "");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(result.errors.starts_with("smr-grid: cannot read t.tif: ")) << result.errors;
  EXPECT_FALSE(dir.Exists("o.tif"));
}

}  // namespace
}  // namespace grid
