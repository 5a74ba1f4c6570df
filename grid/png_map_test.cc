#include "grid/png_map.h"

#include <gtest/gtest.h>

#include <memory>

#include "gdal_priv.h"
#include "grid/palette.h"
#include "grid/test_rasters.h"

namespace grid {
namespace {

// The picture decoded by GDAL's PNG driver: red, green, blue planes.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // band by band
  smr::Colour At(int x, int y) const {
    const std::size_t plane = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const auto i = static_cast<std::size_t>(std::int64_t{y} * width + x);
    return {rgb[i], rgb[plane + i], rgb[2 * plane + i]};
  }
};

Picture Decode(const std::string& png) {
  grid_testing::RegisterGdal();
  const std::string name = "/vsimem/png_map_test.png";
  VSIFCloseL(VSIFileFromMemBuffer(
      name.c_str(), reinterpret_cast<GByte*>(const_cast<char*>(png.data())), png.size(), FALSE));
  Picture picture;
  {
    std::unique_ptr<GDALDataset> dataset(GDALDataset::Open(name.c_str(), GDAL_OF_RASTER));
    if (!dataset) return picture;
    picture.width = dataset->GetRasterXSize();
    picture.height = dataset->GetRasterYSize();
    picture.rgb.resize(static_cast<std::size_t>(picture.width * picture.height) * 3);
    if (dataset->RasterIO(GF_Read, 0, 0, picture.width, picture.height, picture.rgb.data(),
                          picture.width, picture.height, GDT_Byte, 3, nullptr, 0, 0, 0,
                          nullptr) != CE_None) {
      picture.width = 0;
    }
  }
  VSIUnlink(name.c_str());
  return picture;
}

TEST(MapPng, KeepsCellsSquareWithinItsFrame) {
  const PresentCodes present{};
  struct Case {
    int width, height, mapWidth, mapHeight;
  };
  const Case kCases[] = {{4, 3, 640, 480}, {4000, 2000, 640, 320}, {10, 40, 120, 480}};
  for (const Case& c : kCases) {
    const MapLayout layout = LayoutMap(c.width, c.height, present);
    EXPECT_EQ(layout.mapWidth, c.mapWidth) << c.width << "x" << c.height;
    EXPECT_EQ(layout.mapHeight, c.mapHeight) << c.width << "x" << c.height;
    EXPECT_TRUE(layout.legend.empty());
  }
}

TEST(MapPng, DrawsTheMapAndASwatchForEveryRegimePresent) {
  PresentCodes present{};
  present[1] = present[4] = present[6] = present[0] = true;
  const MapLayout layout = LayoutMap(3, 2, present);
  ASSERT_EQ(layout.legend.size(), 4u);
  EXPECT_EQ(layout.legend.back().code, smr::kMissingCode);  // missing last
  // Left half aridic, right half udic, one row undefined and missing at the bottom.
  std::vector<std::uint8_t> codes(static_cast<std::size_t>(layout.mapWidth * layout.mapHeight));
  for (int y = 0; y < layout.mapHeight; ++y) {
    for (int x = 0; x < layout.mapWidth; ++x) {
      codes[static_cast<std::size_t>(std::int64_t{y} * layout.mapWidth + x)] =
          y >= layout.mapHeight / 2 ? (x < layout.mapWidth / 2 ? 6 : 0)
          : x < layout.mapWidth / 2 ? 1
                                    : 4;
    }
  }
  std::string png, error;
  ASSERT_TRUE(RenderMapPng(layout, codes, png, error)) << error;
  const Picture picture = Decode(png);
  ASSERT_EQ(picture.width, layout.width);
  ASSERT_EQ(picture.height, layout.height);
  EXPECT_EQ(picture.At(layout.mapX + 5, layout.mapY + 5), kMoistureColours[1]);
  EXPECT_EQ(picture.At(layout.mapX + layout.mapWidth - 5, layout.mapY + 5), kMoistureColours[4]);
  EXPECT_EQ(picture.At(layout.mapX + 5, layout.mapY + layout.mapHeight - 5), kMoistureColours[6]);
  for (const Swatch& s : layout.legend) {
    const smr::Colour inside = picture.At(s.x + s.size / 2, s.y + s.size / 2);
    if (s.code == smr::kMissingCode) {
      EXPECT_EQ(inside, (smr::Colour{224, 224, 224}));
    } else {
      EXPECT_EQ(inside, kMoistureColours[s.code]) << int{s.code};
    }
    // Its name is written beside it: some dark text pixels to the right.
    int dark = 0;
    for (int x = s.x + s.size + 6; x < s.x + s.size + 80; ++x) {
      for (int y = s.y; y < s.y + s.size; ++y) dark += picture.At(x, y).red < 100 ? 1 : 0;
    }
    EXPECT_GT(dark, 10) << int{s.code};
  }
}

}  // namespace
}  // namespace grid
