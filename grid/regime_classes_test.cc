/*
 * Checks the class lists against tallies filled by hand, and the temperature palette for repeated
 * colours. Expected colours are read from the palette by code, so a changed palette needs no
 * change here.
 */
#include "grid/regime_classes.h"

#include <gtest/gtest.h>

#include "grid/palette.h"

namespace grid {
namespace {

TEST(RegimeClasses, ArePresentCodesWithNamesAndColoursNeverMissing) {
  Tally tally;
  // Four missing cells are counted, so code 0's absence from the result cannot be put down to an
  // empty count.
  tally.moistureCells[smr::kMissingCode] = 4;
  tally.moistureCells[2] = 1;
  tally.moistureCells[6] = 3;
  tally.temperatureCells[1] = 2;
  tally.temperatureCells[10] = 1;
  struct Case {
    StationBand band;
    std::vector<std::uint8_t> codes;
    std::vector<std::string_view> names;
  };
  const Case kCases[] = {
      {StationBand::Moisture, {2, 6}, {"XERIC", "UNDEFINED"}},
      {StationBand::Temperature, {1, 10}, {"PERGELIC", "ISO HYPERTHERMIC"}},
  };
  for (const Case& c : kCases) {
    const std::vector<RegimeClass> classes = PresentClasses(c.band, tally);
    // Ends the test on a size mismatch, as the loop below indexes the expected lists by the
    // result's size.
    ASSERT_EQ(classes.size(), c.codes.size());
    for (std::size_t i = 0; i < classes.size(); ++i) {
      EXPECT_EQ(classes[i].code, c.codes[i]);
      EXPECT_EQ(classes[i].name, c.names[i]);
      EXPECT_EQ(classes[i].colour, c.band == StationBand::Moisture
                                       ? kMoistureColours[c.codes[i]]
                                       : kTemperatureColours[c.codes[i]]);
    }
  }
  EXPECT_TRUE(PresentClasses(StationBand::Moisture, Tally{}).empty());
}

TEST(RegimeClasses, TemperatureColoursAreDistinct) {
  for (std::size_t a = 0; a < kTemperatureColours.size(); ++a) {
    for (std::size_t b = a + 1; b < kTemperatureColours.size(); ++b) {
      EXPECT_NE(kTemperatureColours[a], kTemperatureColours[b]) << a << " " << b;
    }
  }
}

}  // namespace
}  // namespace grid
