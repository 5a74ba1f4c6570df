/*
 * Writes a small GeoTIFF into a temporary directory, runs AddInternalOverviews or CopyAsCog on it,
 * then opens the result afresh and reads its first overview back. The cell values are chosen so
 * that the reduction method shows in the result. One table of cases, classes by mode and values by
 * average, drives both tests of a successful run; the last test covers copies that fail.
 */
#include "grid/overviews.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gdal_priv.h"
#include "grid/test_rasters.h"
#include "tests/smr_process.h"

namespace grid {
namespace {

using testing_support::TempDir;

TEST(Overviews, HalveALargeGridUntilItsLongerSideIsSmall) {
  struct Case {
    int width, height;
    std::vector<int> factors;
  };
  const Case kCases[] = {
      {1024, 1024, {}},             // not larger than the threshold
      {1025, 3, {2, 4, 8}},         // 513, 257, 129
      {3, 2000, {2, 4, 8}},         // 1000, 500, 250
      {4000, 2000, {2, 4, 8, 16}},  // 2000, 1000, 500, 250
      {40, 30, {}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(OverviewFactors(c.width, c.height), c.factors) << c.width << "x" << c.height;
  }
}

// A grid of 2 rows whose 2 x 2 blocks read 1 3 / 3 0 as classes (0 no-data)
// and 1 2 / 4 NaN as values: MODE gives 3 where NEAREST gives 1 or 3 and
// AVERAGE 2; AVERAGE gives 7/3.
constexpr int kWidth = 1030;

// Returns the dataset still open, so that a caller can add overviews to it or close it by letting
// it go; null means it could not be made. The width of 1030 is just above the overview threshold,
// and being even it splits into 515 whole blocks.
std::unique_ptr<GDALDataset> MakeStrips(const std::string& path, bool values) {
  grid_testing::RegisterGdal();
  // Compressed, as smr-grid writes them: GDAL reads uncompressed strips row by row.
  char** options = CSLSetNameValue(nullptr, "BLOCKYSIZE", "2");
  options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
  std::unique_ptr<GDALDataset> dataset(GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
      path.c_str(), kWidth, 2, 1, values ? GDT_Float32 : GDT_Byte, options));
  CSLDestroy(options);
  if (!dataset) return dataset;
  GDALRasterBand* band = dataset->GetRasterBand(1);
  constexpr std::size_t kRow = kWidth;
  // Both rows lie back to back: cell x of the second row is at kRow + x.
  std::vector<double> cells(2 * kRow);
  for (std::size_t x = 0; x < kRow; ++x) {
    const bool left = x % 2 == 0;
    cells[x] = values ? (left ? 1.0 : 2.0) : (left ? 1.0 : 3.0);
    cells[kRow + x] = values ? (left ? 4.0 : std::nan("")) : (left ? 3.0 : 0.0);
  }
  (void)band->SetNoDataValue(values ? std::nan("") : 0.0);
  if (band->RasterIO(GF_Write, 0, 0, kWidth, 2, cells.data(), kWidth, 2, GDT_Float64, 0, 0,
                     nullptr) != CE_None) {
    // A failed write becomes a null pointer, which the callers assert against.
    dataset.reset();
  }
  return dataset;
}

// The first overview of band 1 of `path`, or nothing.
std::vector<double> FirstOverview(const std::string& path, int& count) {
  std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER));
  std::vector<double> cells;
  // -1 tells a file that cannot be opened from one without overviews, 0. The vector is empty in
  // both cases.
  count = dataset ? dataset->GetRasterBand(1)->GetOverviewCount() : -1;
  if (count <= 0) return cells;
  GDALRasterBand* overview = dataset->GetRasterBand(1)->GetOverview(0);
  cells.resize(static_cast<std::size_t>(overview->GetXSize()) *
               static_cast<std::size_t>(overview->GetYSize()));
  if (overview->RasterIO(GF_Read, 0, 0, overview->GetXSize(), overview->GetYSize(), cells.data(),
                         overview->GetXSize(), overview->GetYSize(), GDT_Float64, 0, 0,
                         nullptr) != CE_None) {
    cells.clear();
  }
  return cells;
}

struct Case {
  bool values;
  Resampling resampling;
  double expected;
};
const Case kCases[] = {
    {false, Resampling::Mode, 3.0},
    {true, Resampling::Average, 7.0 / 3.0},
};

TEST(Overviews, InternalOnesKeepTheStripsAndReduceByTheirMethod) {
  for (const Case& c : kCases) {
    const TempDir dir;
    const std::string path = dir.File("strips.tif");
    {
      // The inner scope closes the dataset, so the overviews are on disk before the file is opened
      // again below.
      std::unique_ptr<GDALDataset> dataset = MakeStrips(path, c.values);
      ASSERT_TRUE(dataset);
      ASSERT_EQ(AddInternalOverviews(*dataset, c.resampling, path), std::nullopt);
    }
    EXPECT_FALSE(dir.Exists("strips.tif.ovr"));  // inside the file
    int count = 0;
    const std::vector<double> cells = FirstOverview(path, count);
    // The level of 258 is still above 256, so a third one follows it.
    EXPECT_EQ(count, 3) << ResamplingName(c.resampling);  // 515, 258, 129 cells wide
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(kWidth / 2));
    // 7/3 is stored as Float32, which is off by about 1e-7 at most, well within the tolerance.
    for (const double cell : cells) ASSERT_NEAR(cell, c.expected, 1e-6) << c.values;
    std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER));
    int blockX = 0, blockY = 0;
    dataset->GetRasterBand(1)->GetBlockSize(&blockX, &blockY);
    // A block as wide as the grid shows that the file is still in strips, not tiles.
    EXPECT_EQ(blockX, kWidth);
    EXPECT_EQ(blockY, 2);
  }
}

TEST(Overviews, ACogIsTiledCompressedAndReducedByItsMethod) {
  for (const Case& c : kCases) {
    const TempDir dir;
    const std::string path = dir.File("strips.tif"), cog = dir.File("cog.tif");
    // The returned pointer is a temporary and is gone after this statement, so CopyAsCog gets a
    // closed, complete file.
    ASSERT_TRUE(MakeStrips(path, c.values));
    ASSERT_EQ(CopyAsCog(path, cog, c.resampling, "out.tif"), std::nullopt);
    std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(cog.c_str(), GDAL_OF_RASTER));
    ASSERT_TRUE(dataset);
    EXPECT_STREQ(dataset->GetMetadataItem("LAYOUT", "IMAGE_STRUCTURE"), "COG");
    EXPECT_STREQ(dataset->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE"), "DEFLATE");
    int blockX = 0, blockY = 0;
    dataset->GetRasterBand(1)->GetBlockSize(&blockX, &blockY);
    EXPECT_EQ(blockX, kCogBlockSize);
    // TIFF tiles are stored at full size, so even a grid of 2 rows reports blocks 512 high.
    EXPECT_EQ(blockY, kCogBlockSize);
    int count = 0;
    const std::vector<double> cells = FirstOverview(cog, count);
    // The COG driver chooses the number of levels itself, so only the first, at half size, is
    // relied on.
    EXPECT_GE(count, 1);
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(kWidth / 2));
    for (const double cell : cells) ASSERT_NEAR(cell, c.expected, 1e-6) << c.values;
  }
}

TEST(Overviews, AFailedCopyLeavesNoFile) {
  const TempDir dir;
  const std::string path = dir.File("strips.tif");
  ASSERT_TRUE(MakeStrips(path, false));
  // The directory "none" does not exist, so the source opens but the target cannot be created. The
  // message must carry the name passed last, not the path of the target.
  const std::optional<cli::Failure> f =
      CopyAsCog(path, dir.File("none/cog.tif"), Resampling::Mode, "out.tif");
  ASSERT_TRUE(f);
  EXPECT_EQ(cli::ExitStatus(f->kind), 1);
  EXPECT_TRUE(f->message.starts_with("cannot write out.tif: ")) << f->message;
  // Here the source is missing, so the call returns before anything is written to the target.
  const std::optional<cli::Failure> unread =
      CopyAsCog(dir.File("missing.tif"), dir.File("cog.tif"), Resampling::Mode, "out.tif");
  ASSERT_TRUE(unread);
  EXPECT_FALSE(dir.Exists("cog.tif"));
}

}  // namespace
}  // namespace grid
