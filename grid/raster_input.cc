/*
 * Describes the monthly rasters of a variable and then reads windows of them as converted floats.
 * The description opens the files in turn, holds their grids to the first one's, and settles for
 * each month the band, the scaling, the unit conversion and the no-data value. The window reader
 * works from that layout alone: it groups the months by file, opens a file when it is first
 * needed, and applies the stored conversion to every value. Failures are returned as an optional,
 * which is empty on success.
 */
#include "grid/raster_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "gdal/gdal_errors.h"
#include "gdal_priv.h"
#include "grid/cf_time.h"
#include "ogr_spatialref.h"

namespace grid {

// The band's own scale and offset apply first, the caller's to their result; a band without its
// own counts as 1 and 0. A band with 0.1 and -10 under a caller's 2 and 5 gives scale 0.2 and
// offset -10 * 2 + 5 = -15: raw 300 becomes 45, the same as 20 * 2 + 5.
Scaling BandScaling(GDALRasterBand& band, const Scaling& scaling) {
  int has = 0;
  const double ownScale = band.GetScale(&has);
  const double scale = has ? ownScale : 1.0;
  const double ownOffset = band.GetOffset(&has);
  const double offset = has ? ownOffset : 0.0;
  return {scale * scaling.scale, offset * scaling.scale + scaling.offset};
}

namespace {

// Lets a dataset be closed on every return path, the early failures included.
struct CloseDataset {
  void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<GDALDataset, CloseDataset>;

std::string Bands(int n) { return std::to_string(n) + (n == 1 ? " band" : " bands"); }

// Verbose: GDAL then says why a file cannot be opened.
Dataset OpenRaster(const std::string& name) {
  smr::gdal::ResetGdalErrors();
  return Dataset(
      GDALDataset::Open(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR));
}

// Whether a NetCDF file has CF latitude and longitude coordinates, by
// their units: such a file without a grid mapping is geographic WGS 84.
bool HasCfLatitudeAndLongitude(GDALDataset& dataset) {
  if (!EQUAL(dataset.GetDriver()->GetDescription(), "netCDF")) return false;
  constexpr const char* kNorth[] = {"degrees_north", "degree_north", "degree_n",
                                    "degrees_n",     "degreen",      "degreesn"};
  constexpr const char* kEast[] = {"degrees_east", "degree_east", "degree_e",
                                   "degrees_e",    "degreee",     "degreese"};
  bool north = false, east = false;
  char** items = dataset.GetMetadata();
  for (int i = 0; items != nullptr && items[i] != nullptr; ++i) {
    const std::string item = items[i];
    // The driver lists attributes as "lat#units=degrees_north". The text after the seven
    // characters of "#units=" must equal one of the spellings, ignoring case.
    const std::size_t at = item.find("#units=");
    if (at == std::string::npos) continue;
    const std::string units = item.substr(at + 7);
    for (const char* n : kNorth) north = north || EQUAL(units.c_str(), n);
    for (const char* e : kEast) east = east || EQUAL(units.c_str(), e);
  }
  // Both are needed: a file with latitudes alone, such as a zonal mean, is not taken as
  // geographic.
  return north && east;
}

Grid GridOf(GDALDataset& dataset) {
  Grid grid;
  grid.width = dataset.GetRasterXSize();
  grid.height = dataset.GetRasterYSize();
  std::array<double, 6> transform{};
  // On failure GDAL still fills in a default transform, so the array is kept only when the call
  // succeeds; otherwise the grid has no transform.
  if (dataset.GetGeoTransform(transform.data()) == CE_None) grid.geoTransform = transform;
  if (const OGRSpatialReference* crs = dataset.GetSpatialRef(); crs != nullptr) {
    char* wkt = nullptr;
    if (crs->exportToWkt(&wkt) == OGRERR_NONE && wkt != nullptr) grid.crsWkt = wkt;
    // The export allocates the text, which the caller must free, also when it is not used; a null
    // is fine here.
    CPLFree(wkt);
  }
  grid.curvilinear = dataset.GetMetadata("GEOLOCATION") != nullptr;
  // A coordinate system that the file states itself wins. WGS 84 is filled in only for a grid that
  // has a geotransform, so that its cells have coordinates to which the system can apply.
  if (grid.crsWkt.empty() && grid.geoTransform && HasCfLatitudeAndLongitude(dataset)) {
    OGRSpatialReference wgs84;
    wgs84.importFromEPSG(4326);
    char* wkt = nullptr;
    if (wgs84.exportToWkt(&wkt) == OGRERR_NONE && wkt != nullptr) grid.crsWkt = wkt;
    CPLFree(wkt);
  }
  return grid;
}

// Words for the messages only: an empty, unreadable or nameless system still gets something to
// print.
std::string CrsName(const std::string& wkt) {
  if (wkt.empty()) return "none";
  OGRSpatialReference crs;
  if (crs.importFromWkt(wkt.c_str()) != OGRERR_NONE) return "unreadable";
  const char* name = crs.GetName();
  return name != nullptr ? name : "unnamed";
}

std::string TransformText(const std::optional<std::array<double, 6>>& t) {
  if (!t) return "none";
  // Ten significant digits take at most 17 characters, as in -1.234567891e+308, so six numbers and
  // their separators need 113 with the final zero.
  char text[200];
  std::snprintf(text, sizeof text, "%.10g, %.10g, %.10g, %.10g, %.10g, %.10g", (*t)[0], (*t)[1],
                (*t)[2], (*t)[3], (*t)[4], (*t)[5]);
  return text;
}

// A geotransform places every cell only when it is finite and its cells
// have an area; GDAL reads NaN where a coordinate variable holds missing
// values.
std::optional<cli::Failure> CheckGeoTransform(const Grid& grid, const std::string& name) {
  // A grid without a geotransform is accepted here; CheckSameGrid then requires the other files to
  // have none either.
  if (!grid.geoTransform) return std::nullopt;
  const std::array<double, 6>& t = *grid.geoTransform;
  // This must come before the area test: a NaN there would compare unequal to zero and pass.
  if (!std::all_of(t.begin(), t.end(), [](double v) { return std::isfinite(v); })) {
    return cli::Failure::RefusedInput(name + ": its geotransform (" + TransformText(t) +
                                      ") is not finite, so its cells have no place (a "
                                      "coordinate variable with missing values?)");
  }
  // The determinant is the signed area of a cell. With 0.5 and -0.5 and no rotation it is -0.25:
  // north-up rasters are negative, so only zero is refused.
  if (t[1] * t[5] - t[2] * t[4] == 0.0) {
    return cli::Failure::RefusedInput(name + ": its geotransform (" + TransformText(t) +
                                      ") gives its cells no area");
  }
  return std::nullopt;
}

// "{time}" or "{time,level}" as a list of names.
std::vector<std::string> BraceList(const char* text) {
  std::vector<std::string> names;
  if (text == nullptr) return names;
  std::string item;
  for (const char* c = text; *c != '\0'; ++c) {
    // Either brace or a comma ends a name, and empty names are dropped: in "{time,level}" the "{"
    // adds nothing, the comma adds "time" and the "}" adds "level".
    if (*c == '{' || *c == '}' || *c == ',') {
      if (!item.empty()) names.push_back(item);
      item.clear();
    } else if (*c != ' ') {
      item.push_back(*c);
    }
  }
  // Keeps the last name of a text that has no closing brace.
  if (!item.empty()) names.push_back(item);
  return names;
}

// The variable names of a NetCDF container, from its subdatasets.
std::string SubdatasetNames(GDALDataset& dataset) {
  std::string names;
  char** items = dataset.GetMetadata("SUBDATASETS");
  for (int i = 0; items != nullptr && items[i] != nullptr; ++i) {
    const std::string item = items[i];
    // Each subdataset has a _NAME and a _DESC item; only the first holds the name to open. What
    // follows its last colon is the variable: NETCDF:"a.nc":tas gives tas.
    if (item.find("_NAME=") == std::string::npos) continue;
    const std::size_t colon = item.rfind(':');
    if (!names.empty()) names += ", ";
    names += colon == std::string::npos ? item : item.substr(colon + 1);
  }
  return names;
}

struct TimeAxis {
  std::vector<YearMonth> months;  // empty: the bands are not on a time axis
  Calendar calendar = Calendar::Standard;
};

// Fills `axis` with the month of each band. Success with an empty axis means that the bands carry
// no dates, and DescribeVariable then counts them in twelves from January.
std::optional<cli::Failure> ReadTimeAxis(GDALDataset& dataset, const std::string& name,
                                         TimeAxis& axis) {
  const std::vector<std::string> extra = BraceList(dataset.GetMetadataItem("NETCDF_DIM_EXTRA"));
  if (extra.empty()) return std::nullopt;
  // With a second dimension, such as a level, consecutive bands would no longer be consecutive
  // months.
  if (extra.size() > 1) {
    return cli::Failure::RefusedInput(name + ": the variable has " + std::to_string(extra.size()) +
                                      " dimensions besides the grid; only a time axis is allowed");
  }
  const std::string& dim = extra.front();
  const char* unitsText = dataset.GetMetadataItem((dim + "#units").c_str());
  const std::string units = unitsText != nullptr ? unitsText : "";
  if (units.find(" since ") == std::string::npos) return std::nullopt;  // a month index, say
  const char* calendarText = dataset.GetMetadataItem((dim + "#calendar").c_str());
  const std::optional<Calendar> calendar =
      ParseCalendar(calendarText != nullptr ? calendarText : "");
  if (!calendar) {
    return cli::Failure::RefusedInput(
        name + ": calendar '" + calendarText + "' of " + dim +
        " is not one smr-grid knows (standard, gregorian, proleptic_gregorian, "
        "julian, noleap, 365_day, all_leap, 366_day, 360_day)");
  }
  const std::optional<TimeUnits> timeUnits = ParseTimeUnits(units, *calendar);
  if (!timeUnits) {
    return cli::Failure::RefusedInput(name + ": units '" + units + "' of " + dim +
                                      " are not CF time units such as 'days since 1990-01-01'");
  }
  axis.calendar = *calendar;
  const std::string key = "NETCDF_DIM_" + dim;
  // The months are appended in band order, so that months[b - 1] belongs to band b;
  // DescribeVariable relies on this.
  for (int b = 1; b <= dataset.GetRasterCount(); ++b) {
    const char* value = dataset.GetRasterBand(b)->GetMetadataItem(key.c_str());
    char* end = nullptr;
    const double v = value != nullptr ? std::strtod(value, &end) : 0.0;
    // The conversion leaves `end` at the start of a text that begins with no number. Without this
    // test such a text would pass as time 0, the reference date itself.
    if (value == nullptr || end == value) {
      return cli::Failure::RefusedInput(name + ": band " + std::to_string(b) + " has no " + dim +
                                        " value");
    }
    const std::optional<YearMonth> month = MonthOf(v, *timeUnits);
    if (!month) {
      return cli::Failure::RefusedInput(name + ": step " + std::to_string(b) + " of the " + dim +
                                        " axis holds " + value +
                                        ", which is no time of its calendar (a step "
                                        "never written holds the fill value, 9.96921e+36)");
    }
    axis.months.push_back(*month);
  }
  std::string error;
  // Only the verdict on the whole series is used here; DescribeVariable takes the first year from
  // the first month.
  if (!FirstYearOfMonthlySeries(axis.months, error)) {
    return cli::Failure::RefusedInput(name + ": the " + dim + " axis " + error);
  }
  return std::nullopt;
}

// The conversion of one band's raw values.
std::optional<cli::Failure> DescribeBand(Variable variable, const std::string& name,
                                         GDALRasterBand& band, const Scaling& scaling, int year,
                                         int month, Calendar calendar, MonthBand& out) {
  // The four numbers set here and below apply in a fixed order in WindowReader::Read: scale,
  // offset, factor, shift.
  const Scaling combined = BandScaling(band, scaling);
  out.scale = combined.scale;
  out.offset = combined.offset;
  const char* units = band.GetUnitType();
  const std::optional<UnitConversion> conversion =
      FindUnits(variable, units != nullptr ? units : "");
  if (!conversion) {
    return cli::Failure::RefusedInput(
        name + ": units '" + units + "' of the " + std::string(VariableName(variable)) +
        " are not ones smr-grid knows (" + std::string(KnownUnits(variable)) + ")");
  }
  out.shift = conversion->offset;
  // A rate per second becomes the month's total, so the factor depends on the month's length:
  // 86400 * 31 = 2678400 for January, which turns 0.00001 into 26.784.
  out.factor = conversion->perSecond ? 86400.0 * DaysInMonth(year, month, calendar) : 1.0;
  int has = 0;
  const double noData = band.GetNoDataValue(&has);
  // The value is kept unscaled, since it is compared with raw values; without one, only NaN counts
  // as missing.
  if (has) out.noData = noData;
  out.float32 = band.GetRasterDataType() == GDT_Float32;
  return std::nullopt;
}

}  // namespace

std::optional<cli::Failure> CheckSameGrid(const Grid& first, const std::string& firstName,
                                          const Grid& second, const std::string& secondName) {
  if (first.width != second.width || first.height != second.height) {
    return cli::Failure::RefusedInput(secondName + ": " + std::to_string(second.width) + " x " +
                                      std::to_string(second.height) + " cells where " + firstName +
                                      " has " + std::to_string(first.width) + " x " +
                                      std::to_string(first.height));
  }
  // Either both grids have a geotransform or neither has; one alone is a difference.
  bool sameTransform = first.geoTransform.has_value() == second.geoTransform.has_value();
  if (sameTransform && first.geoTransform) {
    const auto& a = *first.geoTransform;
    const auto& b = *second.geoTransform;
    // A millionth of the longer cell side allows for rounding in the files. With cells of 0.5 the
    // tolerance is 5e-7: origins that differ by 1e-7 agree, by 1e-6 they do not.
    const double tolerance = 1e-6 * std::max(std::fabs(a[1]), std::fabs(a[5]));
    for (std::size_t i = 0; i < 6; ++i) sameTransform &= std::fabs(a[i] - b[i]) <= tolerance;
  }
  if (!sameTransform) {
    return cli::Failure::RefusedInput(secondName + ": geotransform (" +
                                      TransformText(second.geoTransform) + ") differs from " +
                                      firstName + "'s (" + TransformText(first.geoTransform) + ")");
  }
  bool sameCrs = first.crsWkt.empty() == second.crsWkt.empty();
  // One system can be written as different texts, so unequal texts are parsed and compared by
  // meaning. A text that cannot be parsed counts as different.
  if (sameCrs && !first.crsWkt.empty() && first.crsWkt != second.crsWkt) {
    OGRSpatialReference a, b;
    sameCrs = a.importFromWkt(first.crsWkt.c_str()) == OGRERR_NONE &&
              b.importFromWkt(second.crsWkt.c_str()) == OGRERR_NONE && a.IsSame(&b);
  }
  if (!sameCrs) {
    return cli::Failure::RefusedInput(secondName + ": coordinate system '" +
                                      CrsName(second.crsWkt) + "' differs from " + firstName +
                                      "'s '" + CrsName(first.crsWkt) + "'");
  }
  return std::nullopt;
}

std::optional<cli::Failure> DescribeVariable(Variable variable,
                                             const std::vector<std::string>& files,
                                             const Scaling& scaling, VariableLayout& layout) {
  // Starts from an empty layout, so nothing of an earlier call remains. After a failure it holds
  // what was described up to then.
  layout = VariableLayout{};
  layout.variable = variable;
  layout.files = files;
  const std::string role = std::string(VariableName(variable));
  for (std::size_t f = 0; f < files.size(); ++f) {
    const std::string& name = files[f];
    const Dataset dataset = OpenRaster(name);
    if (!dataset)
      return cli::Failure::File("cannot read " + name + ": " + smr::gdal::GdalOpenFailure(name));
    // A raster can consist of several files, sidecars included, so all the paths GDAL names are
    // recorded. The list belongs to the caller, hence the CSLDestroy.
    if (char** list = dataset->GetFileList(); list != nullptr) {
      for (int i = 0; list[i] != nullptr; ++i) layout.paths.emplace_back(list[i]);
      CSLDestroy(list);
    }
    const int bands = dataset->GetRasterCount();
    // A NetCDF file with several variables opens as a container without bands; the message then
    // names the variables to choose from.
    if (bands == 0) {
      const std::string variables = SubdatasetNames(*dataset);
      if (!variables.empty()) {
        return cli::Failure::RefusedInput(name + " holds several variables (" + variables +
                                          "): name the " + role + " as NETCDF:\"" + name +
                                          "\":VARIABLE");
      }
      return cli::Failure::RefusedInput(name + " has no raster bands");
    }
    const Grid grid = GridOf(*dataset);
    if (std::optional<cli::Failure> bad = CheckGeoTransform(grid, name)) return bad;
    // The first file sets the grid that the later ones must match, and its first band's block
    // height stands for the whole variable.
    if (f == 0) {
      layout.grid = grid;
      int blockWidth = 0;
      dataset->GetRasterBand(1)->GetBlockSize(&blockWidth, &layout.blockRows);
    } else if (std::optional<cli::Failure> mismatch =
                   CheckSameGrid(layout.grid, files[0], grid, name)) {
      return mismatch;
    }
    // Twelve files mean one file per month in the order given, the first being January. The month
    // comes from that position, not from the file's time axis, and February has 28 days.
    if (files.size() == 12) {
      if (bands != 1) {
        return cli::Failure::RefusedInput(name + " has " + Bands(bands) + ": each of twelve " +
                                          role + " files must have one (month " +
                                          std::to_string(f + 1) + ")");
      }
      MonthBand month;
      month.file = f;
      if (std::optional<cli::Failure> bad =
              DescribeBand(variable, name, *dataset->GetRasterBand(1), scaling, 1,
                           static_cast<int>(f + 1), Calendar::NoLeap, month)) {
        return bad;
      }
      layout.months.push_back(month);
      continue;
    }
    TimeAxis axis;
    if (std::optional<cli::Failure> bad = ReadTimeAxis(*dataset, name, axis)) return bad;
    // A dated axis has passed its own check in ReadTimeAxis. Without dates the band count alone
    // must show whole years: 24 is accepted, 30 is refused.
    if (axis.months.empty() && bands % 12 != 0) {
      return cli::Failure::RefusedInput(
          name + " has " + Bands(bands) + ": 12 (monthly " +
          "normals) or 12 x Y (Y years, January first) expected for the " + role);
    }
    if (!axis.months.empty()) layout.firstYear = axis.months.front().year;
    // Undated bands repeat the calendar from January: band 14 has (14 - 1) % 12 + 1 = 2, February.
    for (int b = 1; b <= bands; ++b) {
      MonthBand month;
      month.band = b;
      // Without dates a flux converts with the standard calendar's common year.
      const YearMonth when = axis.months.empty() ? YearMonth{1, (b - 1) % 12 + 1}
                                                 : axis.months[static_cast<std::size_t>(b - 1)];
      const Calendar calendar = axis.months.empty() ? Calendar::NoLeap : axis.calendar;
      if (std::optional<cli::Failure> bad =
              DescribeBand(variable, name, *dataset->GetRasterBand(b), scaling, when.year,
                           when.month, calendar, month)) {
        return bad;
      }
      layout.months.push_back(month);
    }
  }
  // Twelve single-band files give one year, a file of 24 bands gives two.
  layout.years = layout.months.size() / 12;
  return std::nullopt;
}

// Groups neighbouring months of the same file into one read that remembers its first month's
// index. A file of 24 bands gives one read of bands 1 to 24 from month 0; twelve files give twelve
// reads of one band, from months 0 to 11. No file is opened yet.
WindowReader::WindowReader(const VariableLayout& layout)
    : layout_(layout), datasets_(layout.files.size(), nullptr) {
  for (std::size_t k = 0; k < layout.months.size(); ++k) {
    const MonthBand& month = layout.months[k];
    if (reads_.empty() || reads_.back().file != month.file) reads_.push_back({month.file, k, {}});
    reads_.back().bands.push_back(month.band);
  }
}

WindowReader::~WindowReader() {
  // Files that no read reached are still null.
  for (GDALDataset* dataset : datasets_) {
    if (dataset != nullptr) GDALClose(dataset);
  }
}

// Fills `out` with the window row by row, the months of a cell together: month k of cell c is at c
// * months + k. With 12 months, month 2 of cell 3 is at 38. On failure the contents of `out` are
// not to be used.
std::optional<cli::Failure> WindowReader::Read(int x0, int y0, int w, int h,
                                               std::vector<float>& out) {
  const std::size_t months = layout_.months.size();
  const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  raw_.resize(cells * months);
  out.resize(cells * months);
  // Bytes from one cell to the next within a band, as all the months of a cell lie between: 96 for
  // 12 months. A row is w times that, and neighbouring bands are one double apart.
  const auto pixelSpace = static_cast<GSpacing>(months) * static_cast<GSpacing>(sizeof(double));
  for (FileBands& read : reads_) {
    const std::string& name = layout_.files[read.file];
    // A reference to the slot, so that the opened dataset stays there for later windows and the
    // destructor closes it. After a failed open the slot is null and the next call tries again.
    GDALDataset*& dataset = datasets_[read.file];
    if (dataset == nullptr) {
      dataset = OpenRaster(name).release();
      if (dataset == nullptr)
        return cli::Failure::File("cannot read " + name + ": " + smr::gdal::GdalOpenFailure(name));
    }
    smr::gdal::ResetGdalErrors();
    // All of a file's bands at once: a pixel-interleaved file is decoded once.
    if (dataset->RasterIO(GF_Read, x0, y0, w, h, raw_.data() + read.firstMonth, w, h, GDT_Float64,
                          static_cast<int>(read.bands.size()), read.bands.data(), pixelSpace,
                          pixelSpace * w, sizeof(double), nullptr) != CE_None) {
      return cli::Failure::File("cannot read " + name + ": " +
                                smr::gdal::GdalFailure("GDAL cannot read it"));
    }
  }
  // Converts once all files are read, since `raw_` then holds every month of every cell.
  for (std::size_t c = 0; c < cells; ++c) {
    for (std::size_t k = 0; k < months; ++k) {
      const MonthBand& month = layout_.months[k];
      const double raw = raw_[c * months + k];
      // A Float32 band's no-data value is matched in single precision, as GDAL does.
      const bool missing =
          std::isnan(raw) || (month.noData && (month.float32 ? static_cast<float>(raw) ==
                                                                   static_cast<float>(*month.noData)
                                                             : raw == *month.noData));
      // Missing values become NaN whatever their raw code was. The others are computed in double
      // and narrowed last: raw 3 with scale 0.00001 and January's factor 2678400 gives 80.352 when
      // offset and shift are 0.
      out[c * months + k] =
          missing
              ? std::nanf("")
              : static_cast<float>((raw * month.scale + month.offset) * month.factor + month.shift);
    }
  }
  return std::nullopt;
}

}  // namespace grid
