/*
 * Checks the station texts on small stations built by hand, mostly through tables of input and
 * expected text. The temperature regime is read from the station's summary, so those cases run
 * SummariseStation after the years are in place and test the two together.
 */
#include "plots/station_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/station_summary.h"

namespace plots {
namespace {

// The name is padded on both sides so that the trimming has something to remove.
smr::YearResult Year(std::int16_t year, bool iso, smr::TemperatureClass kind) {
  smr::YearResult y;
  y.record.name = "  MOUNTAIN PASS ";
  y.record.year = year;
  y.temperatureRegime = {kind, iso};
  return y;
}

TEST(MostFrequentTemperatureRegime, CountsYearsAndBreaksTiesByFirstSeen) {
  struct Case {
    std::vector<smr::TemperatureClass> kinds;
    const char* expected;
  };
  using smr::TemperatureClass;
  // In the first case the later kind wins by 2 years to 1, which shows that first seen counts only
  // in a tie, as in the second at 2 to 2.
  const Case kCases[] = {
      {{TemperatureClass::Mesic, TemperatureClass::Frigid, TemperatureClass::Frigid}, "FRIGID"},
      {{TemperatureClass::Frigid, TemperatureClass::Mesic, TemperatureClass::Mesic,
        TemperatureClass::Frigid},
       "FRIGID"},  // tie: first seen
      {{TemperatureClass::Mesic}, "MESIC"},
      {{}, ""},
  };
  for (const Case& c : kCases) {
    smr::StationResult station;
    for (const TemperatureClass kind : c.kinds) station.years.push_back(Year(1, false, kind));
    station.summary = smr::model::SummariseStation(station);
    EXPECT_EQ(MostFrequentTemperatureRegime(station), c.expected) << c.kinds.size();
  }
  // The iso variant is a regime of its own.
  smr::StationResult mixed;
  // Two iso years against one plain: counted without the flag, they would merge into three of one
  // class.
  mixed.years = {Year(1, true, smr::TemperatureClass::Mesic),
                 Year(2, false, smr::TemperatureClass::Mesic),
                 Year(3, true, smr::TemperatureClass::Mesic)};
  mixed.summary = smr::model::SummariseStation(mixed);
  EXPECT_EQ(MostFrequentTemperatureRegime(mixed), "ISO MESIC");
}

TEST(StationFacts, NamePositionAndYears) {
  smr::StationResult station;
  EXPECT_EQ(StationNameText(station), "");
  EXPECT_EQ(YearsText(station), "no years");
  station.years = {Year(1971, false, smr::TemperatureClass::None)};
  EXPECT_EQ(StationNameText(station), "MOUNTAIN PASS");
  EXPECT_EQ(YearsText(station), "1971 (1 year)");
  station.years.push_back(Year(1972, false, smr::TemperatureClass::None));
  // The gap after 1972 separates the range from the count: 5 calendar years, 3 records.
  station.years.push_back(Year(1975, false, smr::TemperatureClass::None));
  EXPECT_EQ(YearsText(station), "1971–1975 (3 years)");

  struct Case {
    smr::Latitude latitude;
    const char* text;
    double signedDegrees;
  };
  // Minutes are padded to two digits, and the south is negative: 4 + 6 / 60 = 4.1, so -4.1.
  const Case kCases[] = {
      {{38, 45, smr::Hemisphere::North}, "38°45′ N", 38.75},
      {{4, 6, smr::Hemisphere::South}, "4°06′ S", -4.1},
      {{0, 0, smr::Hemisphere::North}, "0°00′ N", 0.0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(LatitudeText(c.latitude), c.text) << c.latitude.degrees;
    EXPECT_NEAR(c.latitude.Decimal(), c.signedDegrees, 1e-12) << c.latitude.degrees;
  }
}

TEST(Decimal, FixedDecimalsWithoutNegativeZero) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  };
  // 1e30 has no exact double, so its printed digits are those of the nearest one; it also shows
  // that long numbers are not cut off.
  const Case kCases[] = {
      {12.345, 1, "12.3"},
      {-0.04, 1, "0.0"},
      {-0.06, 1, "-0.1"},
      {7.0, 0, "7"},
      {-0.4, 0, "0"},
      {1e30, 1, "1000000000000000019884624838656.0"},
      {std::numeric_limits<double>::quiet_NaN(), 1, "n/a"},
      {std::numeric_limits<double>::infinity(), 1, "n/a"},
  };
  for (const Case& c : kCases) EXPECT_EQ(Decimal(c.value, c.decimals), c.expected) << c.value;
}

}  // namespace
}  // namespace plots
