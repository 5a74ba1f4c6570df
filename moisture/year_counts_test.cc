#include "moisture/year_counts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>

namespace smr::moisture {
namespace {

using Months = std::array<float, 12>;

// Monthly means whose 5 °C period is days 136..305 and 8 °C period 145..294.
constexpr Months kContinental = {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3};
constexpr Months kWarm = {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20};

struct Stretch {
  smr::McsState state;
  std::int32_t days;
};

MoistureCalendar Calendar(std::initializer_list<Stretch> stretches) {
  MoistureCalendar calendar;
  ResetCalendarYear(calendar);
  for (const Stretch& s : stretches) AppendDays(calendar, s.state, s.days);
  return calendar;
}

constexpr smr::McsState kDry = smr::McsState::CompletelyDry;
constexpr smr::McsState kPartly = smr::McsState::PartlyDry;
constexpr smr::McsState kMoist = smr::McsState::CompletelyMoist;

// Moist 1..150, dry 151..250, partly dry 251..360.
MoistureCalendar Mixed() { return Calendar({{kMoist, 150}, {kDry, 100}, {kPartly, 110}}); }

void ExpectCounts(const smr::YearMoistureCounts& a, const smr::YearMoistureCounts& e,
                  const char* label) {
  EXPECT_EQ(a.daysAbove5, e.daysAbove5) << label;
  EXPECT_EQ(a.warmDaysDry, e.warmDaysDry) << label;
  EXPECT_EQ(a.warmDaysPartlyDry, e.warmDaysPartlyDry) << label;
  EXPECT_EQ(a.warmDaysMoist, e.warmDaysMoist) << label;
  EXPECT_EQ(a.longestMoistRunYear, e.longestMoistRunYear) << label;
  EXPECT_EQ(a.longestMoistRunAbove8, e.longestMoistRunAbove8) << label;
  EXPECT_EQ(a.daysAbove8, e.daysAbove8) << label;
  EXPECT_EQ(a.longestDryRunAfterSummerSolstice, e.longestDryRunAfterSummerSolstice) << label;
  EXPECT_EQ(a.longestMoistRunAfterWinterSolstice, e.longestMoistRunAfterWinterSolstice) << label;
  EXPECT_EQ(a.summerHalfNotDryRun, e.summerHalfNotDryRun) << label;
  EXPECT_EQ(a.winterHalfNotDryRun, e.winterHalfNotDryRun) << label;
  EXPECT_EQ(a.summerHalfMoistRun, e.summerHalfMoistRun) << label;
  EXPECT_EQ(a.winterHalfMoistRun, e.winterHalfMoistRun) << label;
  EXPECT_EQ(a.summerHalfStateDays, e.summerHalfStateDays) << label;
  EXPECT_EQ(a.winterHalfStateDays, e.winterHalfStateDays) << label;
}

TEST(ComputeYearCounts, WholeYears) {
  struct Case {
    const char* label;
    MoistureCalendar calendar;
    Months temperature;
    char hemisphere;
    smr::YearMoistureCounts expected;
  };
  const Case kCases[] = {
      {"all moist, warm all year: runs cut to 360 and 180",
       Calendar({{kMoist, 360}}),
       kWarm,
       'N',
       {360, 0, 0, 360, 360, 360, 360, 0, 120, 180, 180, 180, 180, {0, 0, 180}, {0, 0, 180}}},
      // The first 8 °C period sets daysAbove8 even with a run of 0.
      {"all dry, continental",
       Calendar({{kDry, 360}}),
       kContinental,
       'N',
       {170, 170, 0, 0, 0, 0, 150, 120, 0, 0, 0, 0, 0, {0, 0, 0}, {0, 0, 0}}},
      // Warm days 136..305: 15 moist, 100 dry, 55 partly dry. Above 8 °C on
      // 145..294: moist 145..150 and 251..294 (44, going on past the window).
      // The moist run over the year end is 251..360 and 1..150.
      {"mixed, continental",
       Mixed(),
       kContinental,
       'N',
       {170, 100, 55, 15, 260, 44, 150, 70, 120, 110, 150, 0, 0, {70, 110, 0}, {30, 0, 150}}},
      {"dry first half, northern",
       Calendar({{kDry, 180}, {kMoist, 180}}),
       kWarm,
       'N',
       {360, 180, 0, 180, 180, 180, 360, 0, 0, 180, 0, 0, 0, {0, 0, 180}, {180, 0, 0}}},
      {"dry first half, southern: summer windows from day 1",
       Calendar({{kDry, 180}, {kMoist, 180}}),
       kWarm,
       'S',
       {360, 180, 0, 180, 180, 180, 360, 120, 120, 0, 180, 0, 0, {180, 0, 0}, {0, 0, 180}}},
      {"no dry day: moist half-year runs instead",
       Calendar({{kPartly, 90}, {kMoist, 270}}),
       kWarm,
       'N',
       {360, 0, 90, 270, 360, 360, 360, 0, 30, 0, 0, 180, 90, {0, 0, 180}, {0, 90, 90}}},
  };
  for (const Case& c : kCases) {
    Months temperature = c.temperature;
    smr::YearMoistureCounts counts;
    counts.daysAbove5 = 999;  // stale values from an earlier year are overwritten
    counts.warmDaysDry = 999;
    ComputeYearCounts(c.calendar, temperature, 10.0f, c.hemisphere, counts);
    ExpectCounts(counts, c.expected, c.label);
  }
}

TEST(ComputeYearCounts, WinterSoilDecidesWhenNoPeriodIsFound) {
  struct Case {
    const char* label;
    Months temperature;
    float winterSoilTemperature;
    std::int32_t daysAbove5, warmDaysDry, daysAbove8, longestMoistRunAbove8;
  };
  constexpr Months kCool = {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};
  constexpr Months kCold = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
  const Case kCases[] = {
      {"8.0 is not above 8", kCool, 8.0f, 360, 100, 0, 0},
      {"8.5: above 8 all year, year's run", kCool, 8.5f, 360, 100, 360, 260},
      {"5.0 is not above 5", kCold, 5.0f, 0, 0, 0, 0},
      {"5.5: above 5 all year only", kCold, 5.5f, 360, 100, 0, 0},
  };
  for (const Case& c : kCases) {
    Months temperature = c.temperature;
    smr::YearMoistureCounts counts;
    ComputeYearCounts(Mixed(), temperature, c.winterSoilTemperature, 'N', counts);
    EXPECT_EQ(counts.daysAbove5, c.daysAbove5) << c.label;
    EXPECT_EQ(counts.warmDaysDry, c.warmDaysDry) << c.label;
    EXPECT_EQ(counts.daysAbove8, c.daysAbove8) << c.label;
    EXPECT_EQ(counts.longestMoistRunAbove8, c.longestMoistRunAbove8) << c.label;
    EXPECT_EQ(counts.longestMoistRunYear, 260) << c.label;
  }
}

// Of two neighbouring months exactly at the threshold the first is lifted by
// 0.01 °C, December against January as it was; without the lift no crossing
// would be found.
TEST(ComputeYearCounts, LiftsPlateausAtTheThreshold) {
  struct Case {
    const char* label;
    Months temperature;
    Months lifted;
    std::int32_t daysAbove5, daysAbove8;
  };
  const Case kCases[] = {
      // Rise in February (day 95), fall in May (day 145).
      {"three months at 5",
       {0, 2, 5, 5, 5, 2, 0, -2, -4, -4, -2, 0},
       {0, 2, 5.01f, 5.01f, 5, 2, 0, -2, -4, -4, -2, 0},
       51,
       0},
      // Rise in November (day 5 after the wrap), fall in February (day 55).
      {"December with January at 5",
       {5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5},
       {5.01f, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5.01f},
       51,
       0},
      // Never below 5, so only the 8 °C search lifts: rise day 179, fall 210.
      {"two months at 8",
       {6, 6, 6, 6, 6, 8, 8, 6, 6, 6, 6, 6},
       {6, 6, 6, 6, 6, 8.01f, 8, 6, 6, 6, 6, 6},
       360,
       32},
      // Rise in November (day 359), fall in January (day 30).
      {"December with January at 8",
       {8, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 8},
       {8, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 8.01f},
       360,
       32},
  };
  for (const Case& c : kCases) {
    Months temperature = c.temperature;
    smr::YearMoistureCounts counts;
    ComputeYearCounts(Mixed(), temperature, 0.0f, 'N', counts);
    EXPECT_EQ(temperature, c.lifted) << c.label;
    EXPECT_EQ(counts.daysAbove5, c.daysAbove5) << c.label;
    EXPECT_EQ(counts.daysAbove8, c.daysAbove8) << c.label;
  }
}

// Brief warm spells pair a rise with a fall a few days before it, each period
// covering nearly the whole year; the classic program sums the periods'
// lengths all the same. Against Mixed(): moist 1..150, dry 151..250, partly
// dry 251..360.
TEST(ComputeYearCounts, SumsTheWarmPeriodsEvenWhereTheyOverlap) {
  struct Case {
    const char* label;
    Months temperature;
    std::int32_t daysAbove5, warmDaysDry, warmDaysPartlyDry, warmDaysMoist;
  };
  const Case kCases[] = {
      // Rise and fall both on day 145: 361 days, day 145 (moist) counted twice.
      {"a period ending on its start day",
       {-5, -3, 0, 4.81f, 5.1f, 0, -1, -2, -3, -4, -5, -6},
       361,
       100,
       110,
       151},
      // 155..145 (351 days) and 229..291 (63), which lies inside it.
      {"a summer inside a brief spell's period",
       {-5, -3, 0, 2, 5.1f, 2, 1, 10, 12, 4, -6, -8},
       414,
       118,
       151,
       145},
      // 155..145 and 227..235 make exactly 360.
      {"360 days by the periods",
       {-5, -3, 0, 2, 5.1f, 2, 4.94f, 5.1f, 0, -2, -4, -6},
       360,
       105,
       110,
       145},
      // 150..150 (361 days), 214..210 (357) and 247..105 (219): 937 days.
      {"two brief spells and a winter",
       {10.4f, 5.6f, 9.9f, 2.8f, 5.5f, 2.9f, 5.1f, 4.6f, 12, 12, 10.2f, 6.6f},
       937,
       201,
       330,
       406},
      // Periods 92..86, 150..149, 214..206 and 336..1: 1094 days, past the
      // three digits of the year summary record; every day is covered once.
      {"four brief rises",
       {3.8f, 4.3f, 5.1f, 3.0f, 5.4f, 2.6f, 5.1f, 2.8f, 4.4f, 3.5f, 5.0f, 5.3f},
       360,
       100,
       110,
       150},
  };
  for (const Case& c : kCases) {
    Months temperature = c.temperature;
    smr::YearMoistureCounts counts;
    ComputeYearCounts(Mixed(), temperature, 0.0f, 'N', counts);
    EXPECT_EQ(counts.daysAbove5, c.daysAbove5) << c.label;
    EXPECT_EQ(counts.warmDaysDry, c.warmDaysDry) << c.label;
    EXPECT_EQ(counts.warmDaysPartlyDry, c.warmDaysPartlyDry) << c.label;
    EXPECT_EQ(counts.warmDaysMoist, c.warmDaysMoist) << c.label;
  }
}

// The rule at the edge of the year summary record's three digits. Monthly
// temperatures cannot reach it (two brief spells of at most 361 days and a
// period in the other months stay below 960 days; three brief spells of at
// least 351 days each pass 1050), so the periods are given here; a period is
// at most 361 days and there are up to six.
TEST(CountDaysAbove5, SumsUpTo999DaysAndCountsEachCoveredDayOncePastThem) {
  struct Case {
    const char* label;
    WarmPeriods periods;
    std::int32_t daysAbove5, warmDaysDry, warmDaysPartlyDry, warmDaysMoist;
  };
  const Case kCases[] = {
      {"no period", {{}, {}, 0}, 0, 0, 0, 0},
      // 11..343 three times: 3 x (100 dry, 93 partly dry, 140 moist).
      {"999 days: summed", {{11, 11, 11}, {343, 343, 343}, 3}, 999, 300, 279, 420},
      // One day more: 11..344 counted once.
      {"1000 days: each day once", {{11, 11, 11}, {343, 343, 344}, 3}, 334, 100, 94, 140},
      // 361 + 361 + 277: day 145 counted twice in each of the first two.
      {"999 days with two 361-day periods",
       {{145, 145, 1}, {145, 145, 277}, 3},
       999,
       300,
       247,
       452},
      {"1000 days with two 361-day periods",
       {{145, 145, 1}, {145, 145, 278}, 3},
       360,
       100,
       110,
       150},
      // Six periods of 166 or 167 days: 999 summed.
      {"six periods, 999 days",
       {{1, 1, 1, 1, 1, 1}, {166, 166, 166, 167, 167, 167}, 6},
       999,
       99,
       0,
       900},
      {"six periods, 1000 days",
       {{1, 1, 1, 1, 1, 1}, {166, 166, 167, 167, 167, 167}, 6},
       167,
       17,
       0,
       150},
      {"six 361-day periods", {{9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9}, 6}, 360, 100, 110, 150},
  };
  for (const Case& c : kCases) {
    smr::YearMoistureCounts counts;
    counts.daysAbove5 = 7;  // stale values are overwritten
    counts.warmDaysMoist = 7;
    CountDaysAbove5(Mixed(), c.periods, counts);
    EXPECT_EQ(counts.daysAbove5, c.daysAbove5) << c.label;
    EXPECT_EQ(counts.warmDaysDry, c.warmDaysDry) << c.label;
    EXPECT_EQ(counts.warmDaysPartlyDry, c.warmDaysPartlyDry) << c.label;
    EXPECT_EQ(counts.warmDaysMoist, c.warmDaysMoist) << c.label;
    EXPECT_EQ(counts.warmDaysDry + counts.warmDaysPartlyDry + counts.warmDaysMoist,
              counts.daysAbove5)
        << c.label;
  }
}

// Three 8 °C periods of 31, 21 and 13 days, a dry year: every run is 0, so
// each period ties and the last one sets daysAbove8.
TEST(ComputeYearCounts, LaterPeriodWinsEqualRuns) {
  Months temperature = {10, 0, 0, 16, 0, 0, 0, 12, 0, 0, 0, 0};
  smr::YearMoistureCounts counts;
  ComputeYearCounts(Calendar({{kDry, 360}}), temperature, 0.0f, 'N', counts);
  EXPECT_EQ(counts.longestMoistRunAbove8, 0);
  EXPECT_EQ(counts.daysAbove8, 13);
}

}  // namespace
}  // namespace smr::moisture
