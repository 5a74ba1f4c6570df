/*
 * Exercises the climate file reader through text built by ClimateRecord, first as a whole file on
 * disk and then as a single line handed to the parser. The file case checks grouping by station,
 * the stop at the end-of-file byte and the report on a refused record. The line case checks
 * conversion to metric units.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smr/climate.h"
#include "tests/smr_process.h"

namespace smr {
namespace {

const std::vector<float> kP = {40, 35, 45, 50, 45, 30, 20, 25, 35, 45, 50, 45};
const std::vector<float> kT = {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3};

TEST(ReadClimateFile, GroupsStationsAndNamesTheBadLines) {
  testing_support::TempDir dir;
  std::vector<float> negative = kP;
  // Index 3 is April, the month the reason must name below.
  negative[3] = -99.9f;
  const std::string a71 = testing_support::ClimateRecord("ALPHA", 40, 30, 'N', kP, kT, 71);
  const std::string a72 = testing_support::ClimateRecord("ALPHA", 40, 30, 'N', kP, kT, 72);
  const std::string bad = testing_support::ClimateRecord("ALPHA", 40, 30, 'N', negative, kT, 73);
  const std::string b71 = testing_support::ClimateRecord("BETA", 10, 0, 's', kP, kT, 71);
  // Lines end in both CR LF and LF. The ALPHA record after the 0x1A byte would add a year or a
  // station if it were read.
  dir.Write("in.dat", a71 + "\r\n" + a72 + "\n" + bad + "\n" + b71 + "\n\x1A" + "\n" + a71 + "\n");
  ClimateFile file;
  std::string error;
  ASSERT_TRUE(ReadClimateFile(dir.File("in.dat"), file, error)) << error;
  ASSERT_EQ(file.stations.size(), 2u);  // nothing after the end-of-file byte
  EXPECT_EQ(file.stations[0].size(), 2u);
  EXPECT_EQ(file.stations[0][1].year, 72);
  EXPECT_EQ(file.stations[1][0].hemisphere, 'S');  // normalised
  ASSERT_EQ(file.badRecords.size(), 1u);
  EXPECT_EQ(file.badRecords[0].line, 3u);
  EXPECT_NE(file.badRecords[0].reason.find("April"), std::string::npos)
      << file.badRecords[0].reason;

  EXPECT_FALSE(ReadClimateFile(dir.File("missing.dat"), file, error));
  EXPECT_NE(error.find("missing.dat"), std::string::npos) << error;
}

TEST(ParseClimateRecord, NormalisesEnglishUnits) {
  std::string line = testing_support::ClimateRecord("GAMMA", 40, 0, 'N', kP, kT, 71);
  line[161] = 'E';  // degrees F and inches
  StationYear record;
  ASSERT_EQ(ParseClimateRecord(line, record), ReadKind::Record);
  // -5 degrees F becomes about -20.56 degrees C, and 40 inches become 1016 mm.
  EXPECT_NEAR(record.temperature[0], (-5.0f - 32.0f) * 5.0f / 9.0f, 1e-4f);
  EXPECT_NEAR(record.precipitation[0], 40.0f * 25.4f, 1e-3f);
}

}  // namespace
}  // namespace smr
