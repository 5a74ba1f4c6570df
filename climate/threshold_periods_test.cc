/*
 * Checks the days on which a year of monthly means crosses a threshold, and their pairing into
 * periods, against a table of worked years. Each case runs on day arrays filled with a marker
 * value, and the arrays are compared whole, so the test covers both the days written and the slots
 * that must be left alone.
 */
#include "climate/threshold_periods.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace smr::climate {
namespace {

using Days = std::array<std::int32_t, 6>;
using Months = std::array<float, 12>;

// Day slots that the routine must not write keep this value.
constexpr std::int32_t kUntouched = -1;

struct Case {
  const char* label;
  float threshold;
  Months temperature;
  std::int32_t count;
  // Holds the marker in each slot from `count` on, not just the days of the periods.
  Days startDays;
  Days endDays;
};

// At 5, April (3) rises to May (9): 30 * 2 / 6 = 10 days, plus 90 before and offset 36, is day
// 136. October (7) falls to November (1): 10 + 270 + 25 = 305.
constexpr Months kContinental = {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3};
// Serves both as the arrays' content before a call and as the expected result when no period is
// found.
constexpr Days kNone = {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};

// Takes up to four days; the last two slots always keep the marker.
Days Periods(std::int32_t a, std::int32_t b = kUntouched, std::int32_t c = kUntouched,
             std::int32_t d = kUntouched) {
  return {a, b, c, d, kUntouched, kUntouched};
}

// Days past 360 wrap: a December rise from 0 to 7.4 at 5 gives 20 + 330 + 36 = 386, so day 26. It
// is found last but starts the period, hence the rotated pairs.
TEST(FindThresholdPeriods, PlacesAndPairsCrossings) {
  const Case kCases[] = {
      {"continental year at 5", 5.0f, kContinental, 1, Periods(136), Periods(305)},
      {"8 exactly uses offsets 30/30", 8.0f, kContinental, 1, Periods(145), Periods(294)},
      {"8.01 uses offsets 36/25", 8.01f, kContinental, 1, Periods(151), Periods(288)},
      {"warm over the year end: rotated",
       5.0f,
       {20, 18, 12, 6, 2, 0, -1, 1, 4, 9, 14, 19},
       1,
       Periods(282),
       Periods(122)},
      {"brief rise: start after end",
       5.0f,
       {-5, -3, 0, 2, 5.1f, 2, 1, 0, -2, -4, -6, -8},
       1,
       Periods(155),
       Periods(145)},
      {"April at the threshold, rising",
       5.0f,
       {-5, -3, 1, 5, 9, 14, 18, 17, 12, 7, 1, -3},
       1,
       Periods(126),
       Periods(305)},
      {"October at the threshold, falling",
       5.0f,
       {-5, -3, 1, 3, 9, 14, 18, 17, 12, 5, 1, -3},
       1,
       Periods(136),
       Periods(295)},
      {"May at the threshold between warmer months",
       5.0f,
       {0, 2, 8, 12, 5, 12, 14, 12, 8, 4, 2, 0},
       1,
       Periods(81),
       Periods(287)},
      {"March at the threshold between colder months",
       5.0f,
       {0, 2, 5, 2, 0, -1, -2, -1, 0, 1, 1, 0},
       0,
       kNone,
       kNone},
      {"all months below", 5.0f, {-9, -8, -5, -1, 2, 4, 4.9f, 4, 1, -2, -5, -8}, 0, kNone, kNone},
      {"December rise wraps to day 26",
       5.0f,
       {7.4f, 10, 10, 10, 4, 2, 0, 0, 0, 0, 0, 0},
       1,
       Periods(26),
       Periods(140)},
      {"rising exactly on day 360 stays",
       8.0f,
       {10, 10, 10, 6, 4, 2, 0, 0, 0, 0, 2, 8},
       1,
       Periods(360),
       Periods(105)},
      {"falling exactly on day 360 stays",
       5.0f,
       {0, 0, 0, 0, 0, 0, 0, 10, 10, 10, 10, 6},
       1,
       Periods(231),
       Periods(360)},
      // The first three start after they end; their lengths add up past the year.
      {"four brief rises, one at the threshold",
       5.0f,
       {3.8f, 4.3f, 5.1f, 3.0f, 5.4f, 2.6f, 5.1f, 2.8f, 4.4f, 3.5f, 5.0f, 5.3f},
       4,
       Periods(92, 150, 214, 336),
       Periods(86, 149, 206, 1)},
      {"three periods, January fall wraps, rotated",
       5.0f,
       {10, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 0},
       3,
       Periods(111, 231, 21),
       Periods(130, 250, 40)},
  };
  for (const Case& c : kCases) {
    Days startDays = kNone;
    Days endDays = kNone;
    // Starts at -1, so a count that is not written fails even where 0 is expected.
    std::int32_t count = kUntouched;
    FindThresholdPeriods(c.threshold, startDays, endDays, c.temperature, count);
    EXPECT_EQ(count, c.count) << c.label;
    EXPECT_EQ(startDays, c.startDays) << c.label;
    EXPECT_EQ(endDays, c.endDays) << c.label;
  }
}

}  // namespace
}  // namespace smr::climate
