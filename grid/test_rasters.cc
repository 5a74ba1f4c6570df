/*
 * Builds small GeoTIFF and NetCDF rasters from flat arrays, reads rasters and PNG pictures back
 * into flat arrays, and computes a climate and an ellipsoid area by formula. Each function that
 * touches GDAL registers the drivers itself, so no set-up call has to come first. A written file
 * is complete once its writer returns, because GDAL flushes it when the unique_ptr closes the
 * dataset. The climate depends on nothing but cell, year and month, so expected values can be
 * recomputed without a file.
 */
#include "grid/test_rasters.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <tuple>

#include "gdal_priv.h"
#include "ogr_spatialref.h"
#include "smr/climate.h"

namespace grid_testing {

// The once_flag lets several threads come here together. The quiet handler only stops GDAL
// printing; the last error can still be queried.
void RegisterGdal() {
  static std::once_flag once;
  std::call_once(once, [] {
    GDALAllRegister();
    CPLSetErrorHandler(CPLQuietErrorHandler);
  });
}

// `values` must hold at least width * height * bands numbers, as its length is not checked.
void WriteRaster(const std::string& path, const RasterSpec& raster,
                 const std::vector<double>& values) {
  RegisterGdal();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  // int16 wins when both flags are set.
  const GDALDataType type = raster.int16 ? GDT_Int16 : raster.float64 ? GDT_Float64 : GDT_Float32;
  std::unique_ptr<GDALDataset> dataset(
      driver->Create(path.c_str(), raster.width, raster.height, raster.bands, type, nullptr));
  if (!dataset) throw std::runtime_error("cannot create " + path);
  // The default transform puts the 4 x 3 cells of 5 degrees between longitudes -10 and 10 and
  // latitudes 50 and 35.
  if (raster.geoTransform) {
    std::array<double, 6> transform = *raster.geoTransform;
    dataset->SetGeoTransform(transform.data());
  }
  if (!raster.crs.empty()) {
    OGRSpatialReference crs;
    crs.SetFromUserInput(raster.crs.c_str());
    dataset->SetSpatialRef(&crs);
  }
  const std::size_t cells =
      static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height);
  for (int b = 1; b <= raster.bands; ++b) {
    GDALRasterBand* band = dataset->GetRasterBand(b);
    if (raster.noData) band->SetNoDataValue(*raster.noData);
    if (!raster.units.empty()) band->SetUnitType(raster.units.c_str());
    if (raster.scale) band->SetScale(*raster.scale);
    if (raster.offset) band->SetOffset(*raster.offset);
    // GDAL counts bands from 1, the array from 0: with 4 x 3 cells band 2 takes values 12 to 23.
    const std::size_t bandStart = static_cast<std::size_t>(b - 1) * cells;
    std::vector<double> data(values.begin() + static_cast<std::ptrdiff_t>(bandStart),
                             values.begin() + static_cast<std::ptrdiff_t>(bandStart + cells));
    // GDAL converts the doubles to the band's type. It does not apply the scale and offset set
    // above, so `values` are the raw stored numbers.
    if (band->RasterIO(GF_Write, 0, 0, raster.width, raster.height, data.data(), raster.width,
                       raster.height, GDT_Float64, 0, 0, nullptr) != CE_None) {
      throw std::runtime_error("cannot write " + path);
    }
  }
}

void WriteNetcdf(const std::string& path, const NetcdfSeries& s, const std::vector<float>& data) {
  RegisterGdal();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("netCDF");
  std::unique_ptr<GDALDataset> dataset(
      driver->CreateMultiDimensional(path.c_str(), nullptr, nullptr));
  if (!dataset) throw std::runtime_error("cannot create " + path);
  auto root = dataset->GetRootGroup();
  const auto text = GDALExtendedDataType::CreateString();
  const auto f64 = GDALExtendedDataType::Create(GDT_Float64);
  const auto f32 = GDALExtendedDataType::Create(GDT_Float32);
  // Makes a dimension and the variable of the same name that holds its coordinates, which is how
  // CF ties the two together. The dimension is returned for the data variables to be laid out on.
  const auto axis = [&](const std::string& name, const std::string& type,
                        const std::vector<double>& values, const std::string& units,
                        const std::string& calendar) {
    auto dim = root->CreateDimension(name, type, "", values.size());
    auto var = root->CreateMDArray(name, {dim}, f64);
    const GUInt64 start = 0;
    const size_t count = values.size();
    var->Write(&start, &count, nullptr, nullptr, f64, values.data());
    var->CreateAttribute("units", {}, text)->Write(units.c_str());
    if (!calendar.empty()) var->CreateAttribute("calendar", {}, text)->Write(calendar.c_str());
    return dim;
  };
  auto time = axis("time", "TEMPORAL", s.time, s.timeUnits, s.calendar);
  auto lat = axis("lat", "HORIZONTAL_Y", s.lat, "degrees_north", "");
  auto lon = axis("lon", "HORIZONTAL_X", s.lon, "degrees_east", "");
  // The order of the dimensions fixes the layout, longitude running fastest: with 3 latitudes and
  // 4 longitudes, data[23] is the last cell of the second time.
  auto var = root->CreateMDArray(s.variable, {time, lat, lon}, f32);
  if (!s.units.empty()) var->CreateAttribute("units", {}, text)->Write(s.units.c_str());
  // Set before the data is written, since netCDF-4 refuses a fill value for a variable that
  // already has data.
  if (s.fillValue) var->SetNoDataValue(static_cast<double>(*s.fillValue));
  const GUInt64 start[3] = {0, 0, 0};
  const size_t count[3] = {s.time.size(), s.lat.size(), s.lon.size()};
  if (!var->Write(start, count, nullptr, nullptr, f32, data.data())) {
    throw std::runtime_error("cannot write " + path);
  }
  // The second variable repeats the same numbers, without units or a fill value.
  if (!s.secondVariable.empty()) {
    auto second = root->CreateMDArray(s.secondVariable, {time, lat, lon}, f32);
    second->Write(start, count, nullptr, nullptr, f32, data.data());
  }
}

void WriteCurvilinearNetcdf(const std::string& path) {
  RegisterGdal();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("netCDF");
  std::unique_ptr<GDALDataset> dataset(
      driver->CreateMultiDimensional(path.c_str(), nullptr, nullptr));
  if (!dataset) throw std::runtime_error("cannot create " + path);
  auto root = dataset->GetRootGroup();
  const auto text = GDALExtendedDataType::CreateString();
  const auto f64 = GDALExtendedDataType::Create(GDT_Float64);
  auto time = root->CreateDimension("time", "TEMPORAL", "", 12);
  auto y = root->CreateDimension("y", "", "", 2);
  auto x = root->CreateDimension("x", "", "", 3);
  std::vector<double> days;
  days.reserve(12);
  // Mid-month days of the 360-day calendar: 15, 45, up to 345.
  for (int m = 0; m < 12; ++m) days.push_back(30.0 * m + 15.0);
  auto t = root->CreateMDArray("time", {time}, f64);
  const GUInt64 start1 = 0;
  const size_t count1 = 12;
  t->Write(&start1, &count1, nullptr, nullptr, f64, days.data());
  t->CreateAttribute("units", {}, text)->Write("days since 2000-01-01");
  t->CreateAttribute("calendar", {}, text)->Write("360_day");
  const GUInt64 start2[2] = {0, 0};
  const size_t count2[2] = {2, 3};
  // A grid turned by some degrees: each cell's latitude depends on both indices.
  const std::vector<double> lat = {40.0, 40.5, 41.0, 39.0, 39.5, 40.0};
  const std::vector<double> lon = {10.0, 11.0, 12.0, 10.3, 11.3, 12.3};
  for (const auto& [name, values, units] :
       {std::tuple{"lat", &lat, "degrees_north"}, std::tuple{"lon", &lon, "degrees_east"}}) {
    auto var = root->CreateMDArray(name, {y, x}, f64);
    var->Write(start2, count2, nullptr, nullptr, f64, values->data());
    var->CreateAttribute("units", {}, text)->Write(units);
  }
  auto tas = root->CreateMDArray("tas", {time, y, x}, f64);
  // Neither y nor x has a coordinate variable, so this CF attribute is what leads a reader to the
  // 2-D arrays.
  tas->CreateAttribute("coordinates", {}, text)->Write("lat lon");
  std::vector<double> data(std::size_t{12} * 6, 10.0);
  const GUInt64 start3[3] = {0, 0, 0};
  const size_t count3[3] = {12, 2, 3};
  tas->Write(start3, count3, nullptr, nullptr, f64, data.data());
}

std::vector<double> ReadBand(const std::string& path, int band) {
  RegisterGdal();
  std::unique_ptr<GDALDataset> dataset(
      GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!dataset) throw std::runtime_error("cannot open " + path);
  const int w = dataset->GetRasterXSize();
  const int h = dataset->GetRasterYSize();
  std::vector<double> values(static_cast<std::size_t>(w * h));
  if (dataset->GetRasterBand(band)->RasterIO(GF_Read, 0, 0, w, h, values.data(), w, h, GDT_Float64,
                                             0, 0, nullptr) != CE_None) {
    throw std::runtime_error("cannot read " + path);
  }
  return values;
}

Picture Decode(const std::string& png) {
  RegisterGdal();
  const std::string name = "/vsimem/decoded_picture.png";
  // FALSE leaves the bytes owned by `png`: GDAL reads them in place, uncopied. The name is fixed,
  // so calls must not overlap.
  VSIFCloseL(VSIFileFromMemBuffer(
      name.c_str(), reinterpret_cast<GByte*>(const_cast<char*>(png.data())), png.size(), FALSE));
  Picture picture;
  {
    // The inner block closes the dataset before the file under it is unlinked.
    std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(name.c_str(), GDAL_OF_RASTER));
    if (!dataset) return picture;
    picture.width = dataset->GetRasterXSize();
    picture.height = dataset->GetRasterYSize();
    picture.rgb.resize(static_cast<std::size_t>(picture.width * picture.height) * 3);
    // Zero spacings mean packed planes, one after another, as Picture::At expects: in a 4 x 2
    // picture, pixel (1, 1) has red at 5, green at 13 and blue at 21.
    if (dataset->RasterIO(GF_Read, 0, 0, picture.width, picture.height, picture.rgb.data(),
                          picture.width, picture.height, GDT_Byte, 3, nullptr, 0, 0, 0,
                          nullptr) != CE_None) {
      picture.width = 0;
    }
  }
  VSIUnlink(name.c_str());
  return picture;
}

// The cosine peaks between months 6 and 7. Cell (0, 0) in year 0 has 13.4 in month 0 and 34.6 in
// month 6; each row further down is 7 degrees colder, so row 2 starts the year at -0.6.
float TestTemperature(int column, int row, int year, int month) {
  const double mean = 24.0 - 7.0 * row + 0.3 * column + 0.4 * year;
  const double season = 11.0 * std::cos(2.0 * M_PI * (month - 6.5) / 12.0);
  return static_cast<float>(std::round((mean + season) * 10.0) / 10.0);
}

// `total` is the mean month: 4, 42 and 156 mm in columns 0 to 2 of row 0. The season factor stays
// between 0.1 and 1.9, so no month is negative; cell (0, 0) in year 0 gets 7.5 mm in month 0 and
// 0.5 in month 6.
float TestPrecipitation(int column, int row, int year, int month) {
  const double total = 4.0 + 38.0 * column * column + 3.0 * row;
  // Winter rain in even years, summer rain in odd ones (and more in column 2).
  const double phase = (year + column) % 2 == 0 ? 0.0 : M_PI;
  const double season = 1.0 + 0.9 * std::cos(2.0 * M_PI * (month - 0.5) / 12.0 + phase);
  return static_cast<float>(std::round(total * season * 10.0) / 10.0);
}

// The number of years comes from `temperature` alone, and months beyond the last full year are
// dropped; `precipitation` must be at least as long. Years are numbered from 1, though the climate
// functions count from 0.
std::vector<smr::StationYear> StationOf(double latitude, const std::vector<float>& temperature,
                                        const std::vector<float>& precipitation) {
  smr::StationYear record;
  record.latitude = smr::Latitude::FromDecimal(latitude);
  std::vector<smr::StationYear> years(temperature.size() / 12, record);
  for (std::size_t y = 0; y < years.size(); ++y) {
    years[y].year = static_cast<std::int16_t>(y + 1);
    for (std::size_t m = 0; m < 12; ++m) {
      years[y].temperature[m] = temperature[y * 12 + m];
      years[y].precipitation[m] = precipitation[y * 12 + m];
    }
  }
  return years;
}

// Integrates the ellipsoid's surface between the parallels in closed form, b2 / 2 times the
// difference of q times the longitude span in radians, then turns m2 into km2. The result is
// negative when lat2 lies south of lat1. From -90 to 90 over 360 degrees it gives the whole Earth,
// about 510 million km2.
double QuadrangleArea(double lat1, double lat2, double degrees) {
  const double a = 6378137.0;
  const double f = 1.0 / 298.257223563;
  const double e2 = f * (2.0 - f);
  const double e = std::sqrt(e2);
  const double b2 = a * a * (1.0 - e2);
  const double radian = M_PI / 180.0;
  const auto q = [&](double lat) {
    const double s = std::sin(lat * radian);
    return s / (1.0 - e2 * s * s) + std::log((1.0 + e * s) / (1.0 - e * s)) / (2.0 * e);
  };
  return b2 / 2.0 * (q(lat2) - q(lat1)) * degrees * radian / 1e6;
}

}  // namespace grid_testing
