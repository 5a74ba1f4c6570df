/*
 * Checks the tally of one small window, its merging with a second one, and the CSV text made from
 * the result.
 */
#include "grid/summary.h"

#include <gtest/gtest.h>

namespace grid {
namespace {

TEST(Summary, CountsAndAddsTheAreaOfEachStationRegime) {
  // Four cells: band 1 then band 2.
  const std::vector<std::uint8_t> classes = {1, 4, 4, 0, 5, 8, 8, 0, 9, 9};
  const std::vector<double> areas = {1.5, 2.0, 2.25, 10.0};
  // With four cells, the bands are 1, 4, 4, 0 and 5, 8, 8, 0; the two trailing nines belong to a
  // third band and must be ignored.
  Tally tally = TallyWindow(classes, 4, areas);
  EXPECT_EQ(tally.moistureCells[1], 1u);
  EXPECT_EQ(tally.moistureCells[4], 2u);
  EXPECT_EQ(tally.moistureCells[0], 1u);
  EXPECT_EQ(tally.moistureArea[4], 4.25);
  EXPECT_EQ(tally.temperatureCells[8], 2u);
  EXPECT_EQ(tally.temperatureArea[0], 10.0);
  tally.Add(TallyWindow(classes, 4, {}));  // a window without areas adds cells only
  EXPECT_EQ(tally.moistureCells[4], 4u);
  // Still 2.0 + 2.25; these values are exact in binary, so plain equality holds.
  EXPECT_EQ(tally.moistureArea[4], 4.25);

  const std::string csv = SummaryCsv(tally, true);
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "band,code,regime,cells,area_km2");
  EXPECT_NE(csv.find("\nstation_moisture_regime,0,missing,2,10.000\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\nstation_moisture_regime,4,UDIC,4,4.250\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\nstation_moisture_regime,6,UNDEFINED,0,0.000\n"), std::string::npos);
  EXPECT_NE(csv.find("\nstation_temperature_regime,8,ISO MESIC,4,4.250\n"), std::string::npos);
  // One header line, seven moisture codes and eleven temperature codes, including codes without
  // cells.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 7 + 11);
  EXPECT_NE(SummaryCsv(tally, false).find("\nstation_moisture_regime,4,UDIC,4,\n"),
            std::string::npos);
}

}  // namespace
}  // namespace grid
