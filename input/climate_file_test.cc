/*
 * Checks how decimal angles become whole degrees and minutes, and how classic text lines become
 * station years, singly and from a file. The angle tests run tables of edge cases around whole
 * minutes, whole degrees and zero. The record tests build their lines with the shared
 * ClimateRecord helper, then alter a value or a column to reach the case wanted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smr/climate.h"
#include "tests/smr_process.h"

namespace smr {
namespace {

// January to December, so index 3 is April. The lines built from these are read as mm and degrees
// C unless a test changes the units column.
const std::vector<float> kP = {40, 35, 45, 50, 45, 30, 20, 25, 35, 45, 50, 45};
const std::vector<float> kT = {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3};

TEST(LatitudeFromDecimal, CutsToTheWholeMinuteTowardsTheEquator) {
  struct Case {
    double latitude;
    std::int32_t degrees, minutes;
    char hemisphere;
  };
  const Case kCases[] = {
      {25.995, 25, 59, 'N'},  // 25 59.7': the 25 degree day-length row, not 26
      {-25.995, 25, 59, 'S'},
      {41.9999, 41, 59, 'N'},        // 59.994': cut, not carried into the degrees
      {25.9999999999, 25, 59, 'N'},  // 6e-9 minute short of 26 00': cut
      {0.35, 0, 21, 'N'},            // 20.999999999999996 minutes in binary: a
                                     // whole minute
      {-12.3456, 12, 20, 'S'},
      {-0.0, 0, 0, 'N'},
      {90.0, 90, 0, 'N'},
      {50.0, 50, 0, 'N'},
      {40.5, 40, 30, 'N'},
      // Within 1e-9 minute of the next whole degree: that degree.
      {49.99999999999999, 50, 0, 'N'},  // a 0.1 degree grid's cell centre at 50 N
      {-49.99999999999999, 50, 0, 'S'},
      {0.9999999999999999, 1, 0, 'N'},
      {89.99999999999999, 90, 0, 'N'},
      {-1e-15, 0, 0, 'N'},   // 0 00', so not south
      {-0.0001, 0, 0, 'S'},  // 0.006' south: cut to 0 00', still south
      {1e-15, 0, 0, 'N'},
  };
  // The minutes are the fraction times 60, cut: 25.995 leaves 0.995, which is 59.7 minutes and so
  // 59. The sign shows only in the hemisphere; degrees and minutes are expected non-negative.
  for (const Case& c : kCases) {
    const Latitude latitude = Latitude::FromDecimal(c.latitude);
    EXPECT_EQ(latitude.degrees, c.degrees) << c.latitude;
    EXPECT_EQ(latitude.minutes, c.minutes) << c.latitude;
    EXPECT_EQ(latitude.hemisphere == Hemisphere::South ? 'S' : 'N', c.hemisphere) << c.latitude;
  }
}

TEST(SplitDegrees, CarriesAMinuteThatSnapsToSixtyIntoTheNextDegree) {
  struct Case {
    double angle;
    std::int32_t degrees, minutes;
    bool negative;
  };
  const Case kCases[] = {
      {-88.25, 88, 15, true},
      {179.99999999999999, 180, 0, false},  // the literal is 180 itself
      {179.99999999999997, 180, 0, false},  // the double just below 180
      {-179.99999999999997, 180, 0, true},
      {49.99999999999999, 50, 0, false},
      {-49.99999999999999, 50, 0, true},
      {0.9999999999999999, 1, 0, false},
      {41.9999, 41, 59, false},
      {-41.9999, 41, 59, true},
      {-1e-15, 0, 0, false},
      {-0.0, 0, 0, false},
      {-70.66666666666667, 70, 40, true},
      {12.5, 12, 30, false},
  };
  for (const Case& c : kCases) {
    // Each output starts at a value the case does not expect, so one that SplitDegrees leaves
    // unset fails the test.
    std::int32_t degrees = -1, minutes = -1;
    bool negative = !c.negative;
    SplitDegrees(c.angle, degrees, minutes, negative);
    EXPECT_EQ(degrees, c.degrees) << c.angle;
    EXPECT_EQ(minutes, c.minutes) << c.angle;
    EXPECT_EQ(negative, c.negative) << c.angle;
  }
}

TEST(ReadClimateFile, GroupsStationsAndNamesTheBadLines) {
  testing_support::TempDir dir;
  std::vector<float> negative = kP;
  negative[3] = -99.9f;
  const std::string a71 = testing_support::ClimateRecord("ALPHA", 40, 30, 'N', kP, kT, 71);
  const std::string a72 = testing_support::ClimateRecord("ALPHA", 40, 30, 'N', kP, kT, 72);
  const std::string bad = testing_support::ClimateRecord("ALPHA", 40, 30, 'N', negative, kT, 73);
  const std::string b71 = testing_support::ClimateRecord("BETA", 10, 0, 's', kP, kT, 71);
  dir.Write("in.dat", a71 + "\r\n" + a72 + "\n" + bad + "\n" + b71 + "\n\x1A" + "\n" + a71 + "\n");
  ClimateFile file;
  std::string error;
  ASSERT_TRUE(ReadClimateFile(dir.File("in.dat"), file, error)) << error;
  ASSERT_EQ(file.stations.size(), 2u);  // nothing after the end-of-file byte
  EXPECT_EQ(file.stations[0].size(), 2u);
  EXPECT_EQ(file.stations[0][1].year, 72);
  EXPECT_EQ(file.stations[1][0].latitude.hemisphere, Hemisphere::South);  // normalised
  ASSERT_EQ(file.badRecords.size(), 1u);
  EXPECT_EQ(file.badRecords[0].line, 3u);
  EXPECT_NE(file.badRecords[0].reason.find("April"), std::string::npos)
      << file.badRecords[0].reason;

  // The same `file` is passed again, still holding the first read's stations; only the result and
  // the message are checked here.
  EXPECT_FALSE(ReadClimateFile(dir.File("missing.dat"), file, error));
  EXPECT_NE(error.find("missing.dat"), std::string::npos) << error;
}

TEST(ParseClimateRecord, NormalisesEnglishUnits) {
  std::string line = testing_support::ClimateRecord("GAMMA", 40, 0, 'N', kP, kT, 71);
  // Index 161 is column 162, as columns count from 1. The numbers in the line stay the same and
  // only their meaning changes.
  line[161] = 'E';  // degrees F and inches
  StationYear record;
  ASSERT_EQ(ParseClimateRecord(line, record), ReadOutcome::Record);
  // January's -5 is now Fahrenheit: -37 * 5 / 9 is about -20.556 degrees C. Its 40 inches become
  // 1016 mm, hence the wider tolerance on the larger number.
  EXPECT_NEAR(record.temperature[0], (-5.0f - 32.0f) * 5.0f / 9.0f, 1e-4f);
  EXPECT_NEAR(record.precipitation[0], 40.0f * 25.4f, 1e-3f);
}

}  // namespace
}  // namespace smr
