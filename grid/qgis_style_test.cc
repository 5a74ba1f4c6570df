/*
 * Checks the paths and the QML of class raster styles. Paths are compared directly, from a table
 * of raster names. The QML is not compared as text: GDAL's XML parser reads it back into a type, a
 * band and palette entries, so the layout may change while the meaning is held, and the round trip
 * shows that escaped names come back whole.
 */
#include "grid/qgis_style.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cpl_minixml.h"
#include "grid/palette.h"

namespace grid {
namespace {

TEST(QgisStyle, LiesWhereQgisLooksForTheLayersDefaultStyle) {
  struct Case {
    const char* raster;
    const char* style;
    const char* temperature;
  };
  const Case kCases[] = {
      {"regimes.tif", "regimes.qml", "regimes_temperature.qml"},
      {"out/regimes.tif", "out/regimes.qml", "out/regimes_temperature.qml"},
      {"regimes.v2.tif", "regimes.v2.qml", "regimes.v2_temperature.qml"},  // the last dot only
      {"maps.d/regimes", "maps.d/regimes.qml", "maps.d/regimes_temperature.qml"},
      {"/data/REGIMES.TIFF", "/data/REGIMES.qml", "/data/REGIMES_temperature.qml"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(StylePath(c.raster), c.style) << c.raster;
    EXPECT_EQ(TemperatureStylePath(c.raster), c.temperature) << c.raster;
  }
}

// Attributes stay text, as the file holds them; the defaulted comparison lets whole palettes be
// compared, with their order and length.
struct Entry {
  std::string value, color, alpha, label;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// The renderer's type and band and its palette, read back by an XML parser.
struct ReadStyle {
  std::string type, band;
  std::vector<Entry> entries;
};

ReadStyle Read(const std::string& qml) {
  ReadStyle style;
  CPLXMLNode* root = CPLParseXMLString(qml.c_str());
  // Text that does not parse leaves every field empty, so the comparison with "paletted" fails
  // instead of the test crashing.
  if (root == nullptr) return style;
  // The "=" starts the search at the returned node and its siblings; the document type declaration
  // comes first, with the qgis element beside it.
  const CPLXMLNode* renderer = CPLGetXMLNode(root, "=qgis.pipe.rasterrenderer");
  if (renderer != nullptr) {
    style.type = CPLGetXMLValue(renderer, "type", "");
    style.band = CPLGetXMLValue(renderer, "band", "");
    const CPLXMLNode* palette = CPLGetXMLNode(renderer, "colorPalette");
    for (const CPLXMLNode* e = palette != nullptr ? palette->psChild : nullptr; e != nullptr;
         e = e->psNext) {
      // The child list can also hold nodes that are not elements, such as attributes and text.
      if (e->eType != CXT_Element || std::string(e->pszValue) != "paletteEntry") continue;
      style.entries.push_back({CPLGetXMLValue(e, "value", ""), CPLGetXMLValue(e, "color", ""),
                               CPLGetXMLValue(e, "alpha", ""), CPLGetXMLValue(e, "label", "")});
    }
  }
  CPLDestroyXMLNode(root);
  return style;
}

TEST(QgisStyle, APalettedRendererOfTheClassesGiven) {
  struct Case {
    int band;
    std::vector<RegimeClass> classes;
    std::vector<Entry> entries;
  };
  // The last name is split into two literals because B is a hex digit: "\x01B" would be read as
  // one escape.
  const Case kCases[] = {
      {1,
       {{1, "ARIDIC", kMoistureColours[1]}, {5, "PERUDIC", kMoistureColours[5]}},
       {{"1", "#f2d48c", "255", "ARIDIC"}, {"5", "#08306b", "255", "PERUDIC"}}},
      {2, {{8, "ISO MESIC", kTemperatureColours[8]}}, {{"8", "#ffffbf", "255", "ISO MESIC"}}},
      {1, {}, {}},  // no cell simulated: an empty legend, every cell transparent
      {3, {{7, "<A & \"B\">", {1, 2, 3}}}, {{"7", "#010203", "255", "<A & \"B\">"}}},
      // What XML cannot hold, as the pictures write it.
      {1,
       {{9,
         "A\x01"
         "B\xff",
         {4, 5, 6}}},
       {{"9", "#040506", "255", "A\uFFFDB\uFFFD"}}},
  };
  for (const Case& c : kCases) {
    const ReadStyle style = Read(PalettedStyleQml(c.band, c.classes));
    EXPECT_EQ(style.type, "paletted") << c.band;
    EXPECT_EQ(style.band, std::to_string(c.band));
    EXPECT_EQ(style.entries, c.entries) << c.band;
  }
}

}  // namespace
}  // namespace grid
