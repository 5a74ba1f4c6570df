// Synthetic climate rasters for the tests, written with GDAL, and a climate
// that gives a spread of regimes over a small grid.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "smr/colours.h"
#include "smr/model.h"

namespace grid_testing {

// GDAL's drivers, registered once.
void RegisterGdal();

struct RasterSpec {
  int width = 4;
  int height = 3;
  int bands = 12;
  std::optional<std::array<double, 6>> geoTransform =
      std::array<double, 6>{-10.0, 5.0, 0.0, 50.0, 0.0, -5.0};
  std::string crs = "EPSG:4326";  // any text GDAL's SetFromUserInput takes; empty: none
  bool float64 = false;           // Float32 otherwise
  bool int16 = false;
  std::optional<double> noData;
  std::string units;
  std::optional<double> scale, offset;
};

// values[(band * height + row) * width + column].
void WriteRaster(const std::string& path, const RasterSpec& raster,
                 const std::vector<double>& values);

// A NetCDF file of one variable (time, lat, lon) with CF coordinates and no
// grid mapping; data[(t * lats + y) * lons + x]; latitudes north to south.
struct NetcdfSeries {
  std::string variable = "tas";
  std::string units;
  std::vector<double> time;
  std::string timeUnits = "days since 1990-01-01";
  std::string calendar = "standard";
  std::vector<double> lat, lon;
  std::optional<float> fillValue;
  std::string secondVariable;  // another variable of the same shape, or none
};
void WriteNetcdf(const std::string& path, const NetcdfSeries& series,
                 const std::vector<float>& data);

// A NetCDF variable tas(time, y, x) of 12 months located by 2-D latitude
// and longitude arrays (a curvilinear grid of 3 x 2 cells).
void WriteCurvilinearNetcdf(const std::string& path);

// Band `band` (from 1) of a raster, row by row, as doubles.
std::vector<double> ReadBand(const std::string& path, int band);

// A PNG picture decoded by GDAL's PNG driver: red, green, blue planes;
// width 0 when it cannot be read.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // band by band
  smr::Colour At(int x, int y) const {
    const std::size_t plane = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const auto i = static_cast<std::size_t>(std::int64_t{y} * width + x);
    return {rgb[i], rgb[plane + i], rgb[2 * plane + i]};
  }
};
Picture Decode(const std::string& png);

// A climate with a spread of regimes: dry in column 0 to wet in the last,
// warm in row 0 to cold in the last, winter or summer rain by the year.
// Degrees C and mm, cell (column, row), year from 0, month from 0.
float TestTemperature(int column, int row, int year, int month);
float TestPrecipitation(int column, int row, int year, int month);

// The station-years of a cell at `latitude` as smr-batch's CSV reader
// makes them (whole minutes), from the two functions above or given
// arrays (cells' months January first, year by year).
std::vector<smr::StationYear> StationOf(double latitude, const std::vector<float>& temperature,
                                        const std::vector<float>& precipitation);

// The area in km2 between two parallels over `degrees` of longitude on the
// WGS 84 ellipsoid, from the authalic latitude formula.
double QuadrangleArea(double lat1, double lat2, double degrees);

}  // namespace grid_testing
