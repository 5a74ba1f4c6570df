/*
 * Writes the attribute tables of both station bands to a GeoTIFF and reads them back in two ways:
 * through GDAL's C++ API, and from the text that the gdalinfo program prints. One tally drives it
 * all, and the expected rows are written out as literals, so the class list, the written file and
 * the printed table are held to the same values. The file must be closed before either reader
 * opens it.
 */
#include "grid/raster_attributes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "gdal_priv.h"
#include "gdal_rat.h"
#include "grid/palette.h"
#include "grid/test_rasters.h"
#include "tests/smr_process.h"

namespace grid {
namespace {

using testing_support::TempDir;

struct Row {
  int value;
  std::string name;
  int red, green, blue;
  friend bool operator==(const Row&, const Row&) = default;
};

// A band's table as GDAL's C++ API reads it, its columns found by usage.
std::vector<Row> ReadTable(GDALRasterBand& band) {
  std::vector<Row> rows;
  GDALRasterAttributeTable* table = band.GetDefaultRAT();
  // A band without a table and a table that lacks a usage both give no rows, which then differ
  // from the expected ones.
  if (table == nullptr) return rows;
  const int value = table->GetColOfUsage(GFU_MinMax), name = table->GetColOfUsage(GFU_Name),
            red = table->GetColOfUsage(GFU_Red), green = table->GetColOfUsage(GFU_Green),
            blue = table->GetColOfUsage(GFU_Blue);
  if (value < 0 || name < 0 || red < 0 || green < 0 || blue < 0) return rows;
  for (int r = 0; r < table->GetRowCount(); ++r) {
    rows.push_back({table->GetValueAsInt(r, value), table->GetValueAsString(r, name),
                    table->GetValueAsInt(r, red), table->GetValueAsInt(r, green),
                    table->GetValueAsInt(r, blue)});
  }
  return rows;
}

// The rows of `classes` as a table holds them.
std::vector<Row> RowsOf(const std::vector<RegimeClass>& classes) {
  std::vector<Row> rows;
  rows.reserve(classes.size());
  for (const RegimeClass& c : classes) {
    // Codes and colours widen to int here, to match what GDAL's integer columns return.
    rows.push_back({c.code, std::string(c.name), c.colour.red, c.colour.green, c.colour.blue});
  }
  return rows;
}

TEST(RasterAttributes, BothStationBandsReadBackWithGdalAndGdalinfo) {
  ASSERT_EQ(::access("/usr/bin/gdalinfo", X_OK), 0)
      << "the test reads the tables with gdalinfo: install the Debian package gdal-bin";
  grid_testing::RegisterGdal();
  const TempDir dir;
  const std::string path = dir.File("classes.tif");
  // Codes left at zero must get no row, and neither must the missing code, although one cell is
  // counted under it.
  Tally tally;
  tally.moistureCells[1] = 2;
  tally.moistureCells[4] = 1;
  tally.moistureCells[smr::kMissingCode] = 1;
  tally.temperatureCells[4] = 3;
  tally.temperatureCells[9] = 1;
  {
    // The inner scope destroys the dataset, which writes the tables out before the file is opened
    // again.
    std::unique_ptr<GDALDataset> dataset(GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
        path.c_str(), 2, 2, 3, GDT_Byte, nullptr));
    ASSERT_TRUE(dataset);
    ASSERT_TRUE(SetStationAttributeTables(*dataset, tally));
  }
  const std::vector<Row> kMoisture = {{1, "ARIDIC", 242, 212, 140}, {4, "UDIC", 74, 154, 140}};
  const std::vector<Row> kTemperature = {{4, "MESIC", 254, 224, 144},
                                         {9, "ISO THERMIC", 253, 174, 97}};
  // The class lists are checked before the file, so that a wrong list can be told from a table
  // that was badly written or read.
  EXPECT_EQ(RowsOf(PresentClasses(StationBand::Moisture, tally)), kMoisture);
  EXPECT_EQ(RowsOf(PresentClasses(StationBand::Temperature, tally)), kTemperature);
  std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER));
  ASSERT_TRUE(dataset);
  EXPECT_EQ(ReadTable(*dataset->GetRasterBand(1)), kMoisture);
  EXPECT_EQ(ReadTable(*dataset->GetRasterBand(2)), kTemperature);
  EXPECT_EQ(dataset->GetRasterBand(3)->GetDefaultRAT(), nullptr);  // the years' bands have none
  const GDALRasterAttributeTable* table = dataset->GetRasterBand(1)->GetDefaultRAT();
  EXPECT_EQ(table->GetTableType(), GRTT_THEMATIC);
  EXPECT_STREQ(table->GetNameOfCol(0), kValueColumn);
  EXPECT_EQ(table->GetTypeOfCol(0), GFT_Integer);
  EXPECT_EQ(table->GetTypeOfCol(1), GFT_String);

  const testing_support::ProcessResult info =
      testing_support::RunProgram("/usr/bin/gdalinfo", {path}, dir.path(), "");
  ASSERT_EQ(info.exitStatus, 0) << info.errors;
  const std::string& text = info.output;
  // The heading of band 2 splits the text: what belongs to band 1 must come before it, what
  // belongs to band 2 after it.
  const std::size_t band2 = text.find("Band 2");
  ASSERT_NE(band2, std::string::npos) << text;
  // Each band's table under its own heading, its rows in order.
  const std::size_t first = text.find("<GDALRasterAttributeTable");
  const std::size_t second = text.find("<GDALRasterAttributeTable", band2);
  // With no table at all the first position is npos, which is not below band2, so this fails too.
  ASSERT_LT(first, band2) << text;
  ASSERT_NE(second, std::string::npos) << text;
  // The tags make the search match a whole field: a bare UDIC would also be found within PERUDIC.
  EXPECT_LT(text.find("<F>ARIDIC</F>", first), text.find("<F>UDIC</F>", first));
  EXPECT_LT(text.find("<F>UDIC</F>", first), band2);
  EXPECT_NE(text.find("<F>ISO THERMIC</F>", second), std::string::npos);
  // MESIC is met at the same place from either start, so it does not occur in the first table.
  EXPECT_EQ(text.find("<F>MESIC</F>", first), text.find("<F>MESIC</F>", second));
}

}  // namespace
}  // namespace grid
