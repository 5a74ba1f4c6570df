#include "moisture/calendar.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>

namespace moisture {
namespace {

// A full calendar of `fill`, with `days` set to `state`.
MoistureCalendar Calendar(std::int16_t fill, std::initializer_list<std::int32_t> days = {},
                          std::int16_t state = 1) {
  MoistureCalendar calendar;
  calendar.code.fill(fill);
  for (const std::int32_t d : days) calendar.code[static_cast<std::size_t>(d - 1)] = state;
  calendar.lastDay = 360;
  calendar.nextDay = 361;
  return calendar;
}

MoistureCalendar Alternating() {
  MoistureCalendar calendar = Calendar(2);
  for (std::size_t i = 0; i < calendar.code.size(); i += 2) calendar.code[i] = 1;
  return calendar;
}

TEST(AppendDays, WritesAfterTheDaysAlreadyWritten) {
  MoistureCalendar calendar = Calendar(3);
  ResetCalendarYear(calendar);
  EXPECT_EQ(calendar.nextDay, 1);
  AppendDays(calendar, McsState::CompletelyDry, 4);
  AppendDays(calendar, McsState::PartlyDry, 0);
  AppendDays(calendar, McsState::PartlyDry, 2);
  EXPECT_EQ(calendar.lastDay, 6);
  EXPECT_EQ(calendar.nextDay, 7);
  EXPECT_EQ(calendar.stateDays, (std::array<std::int32_t, 3>{4, 2, 0}));
  const std::array<std::int16_t, 7> expected = {1, 1, 1, 1, 2, 2, 3};  // day 7 not yet written
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(calendar.code[i], expected[i]) << "day " << i + 1;
}

TEST(AppendDays, FullYearOfHalfMonths) {
  MoistureCalendar calendar;
  ResetCalendarYear(calendar);
  for (int h = 0; h < 24; ++h)
    AppendDays(calendar, h % 3 == 0 ? McsState::CompletelyMoist : McsState::PartlyDry, 15);
  EXPECT_EQ(calendar.lastDay, 360);
  EXPECT_EQ(calendar.nextDay, 361);
  EXPECT_EQ(calendar.stateDays, (std::array<std::int32_t, 3>{0, 240, 120}));
  EXPECT_EQ(calendar.code[359], 2);
  EXPECT_EQ(calendar.code[329], 3);  // half-month 22: days 316..330
  EXPECT_EQ(calendar.code[330], 2);
}

TEST(CountStates, CountsWindowsAcrossTheYearEnd) {
  MoistureCalendar calendar = Calendar(2);
  for (std::int32_t d = 1; d <= 60; ++d) calendar.code[static_cast<std::size_t>(d - 1)] = 1;
  for (std::int32_t d = 300; d <= 360; ++d) calendar.code[static_cast<std::size_t>(d - 1)] = 3;
  struct Case {
    std::int32_t start, length;
    std::array<std::int32_t, 3> expected;
  };
  const Case kCases[] = {
      {300, 121, {60, 0, 61}},  // days 300..360, then 1..60
      {1, 361, {61, 239, 61}},  // day 1 twice
      {61, 239, {0, 239, 0}},  {181, 0, {0, 0, 0}}, {360, 360, {60, 239, 61}},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(CountStates(calendar, c.start, c.length), c.expected) << c.start << "+" << c.length;
}

TEST(LongestRun, MeasuresRunsWithinTheWindow) {
  struct Case {
    const char* label;
    MoistureCalendar calendar;
    std::int32_t start, length;
    std::int16_t state;
    bool same;
    std::int32_t expected;
  };
  const Case kCases[] = {
      {"all 3, not dry, twice the year", Calendar(3), 1, 720, 1, false, 720},
      {"all 3, dry", Calendar(3), 181, 120, 1, true, 0},
      {"single days never count", Alternating(), 1, 360, 1, true, 0},
      {"across the year end seen in second copy", Calendar(3, {359, 360, 1, 2}), 1, 720, 1, true,
       4},
      {"across the year end, one copy", Calendar(3, {359, 360, 1, 2}), 1, 360, 1, true, 2},
      {"run ending on the last window day", Calendar(3, {119, 120}), 1, 120, 1, true, 2},
      {"last window day followed by a match counts 1", Calendar(3, {120, 121}), 1, 120, 1, true, 1},
      {"run begun before the window counts from its start", Calendar(3, {5, 6, 7, 8, 9}), 7, 50, 1,
       true, 3},
      {"longest of several", Calendar(2, {10, 11, 12, 100, 101, 102, 103, 200, 201}, 3), 1, 360, 3,
       true, 4},
      {"differs from state", Calendar(1, {50, 51, 52}, 2), 1, 360, 1, false, 3},
      {"empty window", Calendar(3), 1, 0, 3, true, 0},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(LongestRun(c.calendar, c.start, c.length, static_cast<McsState>(c.state), c.same),
              c.expected)
        << c.label;
}

}  // namespace
}  // namespace moisture
