#include "smr/climate_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/smr_process.h"

namespace smr::input {
namespace {

ClimateRow GoodRow() {
  ClimateRow row;
  row.station = "PLAINFIELD";
  row.code = " PLF1 ";
  row.year = 1971;
  row.latitude = 40.5;
  row.longitude = std::nan("");
  row.temperature.fill(10.0);
  row.precipitation.fill(50.0);
  return row;
}

TEST(RowToStationYear, NamesTheColumnOfTheFirstRuleBroken) {
  struct Case {
    const char* label;
    void (*change)(ClimateRow&);
    const char* reason;  // empty: the row is usable
  };
  const Case kCases[] = {
      {"good", [](ClimateRow&) {}, ""},
      {"no station", [](ClimateRow& r) { r.station = ""; }, "station: empty station name"},
      {"half a year", [](ClimateRow& r) { r.year = 1971.5; }, "year: 1971.5 is not a whole number"},
      {"year NaN", [](ClimateRow& r) { r.year = std::nan(""); }, "year: nan is not a whole number"},
      {"year too big", [](ClimateRow& r) { r.year = 40000; },
       "year: 40000 is outside -32768 to 32767"},
      {"latitude", [](ClimateRow& r) { r.latitude = 91; },
       "latitude: 91 is outside -90 to 90 degrees"},
      {"latitude NaN", [](ClimateRow& r) { r.latitude = std::nan(""); },
       "latitude: nan is outside -90 to 90 degrees"},
      {"longitude", [](ClimateRow& r) { r.longitude = -180.5; },
       "longitude: -180.5 is outside -180 to 180 degrees"},
      {"units", [](ClimateRow& r) { r.units = "si"; }, "units: 'si' is neither metric nor english"},
      {"units in any case", [](ClimateRow& r) { r.units = " Metric "; }, ""},
      {"missing month", [](ClimateRow& r) { r.precipitation[4] = std::nan(""); },
       "p05: missing value"},
      {"too large for a float", [](ClimateRow& r) { r.temperature[0] = 1e39; },
       "t01: 1e+39 is not a finite number"},
      {"negative precipitation", [](ClimateRow& r) { r.precipitation[4] = -99.9; },
       "precipitation of May is negative (-99.9), a missing value?"},
      {"hot", [](ClimateRow& r) { r.temperature[6] = 120; },
       "temperature of July (120 degrees C) is outside -99.9 to 99.9"},
  };
  for (const Case& c : kCases) {
    ClimateRow row = GoodRow();
    c.change(row);
    StationYear record;
    std::string code;
    const std::optional<std::string> reason = RowToStationYear(row, record, code);
    EXPECT_EQ(reason.value_or(""), c.reason) << c.label;
  }
}

TEST(RowToStationYear, MakesTheRecordAsTheCsvReaderDoes) {
  ClimateRow row = GoodRow();
  row.latitude = -25.995;  // cut to 25 59' S, never 26 00'
  row.longitude = -88.25;
  row.units = "english";
  row.temperature.fill(50.0);   // degrees F
  row.precipitation.fill(2.0);  // inches
  StationYear record;
  std::string code;
  ASSERT_FALSE(RowToStationYear(row, record, code).has_value());
  EXPECT_EQ(code, "PLF1");
  EXPECT_EQ(record.stationName, "PLAINFIELD      ");
  EXPECT_EQ(record.year, 1971);
  EXPECT_EQ(record.latitudeDegrees, 25);
  EXPECT_EQ(record.latitudeMinutes, 59);
  EXPECT_EQ(record.hemisphere, 'S');
  EXPECT_EQ(record.longitudeLetter, 'W');
  EXPECT_FLOAT_EQ(record.temperature[0], 10.0f);
  EXPECT_FLOAT_EQ(record.precipitation[0], 50.8f);
}

TEST(GroupRows, WarnsAsSmrBatchDoesWithRowsByPosition) {
  const std::vector<std::string> station = {"A", "A", "B", "A", "A"};
  const std::vector<std::int16_t> year = {1950, 1950, 1960, 1949, 1948};
  const std::vector<std::string> code = {"", "", "", "A1", ""};
  const RowNaming naming{1, "sort them"};
  const RowGroups consecutive = GroupRows(station, year, code, false, naming);
  EXPECT_EQ(consecutive.order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(consecutive.stationStart, (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_EQ(consecutive.warnings,
            (std::vector<std::string>{
                "climate row 2: station 'A': year 1950 repeated (row 1)",
                "climate row 4: station 'A' (code A1) comes back after station 'B' (from row 3) "
                "and is read as another station; sort them",
                "climate row 5: station 'A': year 1948 after year 1949 (row 4); the years are "
                "simulated in input order"}));
  const RowGroups gathered = GroupRows(station, year, code, true, naming);
  EXPECT_EQ(gathered.order, (std::vector<std::size_t>{4, 3, 0, 1, 2}));
  EXPECT_EQ(gathered.stationStart, (std::vector<std::size_t>{0, 4}));
  EXPECT_EQ(gathered.warnings,
            (std::vector<std::string>{"climate row 2: station 'A': year 1950 repeated (row 1)"}));
}

TEST(ReadClimateTable, KeepsTheRecordsAndTellsTheBadOnesInOrder) {
  testing_support::TempDir dir;
  dir.Write("in.csv",
            "station,code,year,latitude,longitude,t01,t02,t03,t04,t05,t06,t07,t08,t09,t10,t11,t12,"
            "p01,p02,p03,p04,p05,p06,p07,p08,p09,p10,p11,p12\n"
            "A, A1 ,71,40.5,,1,2,3,4,5,6,7,8,9,10,11,12,1,2,3,4,5,6,7,8,9,10,11,12\n"
            "B,,72,40.5,-88.25,1,2,3,4,5,6,7,8,9,10,11,12,1,2,3,4,-5,6,7,8,9,10,11,12\n"
            "C,,73,-41,-72.5,1,2,3,4,5,6,7,8,9,10,11,12,1,2,3,4,5,6,7,8,9,10,11,12\n");
  const std::string path = dir.File("in.csv");
  const ClimateTable all = ReadClimateTable({path}, false);
  EXPECT_EQ(all.failure, TableFailure::None);
  EXPECT_EQ(all.columns.station, (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(all.columns.code, (std::vector<std::string>{"A1", ""}));
  EXPECT_EQ(all.columns.year, (std::vector<std::int16_t>{71, 73}));
  EXPECT_EQ(all.columns.latitude, (std::vector<double>{40.5, -41.0}));
  ASSERT_EQ(all.columns.longitude.size(), 2u);
  EXPECT_TRUE(std::isnan(all.columns.longitude[0]));
  EXPECT_EQ(all.columns.longitude[1], -72.5);
  EXPECT_EQ(all.columns.temperature.size(), 24u);
  EXPECT_EQ(all.columns.precipitation[12 + 4], 5.0f);
  ASSERT_EQ(all.messages.size(), 1u);
  EXPECT_TRUE(all.messages[0].badRecord);
  EXPECT_EQ(all.messages[0].text,
            path + ":3: precipitation of May is negative (-5), a missing value?");

  const ClimateTable strict = ReadClimateTable({path}, true);
  EXPECT_EQ(strict.columns.station, (std::vector<std::string>{"A"}));
  EXPECT_EQ(strict.messages.size(), 1u);

  const ClimateTable missing = ReadClimateTable({dir.File("none.csv")}, false);
  EXPECT_EQ(missing.failure, TableFailure::File);
  EXPECT_NE(missing.fatal.find("none.csv"), std::string::npos) << missing.fatal;

  dir.Write("header.csv", "station,year,latitude\nA,71,40\n");
  const ClimateTable header = ReadClimateTable({dir.File("header.csv")}, false);
  EXPECT_EQ(header.failure, TableFailure::Header);
  EXPECT_NE(header.fatal.find("t01"), std::string::npos) << header.fatal;
}

TEST(ReadClimateTable, StopsWhenTheCallerSaysSo) {
  testing_support::TempDir dir;
  std::string text =
      "station,year,latitude,t01,t02,t03,t04,t05,t06,t07,t08,t09,t10,t11,t12,"
      "p01,p02,p03,p04,p05,p06,p07,p08,p09,p10,p11,p12\n";
  for (std::size_t i = 0; i < kTableBlock + 10; ++i) {
    text += "A," + std::to_string(i % 30000) +
            ",40,1,2,3,4,5,6,7,8,9,10,11,12,1,2,3,4,5,6,7,8,9,10,11,12\n";
  }
  dir.Write("in.csv", text);
  int calls = 0;
  const ClimateTable stopped = ReadClimateTable({dir.File("in.csv")}, false, [&] {
    ++calls;
    return false;
  });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(stopped.columns.station.size(), kTableBlock - 1);
  const ClimateTable whole = ReadClimateTable({dir.File("in.csv")}, false, [] { return true; });
  EXPECT_FALSE(whole.stopped);
  EXPECT_EQ(whole.columns.station.size(), kTableBlock + 10);
}

}  // namespace
}  // namespace smr::input
