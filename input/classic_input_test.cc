#include "input/classic_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/classic_fast.h"
#include "tests/smr_process.h"

namespace smr::input {
namespace {

std::string Line(char hemisphere = 'N', char units = 'M', float january = 5.0f) {
  const std::vector<float> precipitation(12, 1.0f);
  std::vector<float> temperature(12, 50.0f);
  temperature[0] = january;
  return testing_support::ClimateRecord("PLAINFIELD", 40, 30, hemisphere, precipitation,
                                        temperature, 71, units);
}

TEST(ClassicLine, NormalisesWhatItReads) {
  ClassicRecord record;
  std::string reason;
  ASSERT_TRUE(ClassicLineToRecord(Line('s', ' ', 32.0f), record, reason)) << reason;
  EXPECT_EQ(record.stationName, "PLAINFIELD      ");
  EXPECT_EQ(record.hemisphere, 'S');
  EXPECT_EQ(record.latitudeDegrees, 40);
  EXPECT_EQ(record.latitudeMinutes, 30);
  EXPECT_EQ(record.year, 71);
  EXPECT_EQ(record.temperature[0], 0.0f);     // 32 F
  EXPECT_EQ(record.precipitation[0], 25.4f);  // 1 inch
  EXPECT_EQ(record.temperature[1], (50.0f - 32.0f) * (5.0f / 9.0f));
}

TEST(ClassicLine, SaysWhyALineIsSkipped) {
  struct Case {
    const char* name;
    std::string line;
    const char* reason;
  };
  std::string letterInRain = Line();
  letterInRain[37] = 'x';  // inside the January precipitation, columns 36-40
  std::string letterInTemperature = Line();
  letterInTemperature[95 + 5 * 6] = 'T';  // July temperature, columns 126-130
  std::string badYear = Line();
  badYear[156] = '?';
  std::string badElevation = Line();
  badElevation[31] = '/';
  std::string badLongitude = Line();
  badLongitude[27] = 'W';
  std::string badYearAndRain = letterInRain;
  badYearAndRain[156] = '?';
  const Case kCases[] = {
      {"letter in precipitation", letterInRain,
       "columns 36-40 (precipitation of January) do not hold a number: '  x.0'"},
      {"letter in temperature", letterInTemperature,
       "columns 126-130 (temperature of July) do not hold a number: 'T50.0'"},
      {"bad year", badYear, "columns 156-158 (year) do not hold an integer: ' ?1'"},
      {"bad elevation", badElevation, "columns 31-35 (elevation) do not hold a number: '1/0.0'"},
      {"bad longitude", badLongitude,
       "columns 28-29 (longitude minutes) do not hold an integer: 'W0'"},
      // The integers are judged before the reals, whatever their columns.
      {"bad year and bad precipitation", badYearAndRain,
       "columns 156-158 (year) do not hold an integer: ' ?1'"},
      {"hemisphere", Line('X'), "hemisphere 'X' is neither N nor S"},
      {"blank hemisphere", Line(' '), "hemisphere is blank (N or S expected)"},
      {"blank line", "   ", "blank line"},
      {"missing value", Line('N', 'M', 5.0f).replace(35, 5, "-99.9"),
       "precipitation of January is negative (-99.9), a missing value?"},
      {"too hot once converted", Line('N', 'F', 250.0f),
       "temperature of January (121.111 degrees C) is outside -99.9 to 99.9"},
  };
  for (const Case& c : kCases) {
    ClassicRecord record;
    record.year = 12;
    std::string reason;
    EXPECT_FALSE(ClassicLineToRecord(c.line, record, reason)) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
    EXPECT_EQ(record.year, 12) << c.name;  // nothing of a bad line is kept
  }
}

// A line cut short, as the last line of a file still being written, would
// read as a year of zeros: a bad record unless it reaches the last column of
// December's temperature. The fast reader alone still reads it, as the
// classic program does.
TEST(ClassicLine, RefusesALineThatEndsBeforeItsLastMonthlyValue) {
  const std::string line = Line();
  struct Case {
    std::size_t length;
    const char* reason;  // none: a record
  };
  const Case kCases[] = {
      {1, "line ends at column 1; a classic record has 163 columns"},
      {24, "line ends at column 24; a classic record has 163 columns"},
      {50, "line ends at column 50; a classic record has 163 columns"},
      {95, "line ends at column 95; a classic record has 163 columns"},
      {151, "line ends at column 151; a classic record has 163 columns"},
      {154, "line ends at column 154; a classic record has 163 columns"},  // December cut
      {155, nullptr},  // the year and the letters after it are blank
      {158, nullptr},
      {163, nullptr},
  };
  for (const Case& c : kCases) {
    const std::string cut = line.substr(0, c.length);
    ClassicRecord record;
    std::string reason;
    EXPECT_EQ(ClassicLineToRecord(cut, record, reason), c.reason == nullptr) << c.length;
    EXPECT_EQ(reason, c.reason == nullptr ? "" : c.reason) << c.length;
    ClassicRecord fast;
    EXPECT_EQ(FastParseClassicRecord(cut, fast), c.length >= 25) << c.length;  // the hemisphere
  }
  std::string reason;
  ClassicRecord record;
  EXPECT_FALSE(ClassicLineToRecord("          ", record, reason));
  EXPECT_EQ(reason, "blank line");
}

}  // namespace
}  // namespace smr::input
