// End to end: what a GIS finds beside smr-grid's GeoTIFFs (QGIS's styles,
// the attribute tables), their overviews and the Cloud Optimized GeoTIFFs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cpl_minixml.h"
#include "gdal_priv.h"
#include "gdal_rat.h"
#include "grid/cell_model.h"
#include "grid/palette.h"
#include "grid/program.h"
#include "grid/test_rasters.h"
#include "smr/codes.h"
#include "tests/smr_process.h"

namespace grid {
namespace {

using grid_testing::RasterSpec;
using grid_testing::ReadBand;
using testing_support::TempDir;

struct GridRun {
  int status = -1;
  std::string err;
};

GridRun RunGrid(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  GridRun run;
  run.status = RunGridProgram(arguments, GridEnvironment{out, err, false});
  run.err = err.str();
  return run;
}

// The test climate on a width x height grid of `cell`-degree cells from 10W,
// 50N; `source(column, row)` gives the test climate's cell whose months a
// cell takes.
void WriteClimate(const TempDir& dir, int width, int height, double cell,
                  const std::function<std::pair<int, int>(int, int)>& source) {
  // Values are laid out band by band, month first, then row, then column: month m of cell (c, r)
  // is at index (m * height + r) * width + c. A different loop order would scatter the months of a
  // cell over its neighbours.
  std::vector<double> t, p;
  for (int m = 0; m < 12; ++m) {
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < width; ++c) {
        // The source cell does not depend on the month, so a cell takes its twelve months of
        // temperature and precipitation from one place and has one coherent climate.
        const auto [sc, sr] = source(c, r);
        t.push_back(grid_testing::TestTemperature(sc, sr, 0, m));
        p.push_back(grid_testing::TestPrecipitation(sc, sr, 0, m));
      }
    }
  }
  RasterSpec raster;
  raster.width = width;
  raster.height = height;
  raster.geoTransform = std::array<double, 6>{-10.0, cell, 0.0, 50.0, 0.0, -cell};
  grid_testing::WriteRaster(dir.File("t.tif"), raster, t);
  grid_testing::WriteRaster(dir.File("p.tif"), raster, p);
}

// A 5 x 4 grid of 10-degree cells with a spread of both regimes.
void WriteSmallClimate(const TempDir& dir) {
  WriteClimate(dir, 5, 4, 10.0, [](int c, int r) { return std::pair{c, r}; });
}

// `output` is a bare name that is placed in the test's folder, while paths inside `more` must
// already be complete.
std::vector<std::string> Arguments(const TempDir& dir, const std::string& output,
                                   std::vector<std::string> more) {
  std::vector<std::string> arguments = {"-t", dir.File("t.tif"), "-p",     dir.File("p.tif"),
                                        "-o", dir.File(output),  "--quiet"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// The colour is kept as text, so equality is exact down to the case of the hex digits; Hex writes
// them in lower case.
struct Entry {
  int value;
  std::string color, label;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// The band and the palette of a QML file's paletted renderer; band 0 when
// the file holds none.
struct Style {
  int band = 0;
  std::vector<Entry> entries;
};

Style ReadStyle(const std::string& path) {
  Style style;
  // A file that is missing or no XML gives a null root and so the default style with band 0, which
  // matches none of the expected bands: a lost style shows up as a failed comparison in the test
  // that asked for it.
  CPLXMLNode* root = CPLParseXMLFile(path.c_str());
  if (root == nullptr) return style;
  // The leading = makes the search begin at the root element itself; without it the path would be
  // looked up among the root's children.
  const CPLXMLNode* renderer = CPLGetXMLNode(root, "=qgis.pipe.rasterrenderer");
  if (renderer != nullptr && std::string(CPLGetXMLValue(renderer, "type", "")) == "paletted") {
    style.band = std::atoi(CPLGetXMLValue(renderer, "band", "0"));
    const CPLXMLNode* palette = CPLGetXMLNode(renderer, "colorPalette");
    for (const CPLXMLNode* e = palette != nullptr ? palette->psChild : nullptr; e != nullptr;
         e = e->psNext) {
      // CPL's tree keeps attributes and text as children beside the elements, so they are passed
      // over; otherwise they would be read as entries with value -1.
      if (e->eType != CXT_Element) continue;
      style.entries.push_back({std::atoi(CPLGetXMLValue(e, "value", "-1")),
                               CPLGetXMLValue(e, "color", ""), CPLGetXMLValue(e, "label", "")});
    }
  }
  CPLDestroyXMLNode(root);
  return style;
}

std::string Hex(const smr::Colour& c) {
  // One # and six digits plus the closing zero fill the 8 bytes: 0, 154, 255 gives #009aff.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
  return text;
}

// The codes other than no-data in band `band` of `path`, ascending.
std::vector<int> CodesIn(const std::string& path, int band) {
  std::set<int> codes;
  // The set both removes repeats and sorts: cells 3, 0, 1, 3, where 0 is no-data, give {1, 3}.
  for (const double v : ReadBand(path, band)) {
    if (v != smr::kMissingCode) codes.insert(static_cast<int>(v));
  }
  return {codes.begin(), codes.end()};
}

// What a style of those codes must hold.
std::vector<Entry> EntriesOf(const std::vector<int>& codes, bool temperature) {
  std::vector<Entry> entries;
  // The expectation comes from the codes in the written raster and the shared colour and name
  // tables, so the tests hold style and raster together without fixing which regime a cell has.
  // The code is the index into the tables.
  for (const int code : codes) {
    const auto c = static_cast<std::size_t>(code);
    entries.push_back({code, Hex(temperature ? kTemperatureColours[c] : kMoistureColours[c]),
                       std::string(temperature ? smr::TemperatureRegimeCodeNames()[c]
                                               : smr::MoistureCodeNames()[c])});
  }
  return entries;
}

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified, and the callers compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(GridGisOutputs, EachGeoTiffHasTheStyleOfItsClassesPresent) {
  const TempDir dir;
  WriteSmallClimate(dir);
  const GridRun run = RunGrid(Arguments(dir, "regimes.tif", {"--palette", dir.File("colour.tif")}));
  ASSERT_EQ(run.status, 0) << run.err;
  // The full listing is compared, so a stray or temporary file fails as well as a missing one. The
  // regimes raster has two class bands and gets a second style for temperature; the palette file
  // shows moisture alone and gets one.
  EXPECT_EQ(Names(dir),
            (std::vector<std::string>{"colour.qml", "colour.tif", "colour.tif.aux.xml", "p.tif",
                                      "regimes.qml", "regimes.tif", "regimes.tif.aux.xml",
                                      "regimes_temperature.qml", "t.tif"}));
  const std::vector<int> moisture = CodesIn(dir.File("regimes.tif"), 1);
  const std::vector<int> temperature = CodesIn(dir.File("regimes.tif"), 2);
  // Three or more classes keep the comparison from passing on a nearly empty style, and the bound
  // below on the moisture codes makes a style that lists every class differ from the expected one.
  ASSERT_GE(moisture.size(), 3u);
  ASSERT_GE(temperature.size(), 3u);
  ASSERT_LT(moisture.size(), smr::kMoistureCodeCount - 1);  // not every class: only those present
  struct Case {
    const char* file;
    int band;
    std::vector<Entry> entries;
  };
  const Case kCases[] = {
      {"regimes.qml", 1, EntriesOf(moisture, false)},
      {"regimes_temperature.qml", 2, EntriesOf(temperature, true)},
      {"colour.qml", 1, EntriesOf(moisture, false)},
  };
  for (const Case& c : kCases) {
    const Style style = ReadStyle(dir.File(c.file));
    EXPECT_EQ(style.band, c.band) << c.file;
    EXPECT_EQ(style.entries, c.entries) << c.file;
  }
  // The palette file's colour table keeps every entry for GIS without the style.
  std::unique_ptr<GDALDataset> colour(
      GDALDataset::Open(dir.File("colour.tif").c_str(), GDAL_OF_RASTER));
  ASSERT_TRUE(colour);
  ASSERT_NE(colour->GetRasterBand(1)->GetColorTable(), nullptr);
  EXPECT_EQ(colour->GetRasterBand(1)->GetColorTable()->GetColorEntryCount(), 256);
  EXPECT_STREQ(colour->GetRasterBand(1)->GetCategoryNames()[3], "USTIC");
}

TEST(GridGisOutputs, TheNextRunReplacesAStyleAndAFailedRunLeavesItAsItWas) {
  const TempDir dir;
  WriteSmallClimate(dir);
  constexpr const char* kSaved = "<!-- saved in QGIS -->\n";
  dir.Write("regimes.qml", kSaved);
  dir.Write("regimes_temperature.qml", kSaved);
  // The picture's folder is missing: the run fails after every raster is written.
  const GridRun failed = RunGrid(Arguments(dir, "regimes.tif", {"--png", dir.File("no/map.png")}));
  EXPECT_EQ(failed.status, 1) << failed.err;
  EXPECT_EQ(dir.Read("regimes.qml"), kSaved);
  EXPECT_EQ(dir.Read("regimes_temperature.qml"), kSaved);
  // The raster had been written by the time the picture failed, so a failed run must not leave it
  // under its final name; the listing below rules out leftovers under another name.
  EXPECT_FALSE(dir.Exists("regimes.tif"));
  EXPECT_EQ(Names(dir),
            (std::vector<std::string>{"p.tif", "regimes.qml", "regimes_temperature.qml", "t.tif"}));
  const GridRun run = RunGrid(Arguments(dir, "regimes.tif", {}));
  ASSERT_EQ(run.status, 0) << run.err;
  // The saved text held no renderer and would read as band 0, so bands 1 and 2 prove that both
  // files were rewritten.
  EXPECT_EQ(ReadStyle(dir.File("regimes.qml")).band, 1);
  EXPECT_EQ(ReadStyle(dir.File("regimes_temperature.qml")).band, 2);
}

TEST(GridGisOutputs, ANetcdfOutputHasNoStyle) {
  const TempDir dir;
  WriteSmallClimate(dir);
  constexpr const char* kOther = "<!-- another layer's -->\n";
  dir.Write("regimes.qml", kOther);
  const GridRun run = RunGrid(Arguments(dir, "regimes.nc", {}));
  ASSERT_EQ(run.status, 0) << run.err;
  // The name regimes.qml also fits the netCDF file's stem, so it could be taken for its style; the
  // run must leave it as it was.
  EXPECT_EQ(dir.Read("regimes.qml"), kOther);
  EXPECT_FALSE(dir.Exists("regimes_temperature.qml"));
  const GridRun cog = RunGrid(Arguments(dir, "regimes.nc", {"--cog"}));
  EXPECT_EQ(cog.status, 2);
  EXPECT_NE(cog.err.find("--cog writes GeoTIFFs: "), std::string::npos) << cog.err;
}

struct Row {
  int value;
  std::string name;
  int red, green, blue;
  friend bool operator==(const Row&, const Row&) = default;
};

std::vector<Row> TableOf(GDALRasterBand& band) {
  std::vector<Row> rows;
  GDALRasterAttributeTable* table = band.GetDefaultRAT();
  if (table == nullptr) return rows;
  // Columns are found by their declared usage, not by position, so a table whose columns lack
  // these usages does not match even if its numbers are right.
  const int v = table->GetColOfUsage(GFU_MinMax), n = table->GetColOfUsage(GFU_Name),
            r = table->GetColOfUsage(GFU_Red), g = table->GetColOfUsage(GFU_Green),
            b = table->GetColOfUsage(GFU_Blue);
  for (int i = 0; i < table->GetRowCount(); ++i) {
    rows.push_back({table->GetValueAsInt(i, v), table->GetValueAsString(i, n),
                    table->GetValueAsInt(i, r), table->GetValueAsInt(i, g),
                    table->GetValueAsInt(i, b)});
  }
  return rows;
}

std::vector<Row> RowsOf(const std::vector<Entry>& entries, bool temperature) {
  std::vector<Row> rows;
  for (const Entry& e : entries) {
    // Looked up again by code because an Entry has its colour as text, while the table stores
    // three numbers.
    const smr::Colour c = temperature ? kTemperatureColours[static_cast<std::size_t>(e.value)]
                                      : kMoistureColours[static_cast<std::size_t>(e.value)];
    rows.push_back({e.value, e.label, c.red, c.green, c.blue});
  }
  return rows;
}

TEST(GridGisOutputs, BothStationBandsHaveAttributeTablesPlainAndAsCog) {
  ASSERT_EQ(::access("/usr/bin/gdalinfo", X_OK), 0)
      << "the test reads the tables with gdalinfo: install the Debian package gdal-bin";
  for (const bool cog : {false, true}) {
    const TempDir dir;
    WriteSmallClimate(dir);
    const GridRun run = RunGrid(Arguments(
        dir, "regimes.tif", cog ? std::vector<std::string>{"--cog"} : std::vector<std::string>{}));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string path = dir.File("regimes.tif");
    std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER));
    ASSERT_TRUE(dataset);
    for (const int band : {1, 2}) {
      const bool temperature = band == 2;
      // An expected table has a row for each class present in that band, in ascending code order,
      // with no row for no-data.
      EXPECT_EQ(TableOf(*dataset->GetRasterBand(band)),
                RowsOf(EntriesOf(CodesIn(path, band), temperature), temperature))
          << band << (cog ? " COG" : "");
      // The category names stay beside the table.
      char** names = dataset->GetRasterBand(band)->GetCategoryNames();
      ASSERT_NE(names, nullptr);
      // Index 4 means a different class in each band, so this also catches the two lists being
      // exchanged.
      EXPECT_STREQ(names[4], temperature ? "MESIC" : "UDIC");
    }
    EXPECT_EQ(dataset->GetRasterBand(3)->GetDefaultRAT(), nullptr);
    // Bands of codes, not the red, green and blue of a picture.
    EXPECT_EQ(dataset->GetRasterBand(1)->GetColorInterpretation(), GCI_GrayIndex);
    EXPECT_EQ(dataset->GetRasterBand(2)->GetColorInterpretation(), GCI_Undefined);
    // A second process reads the files from disk, so nothing cached in this one can stand in for
    // what was saved.
    const testing_support::ProcessResult info =
        testing_support::RunProgram("/usr/bin/gdalinfo", {path}, dir.path(), "");
    ASSERT_EQ(info.exitStatus, 0) << info.errors;
    const std::size_t band2 = info.output.find("Band 2 ");
    ASSERT_NE(band2, std::string::npos);
    const std::size_t first = info.output.find("<GDALRasterAttributeTable");
    // The first table must precede the Band 2 heading and so belong to band 1; the search after
    // the heading finds the second. A missing table gives npos, the largest value, which fails the
    // comparison.
    EXPECT_LT(first, band2) << info.output;
    EXPECT_NE(info.output.find("<GDALRasterAttributeTable", band2), std::string::npos);
    EXPECT_NE(info.output.find("<F>ARIDIC</F>", first), std::string::npos) << info.output;
  }
}

TEST(GridGisOutputs, CogWritesEachGeoTiffTiledAndCompressed) {
  const TempDir dir;
  WriteSmallClimate(dir);
  const GridRun plain = RunGrid(Arguments(dir, "plain.tif", {"--bands"}));
  ASSERT_EQ(plain.status, 0) << plain.err;
  const GridRun run = RunGrid(
      Arguments(dir, "regimes.tif", {"--cog", "--bands", "--palette", dir.File("colour.tif")}));
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"regimes.tif", "regimes_values.tif", "colour.tif"}) {
    std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(dir.File(name).c_str(), GDAL_OF_RASTER));
    ASSERT_TRUE(dataset) << name;
    EXPECT_STREQ(dataset->GetMetadataItem("LAYOUT", "IMAGE_STRUCTURE"), "COG") << name;
    EXPECT_STREQ(dataset->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE"), "DEFLATE") << name;
    int x = 0, y = 0;
    dataset->GetRasterBand(1)->GetBlockSize(&x, &y);
    // The grid is 5 x 4, so 512 is the tile size of the file and not a block clipped to the
    // raster.
    EXPECT_EQ(x, 512) << name;
    EXPECT_EQ(y, 512) << name;
  }
  // The same cells as without --cog, and no temporary file left.
  for (int band = 1; band <= 3; ++band) {
    EXPECT_EQ(ReadBand(dir.File("regimes.tif"), band), ReadBand(dir.File("plain.tif"), band));
  }
  EXPECT_EQ(ReadBand(dir.File("regimes_values.tif"), 5), ReadBand(dir.File("plain_values.tif"), 5));
  // The palette file holds the moisture codes themselves, so it equals band 1 of the regimes.
  EXPECT_EQ(ReadBand(dir.File("colour.tif"), 1), ReadBand(dir.File("plain.tif"), 1));
  std::unique_ptr<GDALDataset> colour(
      GDALDataset::Open(dir.File("colour.tif").c_str(), GDAL_OF_RASTER));
  ASSERT_NE(colour->GetRasterBand(1)->GetColorTable(), nullptr);
  EXPECT_EQ(colour->GetRasterBand(1)->GetColorTable()->GetColorEntry(4)->c2, 154);
  for (const std::string& name : Names(dir)) {
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    EXPECT_EQ(name.find(".ovr"), std::string::npos) << name;
  }
  // A small grid without --cog keeps its strips and has no overviews.
  std::unique_ptr<GDALDataset> strips(
      GDALDataset::Open(dir.File("plain.tif").c_str(), GDAL_OF_RASTER));
  int x = 0, y = 0;
  strips->GetRasterBand(1)->GetBlockSize(&x, &y);
  // A strip is as wide as the raster, here 5 cells, which tells it from a tile.
  EXPECT_EQ(x, 5);
  EXPECT_EQ(strips->GetRasterBand(1)->GetOverviewCount(), 0);
}

// The first overview of band `band`, half the grid's width.
std::vector<double> FirstOverview(GDALDataset& dataset, int band) {
  // No overview and a failed read both give an empty list. A loop over it passes without testing a
  // cell, so the caller checks the size too.
  GDALRasterBand* overview = dataset.GetRasterBand(band)->GetOverview(0);
  if (overview == nullptr) return {};
  std::vector<double> cells(static_cast<std::size_t>(overview->GetXSize()) *
                            static_cast<std::size_t>(overview->GetYSize()));
  if (overview->RasterIO(GF_Read, 0, 0, overview->GetXSize(), overview->GetYSize(), cells.data(),
                         overview->GetXSize(), overview->GetYSize(), GDT_Float64, 0, 0,
                         nullptr) != CE_None) {
    return {};
  }
  return cells;
}

TEST(GridGisOutputs, ALargeGridHasOverviewsOfTheCommonestClassAndTheMeanValue) {
  // 1030 x 2 cells: each 2 x 2 block holds three cells of a dry climate and
  // one of a wet one (top right), whose regime and values differ.
  constexpr int kWidth = 1030;
  // 1030 cells are wider than two tiles of 512, unlike the 5-cell grid above, and overviews are
  // expected with and without --cog.
  for (const bool cog : {false, true}) {
    const TempDir dir;
    // The pattern repeats every two columns, so all 515 blocks are alike and one expected value
    // serves the whole overview.
    WriteClimate(dir, kWidth, 2, 0.01, [](int c, int r) {
      return c % 2 == 1 && r == 0 ? std::pair{4, 0} : std::pair{0, 0};
    });
    std::vector<std::string> more = {"--bands"};
    if (cog) more.push_back("--cog");
    const GridRun run = RunGrid(Arguments(dir, "regimes.tif", more));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<double> classes = ReadBand(dir.File("regimes.tif"), 1);
    const std::vector<double> values = ReadBand(dir.File("regimes_values.tif"), 1);
    const double dry = classes[0], wet = classes[1];
    ASSERT_NE(dry, wet);
    // Three dry cells to one wet: values of 10 and 30 would give (30 + 30) / 4 = 15, while picking
    // a single cell would give 10 or 30.
    const double mean = (3.0 * values[0] + values[1]) / 4.0;
    ASSERT_NE(values[0], values[1]);
    std::unique_ptr<GDALDataset> dataset(
        GDALDataset::Open(dir.File("regimes.tif").c_str(), GDAL_OF_RASTER));
    std::unique_ptr<GDALDataset> valueSet(
        GDALDataset::Open(dir.File("regimes_values.tif").c_str(), GDAL_OF_RASTER));
    ASSERT_TRUE(dataset && valueSet);
    int x = 0, y = 0;
    dataset->GetRasterBand(1)->GetBlockSize(&x, &y);
    EXPECT_EQ(x, cog ? 512 : kWidth) << "strips unless a COG";
    EXPECT_GE(dataset->GetRasterBand(1)->GetOverviewCount(), 1);
    // Codes must not be averaged: three cells of 1 and one of 4 would give 1.75, which is no
    // class. The commonest code in a block is the dry one.
    for (const double cell : FirstOverview(*dataset, 1)) ASSERT_EQ(cell, dry) << cog;
    for (const double cell : FirstOverview(*valueSet, 1)) ASSERT_NEAR(cell, mean, 1e-4) << cog;
    // 515 cells in one row, from 1030 / 2 by 2 / 2; this also rules out the empty list that would
    // pass the loops above.
    EXPECT_EQ(FirstOverview(*dataset, 1).size(), static_cast<std::size_t>(kWidth / 2));
    EXPECT_EQ(FirstOverview(*valueSet, 1).size(), static_cast<std::size_t>(kWidth / 2));
  }
}

}  // namespace
}  // namespace grid
