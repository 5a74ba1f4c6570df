// A climate variable on a grid, as GDAL reads it: one raster of 12 or 12 x Y
// bands (January first), a NetCDF variable whose CF time axis gives the
// years, or twelve single-band rasters in month order. Describing a variable
// settles where each monthly band lives and how its values become degrees C
// or mm; a WindowReader (one per thread: GDAL handles are not shared) reads
// a window of cells in that layout.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/failure.h"
#include "grid/options.h"
#include "grid/units.h"

class GDALDataset;
class GDALRasterBand;

namespace grid {

// A band's values in the unit it states: its own scale and offset applied
// first, then the command line's (raw * scale + offset).
Scaling BandScaling(GDALRasterBand& band, const Scaling& scaling);

// The grid a raster lies on.
struct Grid {
  int width = 0;
  int height = 0;
  std::optional<std::array<double, 6>> geoTransform;  // GDAL's affine transform
  std::string crsWkt;                                 // empty: no coordinate system
  bool curvilinear = false;  // 2-D latitude and longitude arrays (GDAL's geolocation)
};

// One month of one year: a band of one of the files, and the conversion of
// its raw values: (raw * scale + offset) * factor + shift, raw == noData
// (or NaN) being missing.
struct MonthBand {
  std::size_t file = 0;
  int band = 1;  // from 1, as GDAL counts
  double scale = 1.0, offset = 0.0;
  double factor = 1.0, shift = 0.0;
  std::optional<double> noData;
  bool float32 = false;  // a Float32 band: no-data is matched in single precision
};

struct VariableLayout {
  Variable variable = Variable::Temperature;
  std::vector<std::string> files;  // the names GDAL opens
  std::vector<std::string> paths;  // every file on disk that they read
  std::vector<MonthBand> months;   // 12 x years, January of the first year first
  std::size_t years = 0;
  std::optional<int> firstYear;  // from a CF time axis
  Grid grid;
  int blockRows = 1;  // the rows of the first file's blocks
};

// Opens each file of the variable once and describes it. `files` are one
// or twelve names (an @LIST already expanded).
[[nodiscard]] std::optional<cli::Failure> DescribeVariable(Variable variable,
                                                           const std::vector<std::string>& files,
                                                           const Scaling& scaling,
                                                           VariableLayout& layout);

// Whether two grids are the same: size, geotransform (to a millionth of a
// cell) and coordinate system. `what` names the second in the message.
[[nodiscard]] std::optional<cli::Failure> CheckSameGrid(const Grid& first,
                                                        const std::string& firstName,
                                                        const Grid& second,
                                                        const std::string& secondName);

class WindowReader {
 public:
  explicit WindowReader(const VariableLayout& layout);
  ~WindowReader();
  WindowReader(const WindowReader&) = delete;
  WindowReader& operator=(const WindowReader&) = delete;

  // Reads the w x h cells from column x0, row y0 into out: cell c (row by
  // row) month k at [c * months + k], converted, NaN where missing.
  [[nodiscard]] std::optional<cli::Failure> Read(int x0, int y0, int w, int h,
                                                 std::vector<float>& out);

 private:
  const VariableLayout& layout_;
  std::vector<GDALDataset*> datasets_;  // opened on first use
  std::vector<double> raw_;
  // The months of each file, in order: one call reads all bands of a file.
  struct FileBands {
    std::size_t file;
    std::size_t firstMonth;
    std::vector<int> bands;
  };
  std::vector<FileBands> reads_;
};

}  // namespace grid
