/*
 * Writes result rasters through GDAL under a temporary name and moves them to the requested name
 * at the end. A PendingRaster goes through Open, CreateGeoTiff or CreateNetcdf, WriteWindow for
 * each window, Finish and Commit; CheckCommittable can be asked before that last step. A message
 * stored in error_ makes Finish, CheckCommittable and Commit return false at once, while the
 * create and write steps hand back a cli::Failure instead. Class rasters hold station moisture,
 * station temperature, then one moisture band per year; value rasters hold the years of one
 * quantity before the next. The Describe functions label bands in that order.
 */
#include "grid/raster_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gdal/gdal_errors.h"
#include "gdal_priv.h"
#include "grid/cell_model.h"
#include "grid/options.h"
#include "grid/palette.h"
#include "io/file_identity.h"
#include "io/temporaries.h"
#include "smr/codes.h"

namespace grid {
namespace {

// access follows symbolic links, so a link whose target is gone counts as absent.
bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// y counts from 0. With a first year of 1981, y = 2 gives "1983"; without one it gives "3", the
// position in the series.
std::string YearLabel(std::size_t y, std::optional<int> firstYear) {
  return std::to_string(firstYear ? *firstYear + static_cast<int>(y) : static_cast<int>(y) + 1);
}

// CSLAddString copies each name, so the temporary string may die at once. The caller owns the list
// and frees it with CSLDestroy; no names give a null pointer, which GDAL takes as an empty list.
char** NameList(const auto& names) {
  char** list = nullptr;
  for (const auto& name : names) list = CSLAddString(list, std::string(name).c_str());
  return list;
}

}  // namespace

PendingRaster::PendingRaster(std::string path) : file_(std::move(path)) {}

PendingRaster::~PendingRaster() {
  // The arrays belong to the open dataset and must be let go before it is closed.
  arrays_.clear();
  if (dataset_ != nullptr) GDALClose(dataset_);
  // `file_` removes the temporary file unless committed.
  if (!committed_ && !sidecar_.empty()) std::remove(sidecar_.c_str());
  // The slot is given up last, so the sidecar stays registered until it has been removed.
  smr::io::ForgetTemporary(sidecarSlot_);
}

std::string PendingRaster::CreateFailure() const {
  // GDAL's netCDF driver says "Permission denied" for a folder not there.
  const std::string folder = smr::io::FolderOf(file_.temporaryPath());
  // Creating a file needs write and search permission on its folder; an empty folder name means
  // the current one. If access fails, errno holds the real reason, for example that the folder
  // does not exist.
  if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) {
    return std::strerror(errno);
  }
  return smr::gdal::GdalFailure("GDAL cannot create it");
}

// Returns false in every case, so that callers can store the message and leave with `return
// Fail(...)` or `ok || Fail(...)`.
bool PendingRaster::Fail(std::string message) {
  error_ = std::move(message);
  return false;
}

bool PendingRaster::Open() {
  // GDAL takes the format from the driver, not the name; the extension only
  // shows what the temporary file is.
  if (!file_.OpenForName(IsNetcdfName(file_.path()) ? ".nc" : ".tif")) return Fail(file_.error());
  sidecar_ = file_.temporaryPath() + ".aux.xml";
  // GDAL may write this file on its own, for metadata the raster format cannot hold, so the name
  // is registered before it exists.
  sidecarSlot_ = smr::io::RegisterTemporary(sidecar_, false);
  // Decided before anything is written: a target such as a device has no place beside it for a
  // sidecar, and Commit then drops it.
  sidecarBeside_ = IsFileName(file_.path());
  return true;
}

std::optional<cli::Failure> PendingRaster::CreateGeoTiff(const Grid& grid, int bands, bool float32,
                                                         int blockWidth, int blockHeight) {
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  if (driver == nullptr)
    return cli::Failure::File("cannot write " + path() + ": no GeoTIFF driver");
  const std::string columns = std::to_string(blockWidth), rows = std::to_string(blockHeight);
  char** options = nullptr;
  // Blocks as wide as the grid are left as strips of blockHeight rows; only narrower ones become
  // tiles. A grid 1000 cells wide is tiled with blocks of 256 but not with blocks of 1000. TIFF
  // wants tile sides in multiples of 16, which the caller has to provide.
  if (blockWidth < grid.width) {
    options = CSLSetNameValue(options, "TILED", "YES");
    options = CSLSetNameValue(options, "BLOCKXSIZE", columns.c_str());
  }
  options = CSLSetNameValue(options, "BLOCKYSIZE", rows.c_str());
  options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
  // The compressed size is not known at creation, and a classic TIFF ends at 4 GB, so GDAL is
  // asked to choose BigTIFF when in doubt.
  options = CSLSetNameValue(options, "BIGTIFF", "IF_SAFER");
  options = CSLSetNameValue(options, "INTERLEAVE", "BAND");
  // Bands of classes or values, not the red, green and blue of a picture
  // (one band keeps its default, a palette where it has a colour table).
  if (bands > 1) options = CSLSetNameValue(options, "PHOTOMETRIC", "MINISBLACK");
  smr::gdal::ResetGdalErrors();
  dataset_ = driver->Create(file_.temporaryPath().c_str(), grid.width, grid.height, bands,
                            float32 ? GDT_Float32 : GDT_Byte, options);
  // The list is freed before the result is tested, so the failure path does not leak it.
  CSLDestroy(options);
  if (dataset_ == nullptr) {
    return cli::Failure::File("cannot write " + path() + ": " + CreateFailure());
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

// Closes the dataset, since much of the data may reach the disk only then, rebuilds it as a
// cloud-optimised GeoTIFF if asked, and finishes the temporary file. The requested name is not
// touched until Commit.
bool PendingRaster::Finish() {
  if (!error_.empty()) return false;
  if (dataset_ != nullptr) {
    smr::gdal::ResetGdalErrors();
    // Array handles can keep a NetCDF file open, so they go before the flush and the close.
    arrays_.clear();
    dataset_->FlushCache(true);
    // GDAL 3.6 reports a failed flush or close only through its error state.
    GDALClose(dataset_);
    // errno is saved straight after the close, before building the message can change it.
    const int error = errno;
    // Cleared even if the close failed, so that the destructor does not close the dataset a second
    // time.
    dataset_ = nullptr;
    if (CPLGetLastErrorType() >= CE_Failure) {
      return Fail("cannot write " + path() + ": " +
                  smr::gdal::GdalFailure("the file cannot be closed", error));
    }
    // The conversion reads the finished file from disk, so it must come after the close. NetCDF
    // output skips it.
    if (cog_ && !netcdf_ && !CloudOptimise(*cog_)) return false;
  }
  return file_.Finish() || Fail(file_.error());
}

// Writes the cloud-optimised copy next to the temporary file and renames it over that file, so the
// later steps go on with the same name. The copy and its sidecar have slots of their own while
// they exist.
bool PendingRaster::CloudOptimise(Resampling resampling) {
  const std::string& temporary = file_.temporaryPath();
  const std::string copy = temporary + ".cog";
  const std::string copySidecar = copy + ".aux.xml";
  const int copySlot = smr::io::RegisterTemporary(copy, false);
  const int copySidecarSlot = smr::io::RegisterTemporary(copySidecar, false);
  const auto forget = [&] {
    smr::io::ForgetTemporary(copySlot);
    smr::io::ForgetTemporary(copySidecarSlot);
  };
  if (std::optional<cli::Failure> f = CopyAsCog(temporary, copy, resampling, path())) {
    std::remove(copySidecar.c_str());
    forget();
    return Fail(std::move(f->message));
  }
  // The copy takes the first temporary's name, and its sidecar (if it has
  // one) the first's sidecar's.
  const bool moved =
      std::rename(copy.c_str(), temporary.c_str()) == 0 &&
      (Exists(copySidecar) ? std::rename(copySidecar.c_str(), sidecar_.c_str()) == 0
                           : !Exists(sidecar_) || std::remove(sidecar_.c_str()) == 0);
  // The chain above stops at the first call that fails, so errno belongs to that call. If the copy
  // has no sidecar, the first raster's is removed, because it describes a file that has been
  // replaced.
  const int error = moved ? 0 : errno;
  if (error != 0) {
    // The copy may already have been renamed when the sidecar step fails; removing it then does
    // nothing, and the reason is already held in `error`.
    std::remove(copy.c_str());
    std::remove(copySidecar.c_str());
  }
  forget();
  return error == 0 || Fail("cannot write " + path() + ": " + std::strerror(error));
}

bool PendingRaster::CheckCommittable() {
  if (!error_.empty()) return false;
  return file_.CheckCommittable() || Fail(file_.error());
}

bool PendingRaster::Commit() {
  if (!error_.empty()) return false;
  if (!file_.Commit()) return Fail(file_.error());
  // Set before the sidecar is dealt with: from here a false return means that the raster is
  // committed but its sidecar is not in order.
  committed_ = true;
  if (!sidecarBeside_) {
    if (Exists(sidecar_)) std::remove(sidecar_.c_str());
    return true;
  }
  const std::string target = path() + ".aux.xml";
  // A new sidecar replaces the one at the target. Without a new one, an old one must go, since
  // GDAL would read its metadata as part of the new raster.
  if (Exists(sidecar_)) {
    if (std::rename(sidecar_.c_str(), target.c_str()) != 0) {
      return Fail("cannot write " + target + ": " + std::strerror(errno));
    }
  } else if (Exists(target) && std::remove(target.c_str()) != 0) {
    return Fail("cannot remove the old " + target + ": " + std::strerror(errno));
  }
  return true;
}

std::optional<cli::Failure> PendingRaster::CreateNetcdf(const Grid& grid, std::size_t years,
                                                        std::optional<int> firstYear, bool values) {
  // Terms 2 and 4 make x depend on the row and y on the column, which a single list of x values
  // and one of y values cannot express.
  if (grid.geoTransform && ((*grid.geoTransform)[2] != 0.0 || (*grid.geoTransform)[4] != 0.0)) {
    return cli::Failure::RefusedInput(
        "cannot write " + path() +
        ": the grid is rotated, which CF coordinates cannot say (name a GeoTIFF)");
  }
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("netCDF");
  if (driver == nullptr) return cli::Failure::File("cannot write " + path() + ": no NetCDF driver");
  smr::gdal::ResetGdalErrors();
  // Finish reads this flag to skip the cloud-optimised copy, and FirstBandName to choose the form
  // of the name.
  netcdf_ = true;
  dataset_ = driver->CreateMultiDimensional(file_.temporaryPath().c_str(), nullptr, nullptr);
  if (dataset_ == nullptr) {
    return cli::Failure::File("cannot write " + path() + ": " + CreateFailure());
  }
  const auto fail = [&] {
    return cli::Failure::File("cannot write " + path() + ": " +
                              smr::gdal::GdalFailure("GDAL cannot write it"));
  };
  std::shared_ptr<GDALGroup> root = dataset_->GetRootGroup();
  const auto text = GDALExtendedDataType::CreateString();
  const auto f64 = GDALExtendedDataType::Create(GDT_Float64);
  const auto byte = GDALExtendedDataType::Create(GDT_Byte);
  OGRSpatialReference crs;
  // Text that cannot be parsed counts as no coordinate system: the axes are then called y and x,
  // and `map` attaches nothing.
  const bool hasCrs = !grid.crsWkt.empty() && crs.importFromWkt(grid.crsWkt.c_str()) == OGRERR_NONE;
  const bool geographic = hasCrs && crs.IsGeographic();
  const auto setText = [&](GDALMDArray& array, const char* name, const std::string& value) {
    auto attribute = array.CreateAttribute(name, {}, text);
    return attribute && attribute->Write(value.c_str());
  };
  // A dimension with its coordinate variable.
  const auto axis = [&](const char* name, const char* type, std::size_t size,
                        const std::vector<double>& values, const char* units,
                        const char* standardName) -> std::shared_ptr<GDALDimension> {
    auto dim = root->CreateDimension(name, type, "", size);
    // A grid without a geotransform passes no values and gets a bare dimension with no coordinate
    // variable. Null means failure and is tested once for all three axes.
    if (!dim || values.empty()) return dim;
    auto var = root->CreateMDArray(name, {dim}, f64);
    const GUInt64 start = 0;
    const std::size_t count = values.size();
    if (!var || !var->Write(&start, &count, nullptr, nullptr, f64, values.data()) ||
        !setText(*var, "units", units) ||
        (standardName[0] != '\0' && !setText(*var, "standard_name", standardName))) {
      return nullptr;
    }
    return dim;
  };
  std::vector<double> xs, ys, yearValues;
  if (grid.geoTransform) {
    const auto& t = *grid.geoTransform;
    // Coordinates are cell centres, hence the half: with an origin of -10 and cells of 5 the first
    // x values are -7.5 and -2.5.
    for (int i = 0; i < grid.width; ++i) xs.push_back(t[0] + (i + 0.5) * t[1]);
    for (int j = 0; j < grid.height; ++j) ys.push_back(t[3] + (j + 0.5) * t[5]);
  }
  for (std::size_t y = 0; y < years; ++y) {
    // Without a first year the axis runs 1, 2, 3, the same numbering as YearLabel.
    yearValues.push_back(static_cast<double>(firstYear.value_or(1)) + static_cast<double>(y));
  }
  const auto yDim =
      axis(geographic ? "lat" : "y", "HORIZONTAL_Y", static_cast<std::size_t>(grid.height), ys,
           geographic ? "degrees_north" : "m", geographic ? "latitude" : "projection_y_coordinate");
  const auto xDim =
      axis(geographic ? "lon" : "x", "HORIZONTAL_X", static_cast<std::size_t>(grid.width), xs,
           geographic ? "degrees_east" : "m", geographic ? "longitude" : "projection_x_coordinate");
  const auto yearDim = axis("year", "", years, yearValues, "1", "");
  if (!yDim || !xDim || !yearDim) return fail();
  struct Variable {
    const char* name;
    const char* longName;
    bool yearly;
    bool temperature;
  };
  // WriteWindow relies on this order: it writes arrays_[0] and arrays_[1] as station maps and
  // arrays_[2] as the yearly one.
  const Variable kVariables[] = {
      {"station_moisture_regime", "soil moisture regime of the station", false, false},
      {"station_temperature_regime", "most frequent yearly soil temperature regime", false, true},
      {"moisture_regime", "soil moisture regime of the year", true, false},
  };
  const auto map = [&](GDALMDArray& array, bool yearly) {
    if (!hasCrs) return true;
    OGRSpatialReference mapped = crs;
    mapped.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // The entries give the dimension that holds x, then the one that holds y, counted from 1. In
    // (year, y, x) these are 3 and 2; in (y, x) they are 2 and 1.
    mapped.SetDataAxisToSRSAxisMapping(yearly ? std::vector<int>{3, 2} : std::vector<int>{2, 1});
    return array.SetSpatialRef(&mapped);
  };
  if (values) {
    const auto f32 = GDALExtendedDataType::Create(GDT_Float32);
    for (std::size_t f = 0; f < kValueFields.size(); ++f) {
      const std::string name(kValueFields[f].name);
      auto array = root->CreateMDArray(name, {yearDim, yDim, xDim}, f32);
      std::string longName = name;
      for (char& c : longName) c = c == '_' ? ' ' : c;
      // The first four are soil temperatures, the rest day counts.
      if (!array || !array->SetNoDataValue(std::nan("")) ||
          !setText(*array, "long_name", longName) ||
          !setText(*array, "units", f < 4 ? "degC" : "days") || !map(*array, true)) {
        return fail();
      }
      // Arrays are kept in the order of kValueFields, which is how WriteWindow finds the block of
      // data for each.
      arrays_.push_back(std::move(array));
    }
    return std::nullopt;
  }
  for (const Variable& v : kVariables) {
    std::vector<std::shared_ptr<GDALDimension>> dims = {yDim, xDim};
    // The year goes in front, so the yearly array is (year, y, x) and its years can be written
    // from consecutive bands.
    if (v.yearly) dims.insert(dims.begin(), yearDim);
    auto array = root->CreateMDArray(v.name, dims, byte);
    if (!array) return fail();
    const std::uint8_t missing = smr::kMissingCode;
    if (!array->SetNoDataValue(static_cast<double>(missing)) ||
        !setText(*array, "long_name", v.longName)) {
      return fail();
    }
    // CF flag meanings are words: blanks within a name become underscores.
    const auto names =
        v.temperature ? std::vector<std::string_view>(smr::TemperatureRegimeCodeNames().begin() + 1,
                                                      smr::TemperatureRegimeCodeNames().end())
                      : std::vector<std::string_view>(smr::MoistureCodeNames().begin() + 1,
                                                      smr::MoistureCodeNames().end());
    // The first name, for code 0, was left out above, so flags start at 1 and run in step with the
    // names: the third name in the list gets flag 3.
    std::vector<std::uint8_t> flags;
    std::string meanings;
    for (const std::string_view name : names) {
      flags.push_back(static_cast<std::uint8_t>(flags.size() + 1));
      if (!meanings.empty()) meanings += ' ';
      for (const char c : name) meanings += c == ' ' ? '_' : c;
    }
    // CF wants flag_values in the variable's own type, hence bytes.
    auto flagValues = array->CreateAttribute("flag_values", {flags.size()}, byte);
    const GUInt64 start = 0;
    const std::size_t count = flags.size();
    if (!flagValues || !flagValues->Write(&start, &count, nullptr, nullptr, byte, flags.data()) ||
        !setText(*array, "flag_meanings", meanings)) {
      return fail();
    }
    if (!map(*array, v.yearly)) return fail();
    arrays_.push_back(std::move(array));
  }
  return std::nullopt;
}

// Takes one window with its bands one after another, each row by row. `float32` must agree with
// the kind of raster that was created, because it decides both the size of an item and the meaning
// of the bands.
std::optional<cli::Failure> PendingRaster::WriteWindow(int x0, int y0, int w, int h, int bands,
                                                       bool float32, const void* data) {
  const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  smr::gdal::ResetGdalErrors();
  bool ok = true;
  // Only CreateNetcdf fills arrays_, so an empty list means a GeoTIFF.
  if (arrays_.empty()) {
    const auto item = static_cast<GSpacing>(float32 ? sizeof(float) : 1);
    // RasterIO has one pointer type for reading and writing; with GF_Write it only reads the data,
    // so casting const away is harmless. The null band list stands for bands 1 to `bands`.
    ok = dataset_->RasterIO(GF_Write, x0, y0, w, h, const_cast<void*>(data), w, h,
                            float32 ? GDT_Float32 : GDT_Byte, bands, nullptr, item, item * w,
                            item * static_cast<GSpacing>(cells), nullptr) == CE_None;
  } else if (float32) {
    // A variable per quantity, its years in one write.
    const auto f32 = GDALExtendedDataType::Create(GDT_Float32);
    const auto* floats = static_cast<const float*>(data);
    // The bands are quantities times years: 60 bands over 6 arrays would be 10 years each. Array f
    // then starts f * years * cells floats into the data.
    const std::size_t years = static_cast<std::size_t>(bands) / arrays_.size();
    const GUInt64 start[3] = {0, static_cast<GUInt64>(y0), static_cast<GUInt64>(x0)};
    const std::size_t count[3] = {years, static_cast<std::size_t>(h), static_cast<std::size_t>(w)};
    for (std::size_t f = 0; f < arrays_.size() && ok; ++f) {
      ok = arrays_[f]->Write(start, count, nullptr, nullptr, f32, floats + f * years * cells);
    }
  } else {
    // The class variables: two station bands, then the years in one.
    const auto byte = GDALExtendedDataType::Create(GDT_Byte);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const GUInt64 start2[2] = {static_cast<GUInt64>(y0), static_cast<GUInt64>(x0)};
    const std::size_t count2[2] = {static_cast<std::size_t>(h), static_cast<std::size_t>(w)};
    for (std::size_t b = 0; b < 2 && ok; ++b) {
      ok = arrays_[b]->Write(start2, count2, nullptr, nullptr, byte, bytes + b * cells);
    }
    const GUInt64 start3[3] = {0, static_cast<GUInt64>(y0), static_cast<GUInt64>(x0)};
    // The two station bands do not count as years: 32 bands hold 30. At least those two must be
    // present, as the difference is made unsigned.
    const std::size_t count3[3] = {static_cast<std::size_t>(bands - 2), static_cast<std::size_t>(h),
                                   static_cast<std::size_t>(w)};
    ok = ok && arrays_[2]->Write(start3, count3, nullptr, nullptr, byte, bytes + 2 * cells);
  }
  if (!ok) {
    // errno is saved before the strings of the message are put together, which could change it.
    const int error = errno;
    return cli::Failure::File("cannot write " + path() + ": " +
                              smr::gdal::GdalFailure("GDAL cannot write it", error));
  }
  return std::nullopt;
}

// Gives the name under which GDAL opens the first class band before Commit. A NetCDF file holds
// several variables, so the name has to say which one.
std::string PendingRaster::FirstBandName() const {
  return netcdf_ ? "NETCDF:\"" + file_.temporaryPath() + "\":station_moisture_regime"
                 : file_.temporaryPath();
}

// A path that stat cannot find counts as a file name, since the output may be about to create it.
// stat follows links, so a link to a device is judged as the device; folders and devices give
// false.
bool IsFileName(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

void DescribeClassBands(GDALDataset& dataset, std::optional<int> firstYear) {
  char** moisture = NameList(smr::MoistureCodeNames());
  char** temperature = NameList(smr::TemperatureRegimeCodeNames());
  for (int b = 1; b <= dataset.GetRasterCount(); ++b) {
    GDALRasterBand* band = dataset.GetRasterBand(b);
    (void)band->SetNoDataValue(smr::kMissingCode);
    (void)band->SetCategoryNames(b == 2 ? temperature : moisture);
    if (b == 1) {
      band->SetDescription("station_moisture_regime");
    } else if (b == 2) {
      band->SetDescription("station_temperature_regime");
    } else {
      // Band 3 is the first year, hence b - 3: with a first year of 1981, band 5 is
      // "moisture_regime 1983".
      band->SetDescription(
          ("moisture_regime " + YearLabel(static_cast<std::size_t>(b - 3), firstYear)).c_str());
    }
  }
  // SetCategoryNames copies the names into the band, so both lists can be freed here.
  CSLDestroy(moisture);
  CSLDestroy(temperature);
}

void DescribeValueBands(GDALDataset& dataset, std::size_t years, std::optional<int> firstYear) {
  for (std::size_t f = 0; f < kValueFields.size(); ++f) {
    for (std::size_t y = 0; y < years; ++y) {
      // Years vary fastest, as in the data WriteWindow takes. With 30 years, the second quantity
      // starts at band 1 * 30 + 0 + 1 = 31.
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
    const smr::Colour& c = kMoistureColours[code];
    // The fourth component is opacity: the missing code is fully transparent, the other codes
    // fully opaque.
    const GDALColorEntry entry{c.red, c.green, c.blue,
                               static_cast<short>(code == smr::kMissingCode ? 0 : 255)};
    table.SetColorEntry(static_cast<int>(code), &entry);
  }
  (void)band->SetColorTable(&table);
  (void)band->SetNoDataValue(smr::kMissingCode);
  char** names = NameList(smr::MoistureCodeNames());
  (void)band->SetCategoryNames(names);
  CSLDestroy(names);
  band->SetDescription("station_moisture_regime");
}

}  // namespace grid
