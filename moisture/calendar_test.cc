/*
 * Tests the writing of a calendar year, its compression into runs, and the two window queries on
 * those runs. Small cases with expected numbers worked out by hand check both the run-based
 * queries and a plain day-by-day reference for each. The reference then supplies the expected
 * values for many windows over sample calendars, some regular, some random. A change to the
 * meaning of a query therefore has to be made in its reference and in the hand-made cases too.
 */
#include "moisture/calendar.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace smr::moisture {
namespace {

// A full calendar of `fill`, with `days` set to `state`.
MoistureCalendar Calendar(std::int16_t fill, std::initializer_list<std::int32_t> days = {},
                          std::int16_t state = 1) {
  // The codes are set directly, without AppendDays, so stateDays stays at zero; the counters are
  // set as after a full year.
  MoistureCalendar calendar;
  calendar.code.fill(fill);
  for (const std::int32_t d : days) calendar.code[static_cast<std::size_t>(d - 1)] = state;
  calendar.lastDay = 360;
  calendar.nextDay = 361;
  return calendar;
}

// Odd days hold 1 and even days 2. Day 360 and day 1 differ as well, so no two neighbouring days
// are equal, even across the year end.
MoistureCalendar Alternating() {
  MoistureCalendar calendar = Calendar(2);
  for (std::size_t i = 0; i < calendar.code.size(); i += 2) calendar.code[i] = 1;
  return calendar;
}

// The window queries as they read, day by day, for the tests to hold the
// run-length forms to. A window day that matches and whose next day matches
// too lengthens the open run; a matching day followed by one that does not
// closes it (counting that day), unless no run is open. A run still open when
// the window ends counts its days so far. Days past 360 wrap.
std::int32_t ReferenceLongestRun(const MoistureCalendar& calendar, std::int32_t start,
                                 std::int32_t length, std::int16_t state, bool same) {
  // The remainder maps day 361 to index 0, which lets the caller look one day past the window.
  const auto matches = [&](std::int32_t d) {
    return (calendar.code[static_cast<std::size_t>((d - 1) % 360)] == state) == same;
  };
  std::int32_t result = 0;
  std::int32_t run = 0;
  bool open = false;
  for (std::int32_t d = start; d < start + length; ++d) {
    if (!matches(d)) continue;
    // With days 5 to 7 matching, days 5 and 6 each add one and day 7 closes the run at 2 + 1 = 3.
    // A lone matching day finds no open run and adds nothing.
    if (matches(d + 1)) {
      ++run;
      open = true;
    } else if (open) {
      result = std::max(result, run + 1);
      run = 0;
      open = false;
    }
  }
  // The last window day matched and so does the day after it, so it has already been added to
  // `run` and no further 1 is due.
  if (open) result = std::max(result, run);
  return result;
}

// Days of each state in the window, codes other than 1..3 not counted.
std::array<std::int32_t, 3> ReferenceCountStates(const MoistureCalendar& calendar,
                                                 std::int32_t start, std::int32_t length) {
  std::array<std::int32_t, 3> counts{};
  for (std::int32_t d = start; d < start + length; ++d) {
    const std::int16_t code = calendar.code[static_cast<std::size_t>((d - 1) % 360)];
    if (code >= 1 && code <= 3) ++counts[static_cast<std::size_t>(code - 1)];
  }
  return counts;
}

// The runs hold copies of the codes, so they stay valid when the calendar passed in was a
// temporary.
CalendarRuns Runs(const MoistureCalendar& calendar) {
  CalendarRuns runs;
  BuildCalendarRuns(calendar, runs);
  return runs;
}

TEST(AppendDays, WritesAfterTheDaysAlreadyWritten) {
  // Filled with a state the test does not write, so that a day left untouched by both the reset
  // and the appends still shows 3.
  MoistureCalendar calendar = Calendar(3);
  ResetCalendarYear(calendar);
  EXPECT_EQ(calendar.nextDay, 1);
  AppendDays(calendar, smr::McsState::CompletelyDry, 4);
  // Zero days must not move nextDay, or the next two days would land in the wrong place.
  AppendDays(calendar, smr::McsState::PartlyDry, 0);
  AppendDays(calendar, smr::McsState::PartlyDry, 2);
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
  // Half-months 0, 3, ... 21 are moist: 8 x 15 = 120 days, and the other 16 give 240. Fifteen is
  // no multiple of four, so each append uses both the four-day stores and the single-day loop.
  for (int h = 0; h < 24; ++h)
    AppendDays(calendar, h % 3 == 0 ? smr::McsState::CompletelyMoist : smr::McsState::PartlyDry,
               15);
  EXPECT_EQ(calendar.lastDay, 360);
  EXPECT_EQ(calendar.nextDay, 361);
  EXPECT_EQ(calendar.stateDays, (std::array<std::int32_t, 3>{0, 240, 120}));
  EXPECT_EQ(calendar.code[359], 2);
  EXPECT_EQ(calendar.code[329], 3);  // half-month 22: days 316..330
  EXPECT_EQ(calendar.code[330], 2);
}

TEST(CountStates, CountsWindowsAcrossTheYearEnd) {
  // The year becomes 60 days of state 1, then 239 of state 2 (days 61 to 299) and 61 of state 3
  // (days 300 to 360).
  MoistureCalendar calendar = Calendar(2);
  for (std::int32_t d = 1; d <= 60; ++d) calendar.code[static_cast<std::size_t>(d - 1)] = 1;
  for (std::int32_t d = 300; d <= 360; ++d) calendar.code[static_cast<std::size_t>(d - 1)] = 3;
  struct Case {
    std::int32_t start, length;
    std::array<std::int32_t, 3> expected;
  };
  // The last window starts on day 360 and ends on day 359 of the next copy, so it meets each day
  // once and gives the counts of the whole year.
  const Case kCases[] = {
      {300, 121, {60, 0, 61}},  // days 300..360, then 1..60
      {1, 361, {61, 239, 61}},  // day 1 twice
      {61, 239, {0, 239, 0}},  {181, 0, {0, 0, 0}}, {360, 360, {60, 239, 61}},
  };
  const CalendarRuns runs = Runs(calendar);
  for (const Case& c : kCases) {
    EXPECT_EQ(CountStates(runs, c.start, c.length), c.expected) << c.start << "+" << c.length;
    EXPECT_EQ(ReferenceCountStates(calendar, c.start, c.length), c.expected)
        << "reference, " << c.start << "+" << c.length;
  }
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
  // The dry days 359, 360, 1 and 2 show what the window does to a run. Over 720 days they join
  // into 4 in the middle; over 360 days the window cuts them into two stretches of 2.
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
  for (const Case& c : kCases) {
    EXPECT_EQ(LongestRun(Runs(c.calendar), c.start, c.length, static_cast<smr::McsState>(c.state),
                         c.same),
              c.expected)
        << c.label;
    // The reference has to meet the same hand-worked numbers, since the sampled tests below take
    // their expected values from it.
    EXPECT_EQ(ReferenceLongestRun(c.calendar, c.start, c.length, c.state, c.same), c.expected)
        << "reference, " << c.label;
  }
}

// The label names the calendar in a failure message, as its 360 codes are not printed.
struct Sample {
  std::string label;
  MoistureCalendar calendar;
};

// Calendars of runs of random lengths (short, medium and long runs), with the
// all-equal and alternating ones and some with days never written (code 0).
std::vector<Sample> SampleCalendars() {
  std::vector<Sample> samples;
  for (std::int16_t c = 1; c <= 3; ++c)
    samples.push_back({"all " + std::to_string(c), Calendar(c)});
  samples.push_back({"alternating 1 2", Alternating()});
  // Like the alternating calendar this changes every day, giving 360 runs: the most the arrays of
  // CalendarRuns must hold, with the end marker in the last slot of `first`.
  MoistureCalendar cycle = Calendar(1);
  for (std::size_t i = 0; i < 360; ++i) cycle.code[i] = static_cast<std::int16_t>(1 + i % 3);
  samples.push_back({"cycle 1 2 3", cycle});
  // Runs of two days, the shortest length that counts wherever it lies in the window.
  MoistureCalendar pairs = Calendar(3);
  for (std::size_t i = 0; i < 360; ++i) pairs.code[i] = i % 4 < 2 ? 3 : 1;
  samples.push_back({"pairs 3 3 1 1", pairs});
  samples.push_back({"all 3 but day 360", Calendar(3, {360})});
  samples.push_back({"all 3 but day 1", Calendar(3, {1})});
  // Two separate runs in the list, yet one stretch of two days for a window that crosses the year
  // end.
  samples.push_back({"dry on days 1 and 360", Calendar(2, {1, 360})});
  // CountStates has to skip the codes 9 and -1, while LongestRun counts them as days that differ
  // from any of the states 1 to 3.
  MoistureCalendar odd = Calendar(2, {40, 41, 42, 200}, 9);
  for (std::size_t i = 299; i < 310; ++i) odd.code[i] = -1;
  samples.push_back({"codes other than 1 to 3", odd});

  // A fixed seed gives the same calendars on each call within one build, so a failure can be
  // repeated.
  std::mt19937 rng(7u);
  const std::int32_t kLongest[] = {3, 30, 200};
  for (int n = 0; n < 12; ++n) {
    const std::int32_t longest = kLongest[n % 3];
    // Code 0 is allowed for n = 3, 7 and 11, which fall on the limits 3, 30 and 200, so each run
    // length is also tried with unwritten days.
    const std::int16_t lowest = n % 4 == 3 ? 0 : 1;
    MoistureCalendar calendar = Calendar(1);
    for (std::int32_t d = 0; d < 360;) {
      const auto code =
          static_cast<std::int16_t>(std::uniform_int_distribution<int>(lowest, 3)(rng));
      // The next draw may repeat the code, so a run in the calendar can be longer than the limit
      // in its label. The last one is cut at day 360.
      const std::int32_t run = std::uniform_int_distribution<std::int32_t>(1, longest)(rng);
      for (std::int32_t k = 0; k < run && d < 360; ++k, ++d)
        calendar.code[static_cast<std::size_t>(d)] = code;
    }
    samples.push_back(
        {"random " + std::to_string(n) + ", runs up to " + std::to_string(longest), calendar});
  }
  return samples;
}

// The window lengths the year counts use, and random ones up to day 720.
std::vector<std::int32_t> WindowLengths(std::int32_t start, std::mt19937& rng) {
  // 721 - start is the longest window that still ends on day 720: 720 days from day 1, 361 from
  // day 360.
  const std::int32_t random = std::uniform_int_distribution<std::int32_t>(1, 721 - start)(rng);
  // Length 0 is the empty window; 1 and 2 sit on either side of the rule for single days.
  return {0, 1, 2, 120, 180, 361, 720, random};
}

TEST(CalendarRuns, DescribeEveryDay) {
  for (const Sample& s : SampleCalendars()) {
    CalendarRuns runs;
    BuildCalendarRuns(s.calendar, runs);
    // Stops the test here, because the checks that follow use the count as an index.
    ASSERT_GE(runs.count, 1) << s.label;
    EXPECT_EQ(runs.first[0], 1) << s.label;
    EXPECT_EQ(runs.first[static_cast<std::size_t>(runs.count)], 361) << s.label;
    for (std::size_t r = 0; r < static_cast<std::size_t>(runs.count); ++r) {
      // Starts that rise strictly from 1 to 361 mean that no run is empty and that each day
      // belongs to exactly one.
      ASSERT_LT(runs.first[r], runs.first[r + 1]) << s.label << ", run " << r;
      if (r > 0) {
        // Equal neighbours would be one run split in two. The last run and run 0 are not compared,
        // as they may hold the same code.
        EXPECT_NE(runs.code[r], runs.code[r - 1]) << s.label << ", run " << r;
      }
      for (std::int32_t d = runs.first[r]; d < runs.first[r + 1]; ++d)
        ASSERT_EQ(runs.code[r], s.calendar.code[static_cast<std::size_t>(d - 1)])
            << s.label << ", day " << d;
    }
  }
}

TEST(LongestRun, RunsAgreeWithTheDayByDayRule) {
  // One generator serves all samples, so the random lengths a sample gets depend on the samples
  // before it.
  std::mt19937 rng(11u);
  for (const Sample& s : SampleCalendars()) {
    CalendarRuns runs;
    BuildCalendarRuns(s.calendar, runs);
    int failures = 0;
    // The limit keeps a broken query from flooding the output. It is tested only between start
    // days, so a start in progress is finished and can push the number past five.
    for (std::int32_t start = 1; start <= 360 && failures < 5; ++start) {
      for (const std::int32_t length : WindowLengths(start, rng)) {
        for (std::int16_t state = 1; state <= 3; ++state) {
          // Both senses are needed: days that differ from a state may span several runs with
          // different codes, which LongestRun has to join into one stretch.
          for (const bool same : {true, false}) {
            const std::int32_t expected =
                ReferenceLongestRun(s.calendar, start, length, state, same);
            const auto mcs = static_cast<smr::McsState>(state);
            const std::int32_t fromRuns = LongestRun(runs, start, length, mcs, same);
            if (fromRuns == expected) continue;
            ++failures;
            ADD_FAILURE() << s.label << ": window " << start << "+" << length << ", state " << state
                          << (same ? " same" : " differs") << ": expected " << expected << ", runs "
                          << fromRuns;
          }
        }
      }
    }
  }
}

TEST(CountStates, RunsAgreeWithTheDayByDayCount) {
  std::mt19937 rng(13u);
  for (const Sample& s : SampleCalendars()) {
    CalendarRuns runs;
    BuildCalendarRuns(s.calendar, runs);
    int failures = 0;
    // As above, the limit applies per calendar, and the next sample starts again from zero.
    for (std::int32_t start = 1; start <= 360 && failures < 5; ++start) {
      for (const std::int32_t length : WindowLengths(start, rng)) {
        const auto expected = ReferenceCountStates(s.calendar, start, length);
        const auto fromRuns = CountStates(runs, start, length);
        // The arrays are compared whole, so a day counted under the wrong state fails even when
        // the total is right.
        if (fromRuns == expected) continue;
        ++failures;
        ADD_FAILURE() << s.label << ": window " << start << "+" << length << ": expected "
                      << expected[0] << "," << expected[1] << "," << expected[2] << ", runs "
                      << fromRuns[0] << "," << fromRuns[1] << "," << fromRuns[2];
      }
    }
  }
}

}  // namespace
}  // namespace smr::moisture
