/*
 * Checks the yearly classification through two tables of cases, one for the numbered intermediate
 * results and one for the regime with its four flags. Each case changes a few fields of a common
 * default year, and a helper turns that year into the classifier's arguments and gathers all it
 * produces. The helper fills the output arrays with stale values before the call, so a result that
 * the classifier fails to write shows up as a wrong flag.
 */
#include "moisture/year_regime.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace smr::moisture {
namespace {

// One year's inputs by their short names; the defaults name no regime.
struct Inputs {
  // With these defaults W10, W15 (360 - 200 = 160), W21 (50 <= 100) and W22 hold, so W23 sets W24
  // and the year comes out as Ustic. A case that expects another regime has to break one of them
  // or set a higher flag.
  std::int32_t d5 = 200, p8 = 150, dry5 = 50, run8 = 100, drySummer = 0, moistWinter = 0;
  std::int32_t y1 = 50, y3 = 200;
  bool pergelic = false, cryic = false;
  float tmean = 15.0f, tdiff = 10.0f;
  bool allMonthsWet = false;
};

struct Result {
  smr::MoistureRegime regime;
  YearRegimeFlags flags;
  std::array<bool, 5> yearRegimeFlag;
};

// The value of `perudicEntry` goes into the fifth regime entry before the call, so that a test can
// see whether it comes back unchanged.
Result Classify(const Inputs& in, bool perudicEntry = false) {
  smr::YearMoistureCounts counts;
  counts.daysAbove5 = in.d5;
  counts.daysAbove8 = in.p8;
  counts.warmDaysDry = in.dry5;
  counts.longestMoistRunAbove8 = in.run8;
  counts.longestDryRunAfterSummerSolstice = in.drySummer;
  counts.longestMoistRunAfterWinterSolstice = in.moistWinter;
  smr::climate::TemperatureRegimeFlags temperatureFlags{};
  temperatureFlags[0] = in.pergelic;
  temperatureFlags[1] = in.cryic;
  Result r;
  r.flags.fill(true);  // stale values from an earlier year
  // The first four entries start true, so one that is expected false passes only if the classifier
  // clears it.
  r.yearRegimeFlag = {true, true, true, true, perudicEntry};
  // The middle state takes what is left of a 360-day year, 110 days by default. The classifier
  // reads only the first and last counts.
  r.regime = (ClassifyYearMoisture(counts, {in.y1, 360 - in.y1 - in.y3, in.y3}, temperatureFlags,
                                   in.tmean, in.tdiff, in.allMonthsWet, r.flags, r.yearRegimeFlag));
  return r;
}

TEST(ClassifyYearMoisture, FlagsAtTheirBounds) {
  struct Case {
    const char* label;
    Inputs in;
    // Only the results listed here are checked, so a case need not state all 29. The pairs live in
    // a backing array that lasts as long as `kCases`, because the table is brace-initialised in
    // place.
    std::initializer_list<std::pair<int, bool>> flags;  // W number, expected
  };
  // Most thresholds are tried on both sides, since a slip between > and >= shows only there: Y1 =
  // 180 leaves 180 days, which is not more than 180, while 179 leaves 181 and sets W17.
  const Case kCases[] = {
      {"181 div 2 is 90", {.d5 = 181, .dry5 = 90}, {{1, false}, {21, true}}},
      {"one more dry day", {.d5 = 181, .dry5 = 91}, {{1, true}, {21, false}}},
      {"never above 5", {.d5 = 0, .dry5 = 0}, {{1, false}, {21, true}, {5, false}, {6, false}}},
      {"never above 8", {.p8 = 0}, {{5, false}}},
      {"Tdiff exactly 6", {.tdiff = 6.0f}, {{4, true}, {13, false}, {26, false}, {10, true}}},
      {"Tdiff just below 6", {.tdiff = 5.99f}, {{4, false}, {13, true}, {14, true}}},
      {"Tmean exactly 22", {.tmean = 22.0f}, {{3, false}, {12, true}, {26, false}}},
      {"Y3 270 leaves 90", {.y3 = 270}, {{15, true}, {25, false}}},
      {"Y3 271 leaves 89", {.y1 = 10, .y3 = 271}, {{15, false}, {25, true}}},
      {"Y1 180 leaves 180", {.y1 = 180, .y3 = 100}, {{17, false}}},
      {"Y1 179 leaves 181", {.y1 = 179, .y3 = 100}, {{17, true}}},
      {"runs of 45",
       {.drySummer = 45, .moistWinter = 45},
       {{7, true}, {8, true}, {9, true}, {22, false}}},
      {"run of 44", {.drySummer = 44, .moistWinter = 45}, {{7, false}, {9, false}, {22, true}}},
      {"Run8 90", {.run8 = 90}, {{2, false}, {18, true}}},
      {"Run8 89", {.run8 = 89}, {{2, true}, {18, false}}},
      {"pergelic", {.pergelic = true}, {{11, false}}},
      {"cryic", {.cryic = true}, {{11, false}}},
      {"warm dry summer", {.drySummer = 50}, {{26, true}, {27, true}, {28, false}}},
      // W29 alone carries W24: warm-season dry, yet a long moist run above 8.
      {"W29 without W20 or W23",
       {.dry5 = 150, .run8 = 95},
       {{20, false}, {23, false}, {29, true}, {24, true}}},
      {"W23 needs the warm days mostly moist", {}, {{23, true}, {29, false}, {24, true}}},
  };
  for (const Case& c : kCases) {
    const Result r = Classify(c.in);
    for (const auto& [k, expected] : c.flags)
      EXPECT_EQ(r.flags[static_cast<std::size_t>(k - 1)], expected) << c.label << ": W" << k;
  }
}

TEST(ClassifyYearMoisture, NamesTheHighestRegimeThatHolds) {
  struct Case {
    const char* label;
    Inputs in;
    smr::MoistureRegime regime;
    std::array<bool, 4> regimeFlags;  // ARIDIC, XERIC, USTIC, UDIC
  };
  // The single-regime cases must also keep the other flags off. For xeric, both runs of 60 set W9,
  // which clears W22 and with it W23 and W29, while W10 rules out W20. For "udic over xeric", the
  // difference of exactly 6 keeps W10 true but W26 false, so the dry summer does not block UDIC.
  const Case kCases[] = {
      {"aridic",
       {.dry5 = 150, .run8 = 50, .y1 = 200, .y3 = 100},
       smr::MoistureRegime::Aridic,
       {true, false, false, false}},
      {"xeric",
       {.drySummer = 60, .moistWinter = 60, .y3 = 100},
       smr::MoistureRegime::Xeric,
       {false, true, false, false}},
      {"ustic",
       {.y1 = 100, .tmean = 25.0f},
       smr::MoistureRegime::Ustic,
       {false, false, true, false}},
      {"udic", {.y1 = 10, .y3 = 300}, smr::MoistureRegime::Udic, {false, false, false, true}},
      {"udic over xeric",
       {.drySummer = 60, .moistWinter = 60, .y1 = 10, .y3 = 300, .tdiff = 6.0f},
       smr::MoistureRegime::Udic,
       {false, true, false, true}},
      {"udic over aridic",
       {.dry5 = 150, .run8 = 50, .y1 = 10, .y3 = 300},
       smr::MoistureRegime::Udic,
       {true, false, false, true}},
      {"no rule applies",
       {.d5 = 0, .pergelic = true},
       smr::MoistureRegime::Undefined,
       {false, false, false, false}},
      {"every month wet, flags still set",
       {.y1 = 10, .y3 = 300, .allMonthsWet = true},
       smr::MoistureRegime::Perudic,
       {false, false, false, true}},
  };
  for (const Case& c : kCases) {
    // Both starting values are needed: with one alone, a classifier that always wrote that same
    // value to the fifth entry would pass.
    for (const bool perudicEntry : {false, true}) {
      const Result r = Classify(c.in, perudicEntry);
      EXPECT_EQ(r.regime, c.regime) << c.label;
      for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(r.yearRegimeFlag[i], c.regimeFlags[i]) << c.label << ": flag " << i + 1;
      EXPECT_EQ(r.yearRegimeFlag[4], perudicEntry) << c.label << ": entry 5 is the caller's";
    }
  }
}

}  // namespace
}  // namespace smr::moisture
