#include "grid/raster_output.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gdal_priv.h"
#include "grid/cell_model.h"
#include "grid/codes.h"
#include "grid/palette.h"

namespace grid {
namespace {

std::string LastGdalError(const char* otherwise) {
  const char* message = CPLGetLastErrorMsg();
  return message != nullptr && *message != '\0' ? message : otherwise;
}

// A name in the same folder, so that the rename stays on one file system.
// Hidden, as smr-batch names its temporary files.
std::string TemporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + base + ".tmp" + std::to_string(::getpid()) + "." +
         std::to_string(counter++);
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string YearLabel(std::size_t y, std::optional<int> firstYear) {
  return std::to_string(firstYear ? *firstYear + static_cast<int>(y) : static_cast<int>(y) + 1);
}

char** NameList(const auto& names) {
  char** list = nullptr;
  for (const auto& name : names) list = CSLAddString(list, std::string(name).c_str());
  return list;
}

}  // namespace

PendingRaster::PendingRaster(std::string path)
    : path_(std::move(path)), temporary_(TemporaryName(path_)) {}

PendingRaster::~PendingRaster() {
  if (dataset_ != nullptr) GDALClose(dataset_);
  if (committed_) return;
  std::remove(temporary_.c_str());
  std::remove((temporary_ + ".aux.xml").c_str());
}

MaybeFailure PendingRaster::CreateGeoTiff(const Grid& grid, int bands, bool float32,
                                          int rowsPerStrip) {
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  if (driver == nullptr) return FileFailure("cannot write " + path_ + ": no GeoTIFF driver");
  const std::string rows = std::to_string(rowsPerStrip);
  char** options = nullptr;
  options = CSLSetNameValue(options, "BLOCKYSIZE", rows.c_str());
  options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
  options = CSLSetNameValue(options, "BIGTIFF", "IF_SAFER");
  options = CSLSetNameValue(options, "INTERLEAVE", "BAND");
  CPLErrorReset();
  dataset_ = driver->Create(temporary_.c_str(), grid.width, grid.height, bands,
                            float32 ? GDT_Float32 : GDT_Byte, options);
  CSLDestroy(options);
  if (dataset_ == nullptr) {
    return FileFailure("cannot write " + path_ + ": " + LastGdalError("GDAL cannot create it"));
  }
  if (grid.geoTransform) {
    std::array<double, 6> transform = *grid.geoTransform;
    (void)dataset_->SetGeoTransform(transform.data());
  }
  if (!grid.crsWkt.empty()) {
    OGRSpatialReference crs;
    if (crs.importFromWkt(grid.crsWkt.c_str()) == OGRERR_NONE) (void)dataset_->SetSpatialRef(&crs);
  }
  return std::nullopt;
}

MaybeFailure PendingRaster::Close() {
  if (dataset_ == nullptr) return std::nullopt;
  CPLErrorReset();
  dataset_->FlushCache(true);
  // GDAL 3.6 reports a failed flush or close only through its error state.
  GDALClose(dataset_);
  dataset_ = nullptr;
  if (CPLGetLastErrorType() >= CE_Failure) {
    return FileFailure("cannot write " + path_ + ": " + LastGdalError("the file cannot be closed"));
  }
  return std::nullopt;
}

MaybeFailure PendingRaster::Commit() {
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    return FileFailure("cannot write " + path_ + ": " + std::strerror(errno));
  }
  committed_ = true;
  const std::string sidecar = temporary_ + ".aux.xml";
  const std::string target = path_ + ".aux.xml";
  if (Exists(sidecar)) {
    if (std::rename(sidecar.c_str(), target.c_str()) != 0) {
      return FileFailure("cannot write " + target + ": " + std::strerror(errno));
    }
  } else if (Exists(target) && std::remove(target.c_str()) != 0) {
    return FileFailure("cannot remove the old " + target + ": " + std::strerror(errno));
  }
  return std::nullopt;
}

void DescribeClassBands(GDALDataset& dataset, std::optional<int> firstYear) {
  char** moisture = NameList(grid::kMoistureCodeNames);
  char** temperature = NameList(grid::kTemperatureRegimeCodeNames);
  for (int b = 1; b <= dataset.GetRasterCount(); ++b) {
    GDALRasterBand* band = dataset.GetRasterBand(b);
    (void)band->SetNoDataValue(grid::kMissingCode);
    (void)band->SetCategoryNames(b == 2 ? temperature : moisture);
    if (b == 1) {
      band->SetDescription("station_moisture_regime");
    } else if (b == 2) {
      band->SetDescription("station_temperature_regime");
    } else {
      band->SetDescription(
          ("moisture_regime " + YearLabel(static_cast<std::size_t>(b - 3), firstYear)).c_str());
    }
  }
  CSLDestroy(moisture);
  CSLDestroy(temperature);
}

void DescribeValueBands(GDALDataset& dataset, std::size_t years, std::optional<int> firstYear) {
  for (std::size_t f = 0; f < kValueFields.size(); ++f) {
    for (std::size_t y = 0; y < years; ++y) {
      GDALRasterBand* band = dataset.GetRasterBand(static_cast<int>(f * years + y + 1));
      (void)band->SetNoDataValue(std::nan(""));
      band->SetDescription(
          (std::string(kValueFields[f].name) + " " + YearLabel(y, firstYear)).c_str());
    }
  }
}

void DescribePaletteBand(GDALDataset& dataset) {
  GDALRasterBand* band = dataset.GetRasterBand(1);
  GDALColorTable table;
  for (std::size_t code = 0; code < kMoistureColours.size(); ++code) {
    const Colour& c = kMoistureColours[code];
    const GDALColorEntry entry{c.red, c.green, c.blue,
                               static_cast<short>(code == grid::kMissingCode ? 0 : 255)};
    table.SetColorEntry(static_cast<int>(code), &entry);
  }
  (void)band->SetColorTable(&table);
  (void)band->SetNoDataValue(grid::kMissingCode);
  char** names = NameList(grid::kMoistureCodeNames);
  (void)band->SetCategoryNames(names);
  CSLDestroy(names);
  band->SetDescription("station_moisture_regime");
}

}  // namespace grid
