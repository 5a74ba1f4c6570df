// End to end: the built smr-batch writing the station table as a GIS layer,
// read back with OGR and with Python's json against the CSV table of the
// same input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gdal_priv.h"
#include "ogrsf_frmts.h"
#include "tests/smr_process.h"

namespace {

using testing_support::ProcessResult;
using testing_support::TempDir;

// Row has to supply these 29 columns in this order: five that identify the station-year, then
// twelve temperatures and twelve precipitation values.
constexpr const char* kHeader =
    "station,code,year,latitude,longitude,t01,t02,t03,t04,t05,t06,t07,t08,t09,t10,t11,t12,"
    "p01,p02,p03,p04,p05,p06,p07,p08,p09,p10,p11,p12\n";

// A CSV row of a station-year with a plain climate.
std::string Row(const std::string& station, int year, const std::string& latitude,
                const std::string& longitude) {
  std::string row = station + ",C" + std::to_string(year % 7) + "," + std::to_string(year) + "," +
                    latitude + "," + longitude;
  for (int m = 0; m < 12; ++m)
    row.append(",").append(std::to_string(m < 6 ? 2 * m + year % 5 : 22 - 2 * m));
  for (int m = 0; m < 12; ++m) row.append(",").append(std::to_string(15 + 9 * ((m + year) % 4)));
  return row + "\n";
}

// Three stations placed, one (NOLON) without a longitude, one at 0 degrees.
std::string Input() {
  // ALPHA has two rows, so these five records make four stations, and the summary line expected
  // further down depends on those numbers. NOLON stands between placed stations, so a reader that
  // failed to skip it would compare BETA with the wrong row.
  return std::string(kHeader) + Row("ALPHA", 71, "40.5", "-88.25") +
         Row("ALPHA", 72, "40.5", "-88.25") + Row("NOLON", 80, "12", "") +
         Row("BETA", 74, "-33.5", "-70.66666666666667") + Row("ZERO", 75, "25.995", "0");
}

// The program runs inside the test's directory, so the arguments can be bare file names and the
// expected messages show those names without a path.
ProcessResult RunBatch(const TempDir& dir, const std::vector<std::string>& arguments) {
  return testing_support::RunProgram(testing_support::BuiltProgram("batch/smr-batch"), arguments,
                                     dir.path(), "");
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  // std::getline yields nothing after a final comma, so "a,b," would give two fields. The empty
  // third one is added here to keep the row as long as the header.
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

// The CSV station table: its header, then its rows (no field here holds a comma).
std::vector<std::vector<std::string>> CsvTable(const std::string& text) {
  std::vector<std::vector<std::string>> table;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) table.push_back(Fields(line));
  return table;
}

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order, and callers compare the result with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// The stations of a layer file as OGR reads it; -1 when it is no layer. A
// GeoPackage holds QGIS's table of styles as its second layer.
GIntBig PlacedStations(const std::string& path) {
  GDALAllRegister();
  std::unique_ptr<GDALDataset> dataset(
      GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  if (!dataset) return -1;
  const bool gpkg = std::string(dataset->GetDriverName()) == "GPKG";
  if (dataset->GetLayerCount() != (gpkg ? 2 : 1)) return -1;
  if (gpkg && std::string(dataset->GetLayer(1)->GetName()) != "layer_styles") return -1;
  return dataset->GetLayer(0)->GetFeatureCount();
}

// A folder's names once a layer `name` is written there: a GeoJSON file
// has its QGIS style beside it.
std::vector<std::string> WithStyle(std::vector<std::string> names, const std::string& name) {
  if (name.ends_with(".geojson")) {
    names.push_back(name.substr(0, name.size() - 8) + ".qml");
    std::sort(names.begin(), names.end());
  }
  return names;
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

constexpr const char* kLayerNames[] = {"s.gpkg", "s.geojson"};

TEST(SmrBatchGis, AGeoPackageIsThePlacedRowsOfTheStationTable) {
  const TempDir dir;
  dir.Write("in.csv", Input());
  const ProcessResult csv = RunBatch(dir, {"--quiet", "--stations", "s.csv", "in.csv"});
  ASSERT_EQ(csv.exitStatus, 0) << csv.errors;
  const ProcessResult gpkg = RunBatch(dir, {"--stations", "s.gpkg", "in.csv"});
  ASSERT_EQ(gpkg.exitStatus, 0) << gpkg.errors;
  EXPECT_EQ(gpkg.errors,
            "smr-batch: warning: 1 station without a longitude left out of s.gpkg: NOLON\n"
            "smr-batch: 5 records read, 4 stations, 5 years simulated, 0 records skipped\n");
  EXPECT_EQ(gpkg.output, "");

  const std::vector<std::vector<std::string>> table = CsvTable(dir.Read("s.csv"));
  ASSERT_EQ(table.size(), 5u);
  const std::vector<std::string>& header = table[0];
  const auto column = [&](const char* name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  GDALAllRegister();
  std::unique_ptr<GDALDataset> dataset(
      GDALDataset::Open(dir.File("s.gpkg").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  ASSERT_TRUE(dataset);
  ASSERT_EQ(dataset->GetLayerCount(), 2);  // the stations, then QGIS's styles
  EXPECT_STREQ(dataset->GetLayer(1)->GetName(), "layer_styles");
  OGRLayer* layer = dataset->GetLayer(0);
  EXPECT_STREQ(layer->GetName(), "s");
  EXPECT_EQ(layer->GetGeomType(), wkbPoint);
  ASSERT_NE(layer->GetSpatialRef(), nullptr);
  EXPECT_STREQ(layer->GetSpatialRef()->GetAuthorityCode(nullptr), "4326");
  OGRFeatureDefn* definition = layer->GetLayerDefn();
  ASSERT_EQ(definition->GetFieldCount(), static_cast<int>(header.size()));
  for (std::size_t i = 0; i < header.size(); ++i) {
    EXPECT_EQ(definition->GetFieldDefn(static_cast<int>(i))->GetNameRef(), header[i]);
  }
  std::vector<std::string> placed;
  std::size_t row = 1;
  layer->ResetReading();
  for (std::unique_ptr<OGRFeature> feature(layer->GetNextFeature()); feature;
       feature.reset(layer->GetNextFeature())) {
    if (row < table.size() && table[row][column("longitude")].empty()) ++row;  // left out
    ASSERT_LT(row, table.size());
    const std::vector<std::string>& values = table[row++];
    placed.push_back(values[0]);
    // The point is the longitude and latitude as the table gives them.
    const OGRPoint* point = feature->GetGeometryRef()->toPoint();
    EXPECT_EQ(point->getX(), std::stod(values[column("longitude")])) << values[0];
    EXPECT_EQ(point->getY(), std::stod(values[column("latitude")])) << values[0];
    for (std::size_t i = 0; i < header.size(); ++i) {
      const int field = static_cast<int>(i);
      const OGRFieldDefn* defn = definition->GetFieldDefn(field);
      std::string value =
          feature->IsFieldSetAndNotNull(field) ? feature->GetFieldAsString(field) : "";
      if (defn->GetSubType() == OFSTBoolean && !value.empty()) {
        value = value == "1" ? "true" : "false";
      }
      if (defn->GetType() == OFTReal && !value.empty() && !values[i].empty()) {
        EXPECT_EQ(feature->GetFieldAsDouble(field), std::stod(values[i])) << header[i];
      } else {
        EXPECT_EQ(value, values[i]) << header[i] << " of " << values[0];
      }
    }
  }
  EXPECT_EQ(placed, (std::vector<std::string>{"ALPHA", "BETA", "ZERO"}));
}

// Python's json reads the collection; every placed station's properties and
// point equal its CSV row.
constexpr const char* kCompare = R"(
import csv, json, sys
collection = json.load(open(sys.argv[1]))
rows = [r for r in csv.DictReader(open(sys.argv[2], newline="")) if r["longitude"] != ""]
def same(text, value):
    if value is None: return text == ""
    if isinstance(value, bool): return text == ("true" if value else "false")
    if isinstance(value, (int, float)): return float(text) == value
    return text == value
bad = []
for row, feature in zip(rows, collection["features"]):
    properties = feature["properties"]
    if list(properties) != list(row): bad.append(row["station"] + " columns")
    bad += [row["station"] + " " + k for k in row if not same(row[k], properties.get(k))]
    point = [float(row["longitude"]), float(row["latitude"])]
    if feature["geometry"] != {"type": "Point", "coordinates": point}: bad.append(row["station"])
print(collection["type"], len(collection["features"]), len(rows), bad)
)";

TEST(SmrBatchGis, GeoJsonIsOneFeatureCollectionOfThePlacedRows) {
  ASSERT_EQ(::access("/usr/bin/python3", X_OK), 0)
      << "the test reads the layer with /usr/bin/python3";
  const TempDir dir;
  dir.Write("in.csv", Input());
  ASSERT_EQ(RunBatch(dir, {"--quiet", "--stations", "s.csv", "in.csv"}).exitStatus, 0);
  const ProcessResult json = RunBatch(dir, {"--quiet", "--stations", "s.geojson", "in.csv"});
  ASSERT_EQ(json.exitStatus, 0) << json.errors;
  EXPECT_EQ(json.errors,
            "smr-batch: warning: 1 station without a longitude left out of s.geojson: NOLON\n");
  const ProcessResult compared = testing_support::RunProgram(
      "/usr/bin/python3", {"-c", kCompare, "s.geojson", "s.csv"}, dir.path(), "");
  EXPECT_EQ(compared.output, "FeatureCollection 3 3 []\n") << compared.errors;
  // The same collection on standard output.
  const ProcessResult out = RunBatch(dir, {"--quiet", "--format", "geojson", "in.csv"});
  EXPECT_EQ(out.exitStatus, 0);
  EXPECT_EQ(out.output, dir.Read("s.geojson"));
}

// A file that cannot grow (a full disk, a file size limit) is told by its
// cause, once, and nothing of GDAL's own reaches standard error.
TEST(SmrBatchGis, AGeoPackageThatCannotGrowIsToldByItsCause) {
  const TempDir dir;
  dir.Write("in.csv", Input());
  const std::string command = "trap '' XFSZ; ulimit -f 40; exec " +
                              testing_support::BuiltProgram("batch/smr-batch") +
                              " --quiet --stations s.gpkg in.csv";
  const ProcessResult run = testing_support::RunProgram("/bin/sh", {"-c", command}, dir.path(), "");
  EXPECT_EQ(run.exitStatus, 1);
  // SQLite words a file size limit as an I/O error, a full disk as full.
  EXPECT_EQ(run.errors,
            "smr-batch: cannot write s.gpkg: GDAL cannot add the style: "
            "sqlite3_exec(COMMIT) failed: disk I/O error\n");
  EXPECT_FALSE(dir.Exists("s.gpkg"));
}

TEST(SmrBatchGis, ASweepHasAFeaturePerStationAndWhc) {
  ASSERT_EQ(::access("/usr/bin/python3", X_OK), 0)
      << "the test reads the layer with /usr/bin/python3";
  const TempDir dir;
  dir.Write("in.csv", Input());
  const std::vector<std::string> sweep = {"--quiet", "--whc-sweep", "60,240", "in.csv"};
  std::vector<std::string> table = sweep, layer = sweep;
  table.insert(table.end(), {"--stations", "s.csv"});
  layer.insert(layer.end(), {"--stations", "s.geojson"});
  ASSERT_EQ(RunBatch(dir, table).exitStatus, 0);
  const ProcessResult json = RunBatch(dir, layer);
  ASSERT_EQ(json.exitStatus, 0) << json.errors;
  const ProcessResult compared = testing_support::RunProgram(
      "/usr/bin/python3", {"-c", kCompare, "s.geojson", "s.csv"}, dir.path(), "");
  EXPECT_EQ(compared.output, "FeatureCollection 6 6 []\n") << compared.errors;
  EXPECT_NE(dir.Read("s.geojson").find("\"whc\":240,"), std::string::npos);
}

TEST(SmrBatchGis, OneWarningNamesAFewStationsWithoutALongitude) {
  const TempDir dir;
  std::string input = kHeader;
  for (int i = 0; i < 7; ++i)
    input += Row(std::string("N").append(std::to_string(i)), 80, "10", "");
  input += Row("PLACED", 80, "10", "5");
  dir.Write("in.csv", input);
  const ProcessResult run = RunBatch(dir, {"--quiet", "--stations", "s.gpkg", "in.csv"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errors,
            "smr-batch: warning: 7 stations without a longitude left out of s.gpkg: N0, N1, N2, "
            "N3, N4, ...\n");
  GDALAllRegister();
  std::unique_ptr<GDALDataset> dataset(
      GDALDataset::Open(dir.File("s.gpkg").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  ASSERT_TRUE(dataset);
  EXPECT_EQ(dataset->GetLayer(0)->GetFeatureCount(), 1);
}

// A copy of smr-batch outside the build tree takes the module of its own
// install, in the library folder beside its program folder, never one
// beside itself; when none loads, the message names where it looked and
// why.
TEST(SmrBatchGis, TheModuleComesOnlyFromTheProgramsInstall) {
  const TempDir dir;
  dir.Write("in.csv", Input());
  std::filesystem::create_directories(dir.File("prefix/bin"));
  const std::string program = dir.File("prefix/bin/smr-batch");
  std::filesystem::copy_file(testing_support::BuiltProgram("batch/smr-batch"), program);
  std::filesystem::copy_file(SMR_GIS_MODULE_BUILT, dir.File("prefix/bin/smr-batch-gis.so"));
  const std::string installed =
      std::filesystem::path(dir.File("prefix/bin/") + SMR_GIS_MODULE_FROM_BIN "/smr-batch-gis.so")
          .lexically_normal()
          .string();
  const auto run = [&] {
    return testing_support::RunProgram(program, {"--quiet", "--stations", "s.gpkg", "in.csv"},
                                       dir.path(), "");
  };
  const ProcessResult beside = run();
  EXPECT_EQ(beside.exitStatus, 1) << beside.errors;
  EXPECT_EQ(beside.errors, "smr-batch: cannot write s.gpkg: the GIS support cannot be loaded (" +
                               installed +
                               ": cannot open shared object file: No such file or directory)\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("s.gpkg")));

  std::filesystem::create_directories(std::filesystem::path(installed).parent_path());
  std::filesystem::copy_file(SMR_GIS_MODULE_STALE, installed);
  const ProcessResult stale = run();
  EXPECT_EQ(stale.exitStatus, 1) << stale.errors;
  EXPECT_NE(stale.errors.find(installed + ": it is the module of another smr-batch"),
            std::string::npos)
      << stale.errors;

  std::filesystem::copy_file(SMR_GIS_MODULE_BUILT, installed,
                             std::filesystem::copy_options::overwrite_existing);
  const ProcessResult fromTheInstall = run();
  EXPECT_EQ(fromTheInstall.exitStatus, 0) << fromTheInstall.errors;
  EXPECT_EQ(PlacedStations(dir.File("s.gpkg")), 3);
}

TEST(SmrBatchGis, AGeoPackageCannotGoToStandardOutput) {
  const TempDir dir;
  dir.Write("in.csv", Input());
  // Standard output is reached once by default and once by an explicit "-", and both must end in
  // the same usage error.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--format", "gpkg", "in.csv"},
        std::vector<std::string>{"--format", "gpkg", "--stations", "-", "in.csv"}}) {
    const ProcessResult run = RunBatch(dir, arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.errors,
              "smr-batch: a GeoPackage cannot go to standard output (-)\n"
              "Try 'smr-batch --help' for more information.\n");
    EXPECT_EQ(run.output, "");
  }
  // The refusal must come before anything is created, even a temporary file.
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"in.csv"}));
}

// A run that fails, wherever it fails, leaves the older layer as it was and
// no temporary file beside it.
TEST(SmrBatchGis, AFailedRunLeavesAnOlderLayerAsItWas) {
  for (const char* name : {"s.gpkg", "s.geojson"}) {
    const TempDir dir;
    dir.Write("in.csv", Input());
    ASSERT_EQ(RunBatch(dir, {"--quiet", "--stations", name, "in.csv"}).exitStatus, 0) << name;
    const std::string older = dir.Read(name);
    const std::string style = name == std::string("s.geojson") ? dir.Read("s.qml") : "";
    dir.Write("bad.csv", Input() + "BAD,81,not a latitude\n");
    dir.Write("empty.csv", kHeader);
    std::filesystem::create_symlink(name, dir.File("link.csv"));
    struct Case {
      std::vector<std::string> arguments;
      int exitStatus;
    };
    const Case kCases[] = {
        {{"--strict", "--threads", "1", "bad.csv"}, 2},
        {{"empty.csv"}, 1},
        {{"link.csv"}, 2},  // the input is the layer
    };
    for (const Case& c : kCases) {
      std::vector<std::string> arguments = {"--quiet", "--stations", name};
      arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
      const ProcessResult run = RunBatch(dir, arguments);
      EXPECT_EQ(run.exitStatus, c.exitStatus) << name << " " << c.arguments.back();
      EXPECT_EQ(dir.Read(name), older) << name << " " << c.arguments.back();
      if (!style.empty()) {
        EXPECT_EQ(dir.Read("s.qml"), style) << c.arguments.back();
      }
      EXPECT_EQ(Names(dir), WithStyle({"bad.csv", "empty.csv", "in.csv", "link.csv", name}, name))
          << c.arguments.back();
    }
  }
}

// A layer's file takes its name as every other output's does: a file with
// several hard links is rewritten in place, so that its links stay; a
// replaced file keeps its mode, and its owner and group where they may be
// given.
TEST(SmrBatchGis, ALayerKeepsTheLinksModeAndOwnerOfTheFileItReplaces) {
  struct Case {
    const char* what;
    bool rootOnly;  // only root may give a file to another owner
    std::function<void(const TempDir&, const std::string& name)> before;
    std::function<void(const TempDir&, const std::string& name)> check;
  };
  const Case kCases[] = {
      {"hard links stay", false,
       [](const TempDir& d, const std::string& name) {
         d.Write(name, "old\n");
         ASSERT_EQ(::link(d.File(name).c_str(), d.File("other-" + name).c_str()), 0);
       },
       [](const TempDir& d, const std::string& name) {
         EXPECT_TRUE(d.Read("other-" + name) == d.Read(name));  // a GeoPackage is binary
         EXPECT_EQ(StatOf(d.File(name)).st_ino, StatOf(d.File("other-" + name)).st_ino);
         EXPECT_EQ(StatOf(d.File(name)).st_nlink, 2u);
       }},
      {"the mode is kept", false,
       [](const TempDir& d, const std::string& name) {
         d.Write(name, "old\n");
         ASSERT_EQ(::chmod(d.File(name).c_str(), 0600), 0);
       },
       [](const TempDir& d, const std::string& name) {
         EXPECT_EQ(StatOf(d.File(name)).st_mode & 07777, 0600u);
       }},
      {"the owner is kept", true,
       [](const TempDir& d, const std::string& name) {
         d.Write(name, "old\n");
         ASSERT_EQ(::chown(d.File(name).c_str(), 4321, 8765), 0);
       },
       [](const TempDir& d, const std::string& name) {
         EXPECT_EQ(StatOf(d.File(name)).st_uid, 4321u);
         EXPECT_EQ(StatOf(d.File(name)).st_gid, 8765u);
       }},
  };
  for (const char* name : kLayerNames) {
    for (const Case& c : kCases) {
      if (c.rootOnly && ::getuid() != 0) continue;
      const TempDir dir;
      dir.Write("in.csv", Input());
      c.before(dir, name);
      const std::vector<std::string> before = Names(dir);
      const ProcessResult run = RunBatch(dir, {"--quiet", "--stations", name, "in.csv"});
      EXPECT_EQ(run.exitStatus, 0) << name << ", " << c.what << ": " << run.errors;
      EXPECT_EQ(PlacedStations(dir.File(name)), 3) << name << ", " << c.what;
      c.check(dir, name);
      EXPECT_EQ(Names(dir), WithStyle(before, name))
          << name << ", " << c.what;  // no temporary left
    }
  }
}

// A FIFO takes the layer and stays a FIFO: a GeoPackage, which is built in a
// temporary file, is copied into it once the run has succeeded.
TEST(SmrBatchGis, AFifoTakesTheLayerAndStaysAFifo) {
  for (const char* name : kLayerNames) {
    const TempDir dir;
    dir.Write("in.csv", Input());
    ASSERT_EQ(::mkfifo(dir.File(name).c_str(), 0644), 0);
    // A reader that does not block the open, drained while the run goes:
    // a GeoPackage is larger than the pipe holds.
    const int reader = ::open(dir.File(name).c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::atomic<bool> ended{false};
    std::string got;
    std::thread drain([&] {
      char buffer[4096];
      while (true) {
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        if (n > 0) {
          got.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 && ended) {
          break;  // no writer, and none to come
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
    });
    const ProcessResult run = RunBatch(dir, {"--quiet", "--stations", name, "in.csv"});
    ended = true;
    drain.join();
    ::close(reader);
    EXPECT_EQ(run.exitStatus, 0) << name << ": " << run.errors;
    EXPECT_TRUE(S_ISFIFO(StatOf(dir.File(name)).st_mode)) << name;
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"in.csv", name}));  // no style beside a FIFO
    const std::string copy = std::string("copy-") + name;
    dir.Write(copy, got);
    EXPECT_EQ(PlacedStations(dir.File(copy)), 3) << name;
  }
}

// A device takes the layer and stays a device; one that cannot take it all
// fails the run before any other output is replaced.
TEST(SmrBatchGis, ADeviceTakesTheLayerAndStaysADevice) {
  struct Case {
    const char* device;
    unsigned minor;  // of the memory devices: 3 null, 7 full
    int exitStatus;
    const char* reason;
  };
  const Case kCases[] = {
      {"null", 3, 0, nullptr},
      {"full", 7, 1, "No space left on device"},
  };
  for (const char* layer : kLayerNames) {
    for (const Case& c : kCases) {
      const TempDir dir;
      dir.Write("in.csv", Input());
      dir.Write("y.csv", "old\n");
      const std::string name = std::string(c.device) + "-" + layer;
      const testing_support::DeviceKind kind =
          testing_support::MakeMemoryDevice(dir.File(name), c.minor);
      const ProcessResult run =
          RunBatch(dir, {"--quiet", "--years", "y.csv", "--stations", name, "in.csv"});
      EXPECT_EQ(run.exitStatus, c.exitStatus) << name << ": " << run.errors;
      EXPECT_TRUE(testing_support::IsMemoryDevice(dir.File(name), kind)) << name;
      std::vector<std::string> names = {"in.csv", name, "y.csv"};
      std::sort(names.begin(), names.end());
      EXPECT_EQ(Names(dir), names);
      if (c.reason == nullptr) {
        EXPECT_EQ(run.errors, "smr-batch: warning: 1 station without a longitude left out of " +
                                  name + ": NOLON\n");
        EXPECT_TRUE(dir.Read("y.csv").starts_with("station,")) << name;
      } else {
        EXPECT_EQ(run.errors, "smr-batch: cannot write " + name + ": " + c.reason + "\n");
        EXPECT_EQ(dir.Read("y.csv"), "old\n") << name;
      }
    }
  }
}

}  // namespace
