// The rasters a grid run writes. Each is made under a temporary name beside
// its own and renamed over it, with its GDAL sidecar (.aux.xml, where the
// GeoTIFF keeps its category names), only when every output of the run is
// complete, so a failed run leaves every older file as it was.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/failure.h"
#include "grid/raster_input.h"

class GDALDataset;
class GDALMDArray;

namespace grid {

class PendingRaster {
 public:
  explicit PendingRaster(std::string path);
  ~PendingRaster();  // removes the temporary file and sidecar unless committed
  PendingRaster(const PendingRaster&) = delete;
  PendingRaster& operator=(const PendingRaster&) = delete;

  // A GeoTIFF (compressed, in strips of `rowsPerStrip` rows: the windows'
  // height, so that every window writes whole blocks) of `bands` bands of
  // Byte or Float32 on `grid` (its geotransform and coordinate system copied).
  [[nodiscard]] std::optional<cli::Failure> CreateGeoTiff(const Grid& grid, int bands, bool float32,
                                                          int rowsPerStrip);
  // A NetCDF file with CF coordinates and grid mapping: the class variables
  // (station_moisture_regime and station_temperature_regime on y, x;
  // moisture_regime on year, y, x) with flag_values/flag_meanings, or with
  // `values` one Float32 variable on year, y, x per value field.
  [[nodiscard]] std::optional<cli::Failure> CreateNetcdf(const Grid& grid, std::size_t years,
                                                         std::optional<int> firstYear, bool values);
  GDALDataset& dataset() { return *dataset_; }
  // Writes a window of `bands` bands, band by band ([band][row][column]).
  [[nodiscard]] std::optional<cli::Failure> WriteWindow(int x0, int y0, int w, int h, int bands,
                                                        bool float32, const void* data);
  // The GDAL name of its first band or class variable, once closed.
  std::string FirstBandName() const;
  // Flushes and closes the file (and writes its sidecar).
  [[nodiscard]] std::optional<cli::Failure> Close();
  // Renames the closed file and its sidecar (an older sidecar of that name
  // goes, so that no stale category names stay beside the new file).
  [[nodiscard]] std::optional<cli::Failure> Commit();

  const std::string& path() const { return path_; }
  const std::string& temporaryPath() const { return temporary_; }

 private:
  std::string path_;
  std::string temporary_;
  GDALDataset* dataset_ = nullptr;
  std::vector<std::shared_ptr<GDALMDArray>> arrays_;  // NetCDF only
  bool netcdf_ = false;
  bool committed_ = false;
};

// The class bands' descriptions, no-data 0 and category names; years are
// numbered from firstYear when the input has dates, from 1 if not.
void DescribeClassBands(GDALDataset& dataset, std::optional<int> firstYear);
// The value bands': field by field, a band per year, no-data NaN.
void DescribeValueBands(GDALDataset& dataset, std::size_t years, std::optional<int> firstYear);
// The palette file's one band: the station moisture regime with its colour table.
void DescribePaletteBand(GDALDataset& dataset);

}  // namespace grid
