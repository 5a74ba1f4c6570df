#include "plots/station_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace plots {
namespace {

run::YearResult Year(std::int16_t year, const char* iso, const char* temperature) {
  run::YearResult y;
  y.record.stationName = "  MOUNTAIN PASS ";
  y.record.year = year;
  y.isoPrefix = iso;
  y.temperatureRegimeName = temperature;
  return y;
}

TEST(RegimeText, DropsThePadding) {
  struct Case {
    const char* padded;
    const char* expected;
  };
  const Case kCases[] = {
      {" USTIC  ", "USTIC"},
      {"USTIC   ", "USTIC"},
      {"UNDEFIN.", "UNDEFIN."},
      {"        ", ""},
      {"", ""},
      {" ISO MESIC   ", "ISO MESIC"},
  };
  for (const Case& c : kCases) EXPECT_EQ(RegimeText(c.padded), c.expected) << c.padded;
}

TEST(TemperatureRegimeText, JoinsPrefixAndName) {
  struct Case {
    const char* iso;
    const char* name;
    const char* expected;
  };
  const Case kCases[] = {
      {" ISO", "MESIC   ", "ISO MESIC"},
      {"    ", "FRIGID  ", "FRIGID"},
      {" ISO", "HYPERTH.", "ISO HYPERTH."},
      {"", "", ""},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(TemperatureRegimeText(Year(1, c.iso, c.name)), c.expected) << c.iso << c.name;
}

TEST(MostFrequentTemperatureRegime, CountsYearsAndBreaksTiesByFirstSeen) {
  struct Case {
    std::vector<const char*> names;
    const char* expected;
  };
  const Case kCases[] = {
      {{"MESIC   ", "FRIGID  ", "FRIGID  "}, "FRIGID"},
      {{"FRIGID  ", "MESIC   ", "MESIC   ", "FRIGID  "}, "FRIGID"},  // tie: first seen
      {{"MESIC   "}, "MESIC"},
      {{}, ""},
  };
  for (const Case& c : kCases) {
    run::StationResult station;
    for (const char* name : c.names) station.years.push_back(Year(1, "    ", name));
    EXPECT_EQ(MostFrequentTemperatureRegime(station), c.expected) << c.names.size();
  }
  // The iso variant is a regime of its own.
  run::StationResult mixed;
  mixed.years = {Year(1, " ISO", "MESIC   "), Year(2, "    ", "MESIC   "),
                 Year(3, " ISO", "MESIC   ")};
  EXPECT_EQ(MostFrequentTemperatureRegime(mixed), "ISO MESIC");
}

TEST(StationFacts, NamePositionAndYears) {
  run::StationResult station;
  EXPECT_EQ(StationNameText(station), "");
  EXPECT_EQ(YearsText(station), "no years");
  station.years = {Year(1971, "", "")};
  EXPECT_EQ(StationNameText(station), "MOUNTAIN PASS");
  EXPECT_EQ(YearsText(station), "1971 (1 year)");
  station.years.push_back(Year(1972, "", ""));
  station.years.push_back(Year(1975, "", ""));
  EXPECT_EQ(YearsText(station), "1971–1975 (3 years)");

  struct Case {
    int degrees, minutes;
    char hemisphere;
    const char* text;
    double signedDegrees;
  };
  const Case kCases[] = {
      {38, 45, 'N', "38°45′ N", 38.75},
      {4, 6, 'S', "4°06′ S", -4.1},
      {0, 0, 'X', "0°00′ ?", 0.0},
  };
  for (const Case& c : kCases) {
    run::StationYear record;
    record.latitudeDegrees = c.degrees;
    record.latitudeMinutes = c.minutes;
    record.hemisphere = c.hemisphere;
    EXPECT_EQ(LatitudeText(record), c.text) << c.degrees;
    EXPECT_NEAR(SignedLatitude(record), c.signedDegrees, 1e-12) << c.degrees;
  }
}

TEST(Decimal, FixedDecimalsWithoutNegativeZero) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  };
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
