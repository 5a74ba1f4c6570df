// The rasters a grid run writes. Each is made under a temporary name beside
// its own and put in place, with its GDAL sidecar (.aux.xml, where the
// GeoTIFF keeps its category names), only when every output of the run is
// complete, so a failed run leaves every older file as it was.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/failure.h"
#include "grid/overviews.h"
#include "grid/raster_input.h"
#include "io/output_file.h"
#include "io/run_output.h"

class GDALDataset;
class GDALMDArray;

namespace grid {

// A raster that GDAL writes by its name, as a smr::io::RunOutput: Open
// chooses, as for smr-batch's outputs, how the finished file will take its
// name (symbolic links followed, the mode of a replaced file kept, a file of
// several links or a device rewritten in place) and the temporary name GDAL
// then creates (CreateGeoTiff, CreateNetcdf) and writes into.
class PendingRaster : public smr::io::RunOutput {
 public:
  explicit PendingRaster(std::string path);
  ~PendingRaster() override;  // removes the temporary file and sidecar unless committed
  PendingRaster(const PendingRaster&) = delete;
  PendingRaster& operator=(const PendingRaster&) = delete;

  [[nodiscard]] bool Open() override;
  // A GeoTIFF (compressed, in blocks of the windows' size, so that every
  // window writes whole blocks: strips when a block is as wide as the grid,
  // tiles when not) of `bands` bands of Byte or Float32 on `grid` (its
  // geotransform and coordinate system copied).
  [[nodiscard]] std::optional<cli::Failure> CreateGeoTiff(const Grid& grid, int bands, bool float32,
                                                          int blockWidth, int blockHeight);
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
  // The GDAL name of its first band or class variable, once finished.
  std::string FirstBandName() const;
  // A GeoTIFF to be made a COG when finished: once GDAL has closed it, it is
  // copied as a COG (overviews by `resampling`) to a second temporary name,
  // which then takes the first's name, and its sidecar the first's sidecar's,
  // so that Commit puts the COG in place.
  void MakeCloudOptimised(Resampling resampling) { cog_ = resampling; }
  // Flushes and closes the file (and writes its sidecar, .aux.xml, where a
  // GeoTIFF keeps its category names).
  [[nodiscard]] bool Finish() override;
  [[nodiscard]] bool CheckCommittable() override;
  // Puts the finished file in place, then its sidecar (an older sidecar of
  // that name goes, so that no stale category names stay beside the new
  // file); a device or FIFO takes the file alone.
  [[nodiscard]] bool Commit() override;
  const std::string& error() const override { return error_; }
  const std::string& path() const override { return file_.path(); }
  bool writesInPlace() const override { return file_.writesInPlace(); }
  const std::string& temporaryPath() const { return file_.temporaryPath(); }

 private:
  bool Fail(std::string message);
  // Why GDAL could not create the temporary file.
  std::string CreateFailure() const;
  bool CloudOptimise(Resampling resampling);

  smr::io::OutputFile file_;
  std::string sidecar_;   // of the temporary file
  int sidecarSlot_ = -1;  // among the process's temporaries
  GDALDataset* dataset_ = nullptr;
  std::vector<std::shared_ptr<GDALMDArray>> arrays_;  // NetCDF only
  bool netcdf_ = false;
  bool committed_ = false;
  bool sidecarBeside_ = true;  // the target is a regular file
  std::optional<Resampling> cog_;
  std::string error_;
};

// Whether a name is, or will be, a regular file (its links followed): a
// device or FIFO takes a raster's bytes, and nothing is written beside it
// (no sidecar, no style), as there is no file for a GIS to open.
bool IsFileName(const std::string& path);

// The class bands' descriptions, no-data 0 and category names; years are
// numbered from firstYear when the input has dates, from 1 if not.
void DescribeClassBands(GDALDataset& dataset, std::optional<int> firstYear);
// The value bands': field by field, a band per year, no-data NaN.
void DescribeValueBands(GDALDataset& dataset, std::size_t years, std::optional<int> firstYear);
// The palette file's one band: the station moisture regime with its colour table.
void DescribePaletteBand(GDALDataset& dataset);

}  // namespace grid
