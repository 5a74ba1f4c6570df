/*
 * Drives GisStationLayer through its whole life (Open, WriteStations, Finish, Commit) for both
 * formats and checks what reaches the disk. The same small set of stations is simulated once for
 * the layer and once for the CSV station table, and the placed features are read back through OGR
 * and compared with the CSV fields column by column. Further tests break the sequence or the rows,
 * and expect the layer to refuse, to keep its error and to leave an older file alone. The last
 * test loads the GIS module by path and checks that a module of another layout is turned away with
 * its reason.
 */
#include "batch/gis_output.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "batch/writers.h"
#include "gdal_priv.h"
#include "ogrsf_frmts.h"
#include "tests/smr_process.h"

namespace batch {
namespace {

using testing_support::TempDir;

// One input station. An unset longitude is the case the layer must leave out, which differs from a
// longitude of 0. The years field is how many station-years Simulate makes, so it must not be
// negative: it becomes a vector size.
struct TestStation {
  std::string name;
  double latitude;
  std::optional<double> longitude;
  int years;
};

// Makes one record with the station's position, copies it once per year, then fills in each copy's
// year and climate before simulating them together. The result depends on the argument alone, so
// the layer and the CSV table can each call this and still be compared.
smr::StationResult Simulate(const TestStation& s) {
  // Whole degrees and minutes, as a classic record holds them.
  smr::StationYear record;
  const double lat = std::fabs(s.latitude);
  // The sign lives only in the hemisphere, so degrees and minutes come from the absolute value:
  // -33.5 becomes 33 degrees, 30 minutes, South.
  record.latitude = {static_cast<std::int32_t>(lat),
                     static_cast<std::int32_t>(std::lround((lat - std::floor(lat)) * 60.0)),
                     s.latitude < 0 ? smr::Hemisphere::South : smr::Hemisphere::North};
  if (s.longitude) {
    const double lon = std::fabs(*s.longitude);
    // Longitude is rounded to whole minutes too, but kept as decimal degrees: 70.6667 has 40.002
    // minutes, rounded to 40, which gives 70.666667. Readers must therefore allow for a small
    // difference from the value in kStations.
    const double angle =
        std::floor(lon) + static_cast<double>(std::lround((lon - std::floor(lon)) * 60.0)) / 60.0;
    // A small western longitude can round to 0 minutes; the test on the angle then keeps it a
    // plain 0 instead of a negative zero.
    record.longitude = *s.longitude < 0 && angle != 0.0 ? -angle : angle;
  }
  std::vector<smr::StationYear> years(static_cast<std::size_t>(s.years), record);
  for (int y = 0; y < s.years; ++y) {
    years[static_cast<std::size_t>(y)].year = static_cast<std::int16_t>(80 + y);
    for (std::size_t m = 0; m < 12; ++m) {
      // A yearly wave that peaks between the seventh and eighth months (m = 6.5), one degree
      // warmer each year, so that the years of a station differ.
      years[static_cast<std::size_t>(y)].temperature[m] =
          static_cast<float>(10.0 + 12.0 * std::cos((static_cast<double>(m) - 6.5) * 0.52) + y);
      // Rain grows by month and by year: the twelfth month of the second year gets 20 + 15 + 33 =
      // 68.
      years[static_cast<std::size_t>(y)].precipitation[m] =
          static_cast<float>(20 + 15 * y + 3 * static_cast<int>(m));
    }
  }
  return smr::SimulateStation(years, smr::ModelConstants{});
}

// Other code here leans on the shape of this list. WriteLayer flushes after every second station,
// so the count must be even, and it expects exactly three placed. ExpectLayerIsTheTable steps over
// one omitted station at a time and must end on a placed one, so no two neighbours, nor the last
// entry, may lack a longitude. Other tests use entry 0 as a placed station and entry 1 as one
// without a longitude.
const std::vector<TestStation> kStations = {
    {"ALPHA", 40.5, -88.25, 3},
    {"NO LONGITUDE", 12.0, std::nullopt, 2},
    {"BETA \"QUOTED\", \xc3\xa9", -33.5, 70.6667, 1},  // a name that needs escapes
    {"ZERO", 0.25, 0.0, 2},                            // at 0 degrees: a real longitude
};

// The stations' CSV rows, split into fields (no field of these holds a comma but BETA's name).
std::vector<std::vector<std::string>> CsvRows() {
  std::vector<std::vector<std::string>> rows;
  for (const TestStation& s : kStations) {
    std::string csv;
    AppendStationRows(OutputKind::Stations, OutputFormat::Csv, s.name, {}, Simulate(s), csv);
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
      const char c = csv[i];
      if (quoted) {
        // Inside quotes, a doubled quote stands for one quote character; the extra step skips its
        // second half. A single quote ends the quoted part, after which a comma separates fields
        // again.
        if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
          field += '"';
          ++i;
        } else if (c == '"') {
          quoted = false;
        } else {
          field += c;
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',' || c == '\n') {
        // The newline closes the last field just as a comma closes the others, so an empty last
        // column is still counted.
        fields.push_back(field);
        field.clear();
      } else {
        field += c;
      }
    }
    rows.push_back(fields);
  }
  return rows;
}

// Splits at commas only, so the last name still carries the line's newline, which is cut off here.
// The names must match the layer's field names exactly.
std::vector<std::string> Header() {
  std::vector<std::string> names;
  std::istringstream in(HeaderLine(OutputKind::Stations, OutputFormat::Csv));
  for (std::string name; std::getline(in, name, ',');) {
    if (!name.empty() && name.back() == '\n') name.pop_back();
    names.push_back(name);
  }
  return names;
}

// Writes the test stations through the layer, two features per write.
std::string WriteLayer(const std::string& path, GisFormat format) {
  GisStationLayer layer(path, format);
  EXPECT_TRUE(layer.Open()) << layer.error();
  std::vector<StationFeature> features;
  for (std::size_t i = 0; i < kStations.size(); ++i) {
    features.push_back(StationFeatureOf(kStations[i].name, {}, Simulate(kStations[i])));
    // Flushes after stations 1 and 3, so the omitted station shares a write with a placed one and
    // the layer has to carry its counts from one call to the next.
    if (i % 2 == 1) {
      EXPECT_TRUE(layer.WriteStations(features)) << layer.error();
      features.clear();
    }
  }
  EXPECT_TRUE(layer.Finish()) << layer.error();
  EXPECT_TRUE(layer.Commit()) << layer.error();
  EXPECT_EQ(layer.stationsPlaced(), 3u);
  return layer.OmissionWarning();
}

// Every placed station read back with OGR: its point and its columns as the CSV table has them.
void ExpectLayerIsTheTable(const std::string& path) {
  GDALAllRegister();
  // Deleting the dataset closes it. The layer and its definition taken from it below are borrowed
  // and are valid only while it lives.
  std::unique_ptr<GDALDataset> dataset(
      GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  ASSERT_TRUE(dataset) << path;
  // A GeoPackage holds QGIS's table of styles as its second layer.
  const bool gpkg = path.ends_with(".gpkg");
  ASSERT_EQ(dataset->GetLayerCount(), gpkg ? 2 : 1);
  if (gpkg) {
    EXPECT_STREQ(dataset->GetLayer(1)->GetName(), "layer_styles");
  }
  OGRLayer* layer = dataset->GetLayer(0);
  ASSERT_NE(layer->GetSpatialRef(), nullptr);
  OGRSpatialReference wgs84;
  wgs84.importFromEPSG(4326);
  // GeoJSON's CRS84 is WGS 84 with longitude first.
  const char* const kSame[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                               "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
  EXPECT_TRUE(layer->GetSpatialRef()->IsSame(&wgs84, kSame));
  const std::vector<std::string> header = Header();
  OGRFeatureDefn* definition = layer->GetLayerDefn();
  ASSERT_EQ(definition->GetFieldCount(), static_cast<int>(header.size()));
  for (std::size_t i = 0; i < header.size(); ++i) {
    EXPECT_EQ(definition->GetFieldDefn(static_cast<int>(i))->GetNameRef(), header[i]);
  }
  const std::vector<std::vector<std::string>> rows = CsvRows();
  EXPECT_EQ(layer->GetFeatureCount(), 3);
  std::size_t station = 0;
  layer->ResetReading();
  // Each feature read belongs to the caller, so the pointer frees the previous one on every reset.
  // The walk relies on features coming back in the order they were written.
  for (std::unique_ptr<OGRFeature> feature(layer->GetNextFeature()); feature;
       feature.reset(layer->GetNextFeature())) {
    // Keeps the station index in step with the features: ALPHA is 0, then index 1 has no longitude
    // and is stepped over, so BETA is matched with row 2 and ZERO with row 3.
    if (!kStations[station].longitude) ++station;  // left out
    ASSERT_LT(station, kStations.size());
    const std::vector<std::string>& row = rows[station];
    const OGRPoint* point = feature->GetGeometryRef()->toPoint();
    // The tolerance covers the rounding to minutes in Simulate: BETA's 70.6667 is stored as
    // 70.666667, about 0.00003 away.
    EXPECT_NEAR(point->getX(), *kStations[station].longitude, 1e-4) << row[0];
    EXPECT_NEAR(point->getY(), kStations[station].latitude, 1e-4) << row[0];
    for (std::size_t i = 0; i < header.size(); ++i) {
      const int field = static_cast<int>(i);
      // An unset or null field is read as empty text, which is how the CSV table shows a missing
      // value.
      std::string value =
          feature->IsFieldSetAndNotNull(field) ? feature->GetFieldAsString(field) : "";
      // OGR keeps a boolean as an integer with a subtype and gives it as 1 or 0, while the table
      // writes true or false.
      if (definition->GetFieldDefn(field)->GetSubType() == OFSTBoolean && !value.empty()) {
        value = value == "1" ? "true" : "false";
      }
      if (definition->GetFieldDefn(field)->GetType() == OFTReal && !value.empty()) {
        // Reals are compared as numbers, since OGR and the CSV writer may format the same value
        // with different digits.
        EXPECT_DOUBLE_EQ(std::stod(value), std::stod(row[i])) << header[i] << " " << row[0];
      } else {
        EXPECT_EQ(value, row[i]) << header[i] << " " << row[0];
      }
    }
    ++station;
  }
  // The index has passed all four stations, the omitted one included, so no placed station is
  // missing at the end.
  EXPECT_EQ(station, kStations.size());
}

// After the shared comparison the file is opened again to check the column types, which a
// comparison of text would not show: a count stored as text would still read the same.
TEST(GisStationLayer, AGeoPackageHoldsThePlacedStationsWithTheTableColumns) {
  const TempDir dir;
  const std::string warning = WriteLayer(dir.File("stations.gpkg"), GisFormat::GeoPackage);
  EXPECT_EQ(warning, "1 station without a longitude left out of " + dir.File("stations.gpkg") +
                         ": NO LONGITUDE");
  ExpectLayerIsTheTable(dir.File("stations.gpkg"));
  std::unique_ptr<GDALDataset> dataset(
      GDALDataset::Open(dir.File("stations.gpkg").c_str(), GDAL_OF_VECTOR));
  ASSERT_TRUE(dataset);
  OGRFeatureDefn* definition = dataset->GetLayer(0)->GetLayerDefn();
  EXPECT_EQ(definition->GetFieldDefn(definition->GetFieldIndex("years"))->GetType(), OFTInteger64);
  EXPECT_EQ(definition->GetFieldDefn(definition->GetFieldIndex("latitude"))->GetType(), OFTReal);
  // The subtype is what marks a boolean column; its type alone would be a plain integer.
  EXPECT_EQ(definition->GetFieldDefn(definition->GetFieldIndex("frequent_01"))->GetSubType(),
            OFSTBoolean);
  EXPECT_EQ(dataset->GetLayer(0)->GetGeomType(), wkbPoint);
}

// Checks the text itself as well as OGR's reading of it, because the opening and the closing
// brackets are written by separate steps of the layer, and the omitted station must not appear
// anywhere.
TEST(GisStationLayer, GeoJsonIsOneFeatureCollection) {
  const TempDir dir;
  WriteLayer(dir.File("stations.geojson"), GisFormat::GeoJson);
  const std::string text = dir.Read("stations.geojson");
  EXPECT_TRUE(text.starts_with(R"({"type":"FeatureCollection","features":[)")) << text;
  EXPECT_TRUE(text.ends_with("\n]}\n"));
  EXPECT_EQ(text.find("NO LONGITUDE"), std::string::npos);
  ExpectLayerIsTheTable(dir.File("stations.geojson"));
}

// Finishes a layer over an existing file but lets it go out of scope without Commit. The inner
// block matters: the destructor must have run before the folder is examined.
TEST(GisStationLayer, NothingReplacesTheFileBeforeCommit) {
  for (const auto& [name, format] :
       {std::pair{"s.gpkg", GisFormat::GeoPackage}, std::pair{"s.geojson", GisFormat::GeoJson}}) {
    const TempDir dir;
    dir.Write(name, "old\n");
    {
      GisStationLayer layer(dir.File(name), format);
      ASSERT_TRUE(layer.Open()) << layer.error();
      const StationFeature alpha = StationFeatureOf("ALPHA", {}, Simulate(kStations[0]));
      ASSERT_TRUE(layer.WriteStations({&alpha, 1}));
      ASSERT_TRUE(layer.Finish());
    }  // not committed
    EXPECT_EQ(dir.Read(name), "old\n") << name;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      (void)entry;
      ++files;
    }
    // Only the old file may remain, so both the temporary file and any style file beside a GeoJSON
    // layer must be gone.
    EXPECT_EQ(files, 1u) << name;
  }
}

// A station row the layer cannot take (here: cut short) fails the write;
// the layer then neither finishes nor replaces the file.
TEST(GisStationLayer, AFailedLayerIsNeverCommitted) {
  for (const auto& [name, format] :
       {std::pair{"s.gpkg", GisFormat::GeoPackage}, std::pair{"s.geojson", GisFormat::GeoJson}}) {
    const TempDir dir;
    dir.Write(name, "old\n");
    GisStationLayer layer(dir.File(name), format);
    ASSERT_TRUE(layer.Open()) << layer.error();
    StationFeature alpha = StationFeatureOf("ALPHA", {}, Simulate(kStations[0]));
    alpha.values.pop_back();  // the row's last column
    EXPECT_FALSE(layer.WriteStations({&alpha, 1}));
    // The failure sticks: Finish and Commit both refuse after it, and the error still names the
    // first cause.
    EXPECT_FALSE(layer.Finish());
    EXPECT_NE(layer.error().find("does not match the columns"), std::string::npos) << layer.error();
    EXPECT_FALSE(layer.Commit());
    EXPECT_EQ(dir.Read(name), "old\n") << name;
  }
  const TempDir dir;
  // The other way to miss a commit: no write failed, but Finish was not called. Commit must refuse
  // with its own message and leave nothing under the final name.
  GisStationLayer unfinished(dir.File("u.gpkg"), GisFormat::GeoPackage);
  ASSERT_TRUE(unfinished.Open());
  EXPECT_FALSE(unfinished.Commit());
  EXPECT_NE(unfinished.error().find("before it was finished"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.File("u.gpkg")));
}

// Three refusals at different stages: a target the format cannot use, a folder that does not
// exist, and a row with values of the wrong kind. The first two come from Open, the last from
// WriteStations.
TEST(GisStationLayer, RefusesWhatItCannotWrite) {
  const TempDir dir;
  GisStationLayer toStandardOutput("-", GisFormat::GeoPackage);
  EXPECT_FALSE(toStandardOutput.Open());
  EXPECT_EQ(toStandardOutput.error(), "a GeoPackage cannot go to standard output");
  GisStationLayer nowhere(dir.File("no/such/folder/s.gpkg"), GisFormat::GeoPackage);
  EXPECT_FALSE(nowhere.Open());
  EXPECT_TRUE(nowhere.error().starts_with("cannot write " + dir.File("no/such/folder/s.gpkg")))
      << nowhere.error();
  GisStationLayer layer(dir.File("s.gpkg"), GisFormat::GeoPackage);
  ASSERT_TRUE(layer.Open());
  StationFeature swapped = StationFeatureOf("ALPHA", {}, Simulate(kStations[0]));
  // Swapping keeps the number of values right, so the column count check cannot catch this row; it
  // has to be refused by the kind of value in each column.
  std::swap(swapped.values[0], swapped.values[2]);  // a name where the latitude goes
  EXPECT_FALSE(layer.WriteStations({&swapped, 1}));
  EXPECT_NE(layer.error().find("out of place"), std::string::npos) << layer.error();
}

// All seven features are simulated from the station without a longitude, so the layer finishes
// with nothing placed. Seven exceeds kNamedOmissions, so five names are given and dots stand for
// the other two, while the count stays complete.
TEST(GisStationLayer, NamesAFewOfTheStationsLeftOut) {
  const TempDir dir;
  GisStationLayer layer(dir.File("s.geojson"), GisFormat::GeoJson);
  ASSERT_TRUE(layer.Open());
  std::vector<StationFeature> features;
  features.reserve(7);
  for (int i = 0; i < 7; ++i) {
    features.push_back(
        StationFeatureOf(std::string("S").append(std::to_string(i)), {}, Simulate(kStations[1])));
  }
  ASSERT_TRUE(layer.WriteStations(features));
  ASSERT_TRUE(layer.Finish());
  EXPECT_EQ(layer.OmissionWarning(), "7 stations without a longitude left out of " +
                                         dir.File("s.geojson") + ": S0, S1, S2, S3, S4, ...");
  // The extension is matched without regard to case, and a plain .json name is not taken for a
  // layer.
  EXPECT_EQ(GisFormatByExtension("a/B.GPKG"), GisFormat::GeoPackage);
  EXPECT_EQ(GisFormatByExtension("b.geojson"), GisFormat::GeoJson);
  EXPECT_EQ(GisFormatByExtension("b.json"), std::nullopt);
}

// OGR's text fields are C strings: a NUL in a name is written as the
// messages show it, and nothing after it is lost; GeoJSON keeps the NUL
// itself, as the JSON table does.
TEST(GisStationLayer, ANameWithANulIsKeptWhole) {
  using namespace std::string_literals;
  // Covers a NUL in the middle, at the start, at the end and twice in a row. The s suffix is
  // needed because a plain literal turned into a string would stop at the first NUL. The expected
  // GeoPackage text holds a visible backslash, x and two zeros.
  const struct {
    std::string name, inGeoPackage, inJson;
  } kCases[] = {
      {"A\0B"s, "A\\x00B", R"("A\u0000B")"},
      {"\0LEAD"s, "\\x00LEAD", R"("\u0000LEAD")"},
      {"END\0"s, "END\\x00", R"("END\u0000")"},
      {"TWO\0\0\xc3\xa9"s, "TWO\\x00\\x00\xc3\xa9", "\"TWO\\u0000\\u0000\xc3\xa9\""},
  };
  const TempDir dir;
  for (const GisFormat format : {GisFormat::GeoPackage, GisFormat::GeoJson}) {
    const std::string path = dir.File(format == GisFormat::GeoPackage ? "nul.gpkg" : "nul.geojson");
    GisStationLayer layer(path, format);
    ASSERT_TRUE(layer.Open()) << layer.error();
    std::vector<StationFeature> features;
    for (const auto& c : kCases) {
      features.push_back(StationFeatureOf(c.name, {}, Simulate(kStations[0])));
    }
    ASSERT_TRUE(layer.WriteStations(features)) << layer.error();
    ASSERT_TRUE(layer.Finish()) << layer.error();
    // The files are read by their final names below, so each layer must be committed first.
    ASSERT_TRUE(layer.Commit()) << layer.error();
  }
  const std::string json = dir.Read("nul.geojson");
  for (const auto& c : kCases) {
    // Matching from the key to the comma after the closing quote pins the whole value, so a name
    // cut at its NUL would not pass.
    EXPECT_NE(json.find(R"("station":)" + c.inJson + ","), std::string::npos) << c.inJson;
  }
  GDALAllRegister();
  std::unique_ptr<GDALDataset> dataset(
      GDALDataset::Open(dir.File("nul.gpkg").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  ASSERT_TRUE(dataset);
  OGRLayer* stations = dataset->GetLayer(0);
  std::vector<std::string> names;
  for (std::unique_ptr<OGRFeature> feature(stations->GetNextFeature()); feature;
       feature.reset(stations->GetNextFeature())) {
    // The text returned belongs to the feature, so it is copied into the list before the loop
    // resets to the next feature.
    names.emplace_back(feature->GetFieldAsString("station"));
  }
  ASSERT_EQ(names.size(), std::size(kCases));
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], kCases[i].inGeoPackage);
}

// The module built with smr-batch takes its features; one built for another
// layout is refused before it is called.
TEST(LoadStationLayer, TakesOnlyAModuleOfTheProgramsLayout) {
  // Opens the module directly, and asks it for its layout number through the same symbol name the
  // program uses. The number must equal the one this test was compiled with.
  void* module = ::dlopen(SMR_GIS_MODULE_BUILT, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << ::dlerror();
  const auto layout = reinterpret_cast<GisLayout>(::dlsym(module, kGisLayout));
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout(), kFeatureLayout);

  const TempDir dir;
  std::string error;
  // The stale module is the only candidate, so there is nothing to fall back on: the loader must
  // return null and explain why in the error.
  EXPECT_EQ(LoadStationLayerFrom({SMR_GIS_MODULE_STALE}, dir.File("s.gpkg"), GisFormat::GeoPackage,
                                 error),
            nullptr);
  EXPECT_NE(error.find("is the module of another smr-batch"), std::string::npos) << error;
  EXPECT_TRUE(error.starts_with("cannot write " + dir.File("s.gpkg"))) << error;

  // When none loads, every place is named with its reason, in order.
  dir.Write("empty.so", "");
  // Three candidates fail for three reasons: a missing file, an empty file the system loader
  // rejects, and a module that loads but has another layout. The first two reasons are the system
  // loader's own words, so the exact text expected below depends on them.
  EXPECT_EQ(LoadStationLayerFrom({dir.File("none.so"), dir.File("empty.so"), SMR_GIS_MODULE_STALE},
                                 dir.File("s.gpkg"), GisFormat::GeoPackage, error),
            nullptr);
  EXPECT_EQ(error, "cannot write " + dir.File("s.gpkg") + ": the GIS support cannot be loaded (" +
                       dir.File("none.so") +
                       ": cannot open shared object file: No such file or directory; " +
                       dir.File("empty.so") + ": file too short; " + SMR_GIS_MODULE_STALE +
                       ": it is the module of another smr-batch (built with it, it would match))");
}

}  // namespace
}  // namespace batch
