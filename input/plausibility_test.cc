/*
 * Checks the plausibility rules from the single comparison up to the finished warning text. The
 * first test feeds whole years into ValueExtremes and compares which rules hold, with values
 * placed on and next to the thresholds. The next two drive StationPlausibility through AddYear and
 * through record runs, where grouping by key and source decides the counts. The last two cover
 * grid use: strided cell data, merging of partial checks, and the sampling stride.
 */
#include "input/plausibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace smr::input {
namespace {

smr::StationYear Year(float temperature, float precipitation) {
  smr::StationYear year;
  year.temperature.fill(temperature);
  year.precipitation.fill(precipitation);
  return year;
}

// Which rules hold for a station of these years and WHC, as the initials
// of their quantities: T (temperature), W (WHC), P (precipitation).
std::string Held(const std::vector<smr::StationYear>& years, float whc) {
  ValueExtremes extremes;
  extremes.whc = whc;
  for (const smr::StationYear& year : years) extremes.AddYear(year);
  std::string held;
  // The letters come out in table order, so a station that trips all three rules reads "TWP".
  for (const PlausibilityRule& rule : kPlausibilityRules) {
    if (!extremes.Holds(rule)) continue;
    held += rule.quantity == PlausibilityQuantity::LowestTemperature ? "T"
            : rule.quantity == PlausibilityQuantity::Whc             ? "W"
                                                                     : "P";
  }
  return held;
}

TEST(PlausibilityRules, HoldOnlyWhereNoRealClimateIs) {
  smr::StationYear july = Year(20.0f, 50.0f);
  // The rule looks at the coldest month, so this 41 changes nothing: the minimum stays 20.
  july.temperature[6] = 41.0f;
  smr::StationYear oneCoolMonth = Year(80.0f, 50.0f);
  oneCoolMonth.temperature[0] = 39.9f;
  smr::StationYear oneWetMonth = Year(25.0f, 0.02f);
  // One month at exactly 1 mm lifts the maximum to 1.0, and 1.0 < 1.0 is false, so the
  // precipitation rule no longer holds.
  oneWetMonth.precipitation[5] = 1.0f;
  smr::StationYear nanMonths = Year(60.0f, 0.0f);
  // The other eleven months still give a minimum of 60 and a maximum of 0, so both T and P are
  // expected despite the gap.
  nanMonths.temperature[2] = std::nanf("");
  struct Case {
    const char* name;
    std::vector<smr::StationYear> years;
    float whc;
    const char* held;
  };
  const Case kCases[] = {
      {"a temperate station", {Year(10.0f, 60.0f)}, 200.0f, ""},
      {"degrees F of the tropics", {Year(80.0f, 100.0f), Year(78.0f, 90.0f)}, 200.0f, "T"},
      {"one hot month is a real climate", {july}, 200.0f, ""},
      {"a year with one month at 39.9", {Year(80.0f, 50.0f), oneCoolMonth}, 200.0f, ""},
      {"exactly 40 is not above it", {Year(40.0f, 50.0f)}, 200.0f, ""},
      {"a WHC in metres", {Year(10.0f, 60.0f)}, 0.2f, "W"},
      {"a WHC of 10 mm", {Year(10.0f, 60.0f)}, 10.0f, ""},
      {"precipitation in metres", {Year(15.0f, 0.05f), Year(16.0f, 0.08f)}, 200.0f, "P"},
      {"one month of 1 mm", {Year(25.0f, 0.02f), oneWetMonth}, 200.0f, ""},
      {"everything wrong", {Year(75.0f, 0.03f)}, 0.25f, "TWP"},
      {"NaN months count for nothing", {nanMonths}, 200.0f, "TP"},
      {"no months", {}, 200.0f, ""},
      {"no WHC given", {Year(10.0f, 60.0f)}, std::nanf(""), ""},
  };
  // The case name is streamed so that a failure tells which row of the table broke.
  for (const Case& c : kCases) EXPECT_EQ(Held(c.years, c.whc), c.held) << c.name;
}

TEST(StationPlausibility, WarnsOncePerRuleAndFileNamingTheFirstStationAndHowMany) {
  StationPlausibility check(200.0f);
  const auto add = [&](const char* source, const char* key, float t, float p) {
    check.AddYear(source, key, std::string(key) + " name", Year(t, p));
  };
  // Two consecutive years under one key make one station. With MILD, HOTTER and MIXED that gives 4
  // stations for a.csv, of which HOT and HOTTER are hits; MIXED drops out because its second year
  // brings the minimum down to 10.
  add("a.csv", "HOT", 80.0f, 50.0f);
  add("a.csv", "HOT", 81.0f, 50.0f);
  add("a.csv", "MILD", 10.0f, 50.0f);
  add("a.csv", "HOTTER", 90.0f, 50.0f);
  add("a.csv", "MIXED", 90.0f, 50.0f);  // one of its years is cool: no rule
  add("a.csv", "MIXED", 10.0f, 50.0f);
  // DRY comes before HOT in this source, yet the temperature warning is expected first: warnings
  // follow the rule table, not the order of the stations.
  add("b.dat", "DRY", 10.0f, 0.1f);
  add("b.dat", "HOT", 80.0f, 50.0f);  // another file: counted there
  // A source without a hit is checked but adds no line to the result.
  add("c.csv", "MILD", 10.0f, 50.0f);
  EXPECT_EQ(check.Finish(),
            (std::vector<std::string>{
                "a.csv: warning: every monthly temperature is above 40 \u00B0C at 2 of 4 stations "
                "(first: HOT name): degrees F? The model takes \u00B0C; give english units (a CSV "
                "units column, a classic record's units letter) or convert",
                "b.dat: warning: every monthly temperature is above 40 \u00B0C at 1 of 2 stations "
                "(first: HOT name): degrees F? The model takes \u00B0C; give english units (a CSV "
                "units column, a classic record's units letter) or convert",
                "b.dat: warning: every monthly precipitation of every year is below 1 mm at 1 of 2 "
                "stations (first: DRY name): metres? Precipitation is in mm (a hyper-arid station "
                "can be this dry; then ignore this)",
            }));
  EXPECT_EQ(check.Finish(), std::vector<std::string>{});  // told once
}

TEST(StationPlausibility, TakesRunsAsTheReaderGivesThemAndTheRunsWhc) {
  // The default of 0.15 is below the 10 mm threshold, so a station whose rows carry no WHC trips
  // that rule.
  StationPlausibility check(0.15f);
  RecordRun run{"K", "K", {}, {}, {}, "in.csv"};
  InputRecord record;
  for (int y = 0; y < 3; ++y) {
    record.year = Year(20.0f, 30.0f);
    run.Add(record, y + 1);
  }
  check.Add(run);
  check.Add(run);  // the same station's next run
  // Only the key changes while the name stays "K", which shows that the key alone separates
  // stations: three added runs give 2 stations, not 1 or 3.
  run.stationKey[0] = 'L';
  check.Add(run);
  EXPECT_EQ(check.Finish(),
            std::vector<std::string>{"in.csv: warning: the WHC is below 10 mm at 2 of 2 stations "
                                     "(first: K): metres or centimetres? The WHC is in mm (200 mm "
                                     "is 0.2 m or 20 cm)"});
  // A station's own WHC is the one looked at: M's rows give 150 mm, N's 0.2.
  StationPlausibility own(150.0f);
  // The default of 150 would trip nothing, so the single expected hit can come only from N's own
  // 0.2 replacing it.
  for (const auto& [key, whc] : {std::pair{"M", 150.0f}, std::pair{"N", 0.2f}}) {
    RecordRun station{key, key, {}, {}, {}, "in.csv"};
    record.year = Year(20.0f, 30.0f);
    record.facts.whc = whc;
    station.Add(record, 1);
    own.Add(station);
  }
  const std::vector<std::string> told = own.Finish();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("at 1 of 2 stations (first: N)"), std::string::npos) << told[0];
}

TEST(PlausibilityCheck, SamplesCellsOfAnyLayoutAndMergesWindowsInOrder) {
  // Two years of three cells laid out [year][cell][month], as the Python
  // grids have them: cell 1 in degrees F, cell 2 missing in one year.
  constexpr std::size_t kValues = std::size_t{2} * 3 * 12;
  std::vector<float> t(kValues, 12.0f), p(kValues, 40.0f);
  for (std::size_t y = 0; y < 2; ++y) {
    for (std::size_t m = 0; m < 12; ++m) {
      t[(y * 3 + 1) * 12 + m] = 77.0f;
      // Cell 2 has NaN for all of year 0 and 60 for year 1. Its minimum is therefore 60, and it
      // counts as a hit just like cell 1 with 77.
      t[(y * 3 + 2) * 12 + m] = y == 0 ? std::nanf("") : 60.0f;
    }
  }
  PlausibilityCheck first, second;
  for (std::size_t c = 0; c < 3; ++c) {
    // Each cell starts 12 values after the one before, and its next year lies 3 * 12 = 36 values
    // on. For cell 1, year 1 begins at 12 + 36 = 48, the same place as (1 * 3 + 1) * 12 above.
    const CellSeries cell{0.0, t.data() + c * 12, p.data() + c * 12, 2, std::size_t{3} * 12};
    (c < 2 ? first : second).AddCell("cell " + std::to_string(c), cell, 200.0f);
  }
  PlausibilityCheck later;
  later.Merge(second);  // a window with a hit before one whose first hit comes first
  later.Merge(first);
  // This comes after later has taken first in, because merging changes first; the other way round,
  // cell 2 would be counted twice in later.
  first.Merge(second);
  const auto where = [](PlausibilityQuantity q) {
    return q == PlausibilityQuantity::LowestTemperature ? std::string("t.tif")
                                                        : std::string("p.tif");
  };
  const std::vector<std::string> warnings = first.Warnings(where, "cells sampled");
  ASSERT_EQ(warnings.size(), 1u);
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // advice text open.
  EXPECT_EQ(warnings[0].rfind("t.tif: warning: every monthly temperature is above 40 \u00B0C at 2 "
                              "of 3 cells sampled (first: cell 1): ",
                              0),
            0u)
      << warnings[0];
  EXPECT_NE(later.Warnings(where, "cells")[0].find("(first: cell 2)"), std::string::npos);
}

TEST(SampleStride, SamplesAboutAThousandCellsOfAnyGrid) {
  for (const std::size_t cells : {std::size_t{1}, std::size_t{1000}, std::size_t{4096},
                                  std::size_t{1} << 20, std::size_t{360} * 720}) {
    const std::size_t stride = SampleStride(cells);
    // Sampling takes the indices 0, stride, 2 * stride and so on, so the number is the quotient
    // rounded up. For 360 * 720 = 259200 cells the stride is 253, which gives 1025 samples.
    const std::size_t sampled = (cells + stride - 1) / stride;
    EXPECT_GE(stride, 1u);
    EXPECT_LE(sampled, 2 * kSampledCells) << cells;
    // A grid smaller than kSampledCells must be sampled in full: 1000 cells get stride 1 and 1000
    // samples.
    EXPECT_GE(sampled, std::min(cells, kSampledCells)) << cells;
  }
}

}  // namespace
}  // namespace smr::input
