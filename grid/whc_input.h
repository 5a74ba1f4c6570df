// The water holding capacity of each cell, from a one-band raster of the
// soil: on the climate grid it is read cell by cell; on any other grid GDAL's
// warper averages its cells onto the climate grid's cells (into the climate
// grid's coordinate system and geotransform), window by window as the run
// reads them. A WhcReader (one per thread: GDAL handles are not shared)
// reads a window of cells.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/failure.h"
#include "grid/options.h"
#include "grid/raster_input.h"

class GDALDataset;

namespace grid {

struct WhcWarp;

// Where a run's WHC comes from, and how its raw values become mm:
// (raw * scale + offset) * factor, raw == noData (or NaN) missing.
struct WhcLayout {
  std::string file;                // the name GDAL opens
  std::vector<std::string> paths;  // every file on disk that it reads
  bool warped = false;             // not on the climate grid: averaged onto it
  Grid climate;                    // the grid it is read on
  double scale = 1.0, offset = 0.0, factor = 1.0;
  std::optional<double> noData;
};

// Opens the raster once and settles how it is read on `climate` (the grid
// of `climateName`): a file that cannot be read is a file failure, one of
// several bands, unknown units or a grid that cannot be warped onto the
// climate grid refused input.
[[nodiscard]] std::optional<cli::Failure> DescribeWhc(const std::string& file,
                                                      const Scaling& scaling, const Grid& climate,
                                                      const std::string& climateName,
                                                      WhcLayout& layout);

class WhcReader {
 public:
  // A warped raster is warped in parts that read about `sourceCellsPerPart`
  // cells of it at a time (4 Mi: 32 MB of doubles).
  explicit WhcReader(const WhcLayout& layout,
                     std::size_t sourceCellsPerPart = std::size_t{1} << 22);
  ~WhcReader();
  WhcReader(const WhcReader&) = delete;
  WhcReader& operator=(const WhcReader&) = delete;

  // Reads the w x h cells from column x0, row y0 into out, row by row, in
  // mm: NaN where the raster has no value or one not above 0.
  [[nodiscard]] std::optional<cli::Failure> Read(int x0, int y0, int w, int h,
                                                 std::vector<float>& out);

 private:
  const WhcLayout& layout_;
  // Opened on first use: the raster on the climate grid, or the warper of one on another.
  GDALDataset* dataset_ = nullptr;
  std::unique_ptr<WhcWarp> warp_;
  std::size_t sourceCellsPerPart_;
  std::vector<double> part_;
  std::vector<double> raw_;
};

// What the class raster's metadata says of the WHC: the number of mm every
// cell was simulated with, or the file, whether it was warped and its
// scaling. GeoTIFF metadata items, or NetCDF global attributes.
struct WhcRecord {
  std::string name;
  std::string value;
};
std::vector<WhcRecord> WhcMetadata(const Options& options, const WhcLayout* layout);
// Writes them into the class raster; false when GDAL refuses them.
[[nodiscard]] bool RecordWhc(GDALDataset& classes, bool netcdf,
                             const std::vector<WhcRecord>& records);

}  // namespace grid
