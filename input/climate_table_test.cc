/*
 * Tests the conversion of one table row to a record and the grouping of rows by station. The
 * conversion tests start from a usable row, change what they are about, and compare the reason or
 * the record that comes back. The grouping tests run the same rows gathered by station and as
 * consecutive runs, and compare row order, station starts, warnings and refusals, so that the two
 * modes' differences show side by side.
 */
#include "smr/climate_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace smr::input {
namespace {

// The blanks around the code are there to be trimmed, and the NaN longitude stands for none given.
// The row is usable as it is, so a refusal comes from a test's own change.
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
  // Lambdas without captures convert to the plain function pointer in Case. Reasons are matched
  // whole, so the wording of the number counts too: 1e39 must show as 1e+39.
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
      {"whc of none", [](ClimateRow& r) { r.whc = 0; },
       "whc: 0: the water holding capacity must be above 0 mm"},
      {"whc negative", [](ClimateRow& r) { r.whc = -5; },
       "whc: -5: the water holding capacity must be above 0 mm"},
      {"whc too large for a float", [](ClimateRow& r) { r.whc = 1e39; },
       "whc: 1e+39: the water holding capacity must be a finite number of mm"},
      {"whc small", [](ClimateRow& r) { r.whc = 0.5; }, ""},
  };
  for (const Case& c : kCases) {
    // A fresh row each time keeps one case's change out of the next.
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
  EXPECT_EQ(record.name, "PLAINFIELD");
  EXPECT_EQ(record.year, 1971);
  // 0.995 of a degree is 59.7 minutes, cut to 59; the minus sign becomes the hemisphere.
  EXPECT_EQ(record.latitude, (smr::Latitude{25, 59, smr::Hemisphere::South}));
  ASSERT_TRUE(record.longitude.has_value());
  EXPECT_DOUBLE_EQ(*record.longitude, -88.25);
  // (50 - 32) * 5 / 9 = 10 degrees C, and 2 inches * 25.4 = 50.8 mm.
  EXPECT_FLOAT_EQ(record.temperature[0], 10.0f);
  EXPECT_FLOAT_EQ(record.precipitation[0], 50.8f);
}

TEST(RowToStationYear, GivesTheRowsWhcInSinglePrecision) {
  struct Case {
    double whc;
    std::optional<float> want;
  };
  for (const Case& c : {Case{std::nan(""), std::nullopt}, Case{150.0, 150.0f},
                        Case{0.1, 0.1f}}) {
    ClimateRow row = GoodRow();
    row.whc = c.whc;
    StationYear record;
    std::string code;
    // Starts at 99 so that the NaN case proves the value is cleared and not left alone.
    std::optional<float> whc = 99.0f;
    ASSERT_FALSE(RowToStationYear(row, record, code, whc).has_value()) << c.whc;
    EXPECT_EQ(whc, c.want) << c.whc;
  }
}

TEST(GroupRows, RefusesAStationWhoseRowsDisagreeOnWhc) {
  // A gives 150 then none (the run's 100): refused at its second row. B
  // agrees, none meaning the run's. C, gathered, disagrees at its third row.
  const std::vector<std::string> station = {"A", "A", "B", "B", "C", "C", "A", "C"};
  const std::vector<std::int16_t> year = {1950, 1951, 1950, 1951, 1950, 1951, 1952, 1952};
  const std::vector<std::string> code(station.size());
  const std::vector<std::optional<float>> whc = {150.0f, std::nullopt, 100.0f, std::nullopt,
                                                 80.0f,  80.0f,        150.0f, 81.5f};
  // Rows count from 0 here, so "climate row 1" is the second entry.
  const RowNaming naming{0, "sort them"};
  const RowWhcs whcs{whc, 100.0f};
  const RowGroups gathered = GroupRows(station, year, code, true, naming, whcs);
  // Refusals come in the order the rows reveal them: A at row 1, where the run's 100 meets 150,
  // then C at row 7.
  EXPECT_EQ(gathered.refusals,
            (std::vector<std::string>{
                "climate row 1: station 'A' gives whc 100 here and 150 at row 0; none of its "
                "years is simulated",
                "climate row 7: station 'C' gives whc 81.5 here and 80 at row 4; none of its "
                "years is simulated"}));
  EXPECT_EQ(gathered.order, (std::vector<std::size_t>{2, 3}));
  EXPECT_EQ(gathered.stationStart, (std::vector<std::size_t>{0}));
  // Consecutive: the A of row 6 is a station of its own, which agrees.
  const RowGroups consecutive = GroupRows(station, year, code, false, naming, whcs);
  // The runs start at rows 0, 2, 4, 6 and 7. C's 81.5 at row 7 is now a station alone, with
  // nothing to disagree with. Dropping the first run's two rows moves the other starts down by 2,
  // to 0, 2, 4, 5.
  EXPECT_EQ(consecutive.refusals.size(), 1u);
  EXPECT_EQ(consecutive.refusals.front(), gathered.refusals.front());
  EXPECT_EQ(consecutive.order, (std::vector<std::size_t>{2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(consecutive.stationStart, (std::vector<std::size_t>{0, 2, 4, 5}));
  // Without the check the rows' WHCs are not looked at.
  EXPECT_TRUE(GroupRows(station, year, code, true, naming).refusals.empty());
}

TEST(GroupRows, WarnsAsSmrBatchDoesWithRowsByPosition) {
  const std::vector<std::string> station = {"A", "A", "B", "A", "A"};
  const std::vector<std::int16_t> year = {1950, 1950, 1960, 1949, 1948};
  const std::vector<std::string> code = {"", "", "", "A1", ""};
  // Rows count from 1 here, so position 3 is named row 4.
  const RowNaming naming{1, "sort them"};
  const RowGroups consecutive = GroupRows(station, year, code, false, naming);
  EXPECT_EQ(consecutive.order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(consecutive.stationStart, (std::vector<std::size_t>{0, 2, 3}));
  // Each warning has its own cause: 1950 twice running, A returning at position 3 after B, and
  // 1948 following 1949 within that second A.
  EXPECT_EQ(consecutive.warnings,
            (std::vector<std::string>{
                "climate row 2: station 'A': year 1950 repeated (row 1)",
                "climate row 4: station 'A' (code A1) comes back after station 'B' (from row 3) "
                "and is read as another station; sort them",
                "climate row 5: station 'A': year 1948 after year 1949 (row 4); the years are "
                "simulated in input order"}));
  const RowGroups gathered = GroupRows(station, year, code, true, naming);
  // A's years sort to 1948, 1949, 1950, 1950, at positions 4, 3, 0, 1; the equal years keep their
  // table order. B follows with position 2.
  EXPECT_EQ(gathered.order, (std::vector<std::size_t>{4, 3, 0, 1, 2}));
  EXPECT_EQ(gathered.stationStart, (std::vector<std::size_t>{0, 4}));
  // Gathering joins A's two runs and sorting puts the years right, so the repeat is the one
  // warning left.
  EXPECT_EQ(gathered.warnings,
            (std::vector<std::string>{"climate row 2: station 'A': year 1950 repeated (row 1)"}));
}

}  // namespace
}  // namespace smr::input
