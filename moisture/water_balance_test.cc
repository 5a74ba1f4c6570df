/*
 * Checks the water balance against fixed expected numbers: the net of one half-month, the calendar
 * that recorded half-months and years write, and the passes a warm-up takes. The tests fill a
 * profile by hand or start it empty, run the balance on it and reduce the calendar to spans of
 * equal state, so that a failure points at the days that differ. Recording appends days, so a
 * calendar is reset before each run. The calls change the profile, the current state and the masks
 * in place, which is why each case works on its own copies.
 */
#include "moisture/water_balance.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace smr::moisture {
namespace {

// A stretch of days in one state: state on days first..last.
struct Span {
  // Calendar code: 1 completely dry, 2 partly dry, 3 completely moist.
  std::int16_t state;
  std::int32_t first;
  std::int32_t last;
};

// With `wtc` 200 a slot holds 3.125 mm, the figure that the hand-filled cases below count on.
MoistureProfile Profile(float wtc) {
  MoistureProfile profile;
  SetSlotCapacity(profile, wtc);
  EmptyProfile(profile);
  return profile;
}

// The calendar as stretches of equal days, for readable comparisons.
std::vector<Span> Spans(const MoistureCalendar& calendar) {
  std::vector<Span> spans;
  // Days count from 1, but `code` is indexed from 0. Reading stops at `lastDay`, so a calendar
  // without days gives no spans. Codes 3, 3, 2 on days 1 to 3 become {3, 1, 2} and {2, 3, 3}.
  for (std::int32_t d = 1; d <= calendar.lastDay; ++d) {
    const std::int16_t code = calendar.code[static_cast<std::size_t>(d - 1)];
    if (spans.empty() || spans.back().state != code) {
      spans.push_back({code, d, d});
    } else {
      spans.back().last = d;
    }
  }
  return spans;
}

void ExpectSpans(const MoistureCalendar& calendar, const std::vector<Span>& expected,
                 const char* label) {
  const std::vector<Span> actual = Spans(calendar);
  // A wrong number of spans leaves this helper here, before the loop could index past the end of
  // `expected`. It leaves only the helper: the calling test carries on with its next case.
  ASSERT_EQ(actual.size(), expected.size()) << label;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].state, expected[i].state) << label << " span " << i;
    EXPECT_EQ(actual[i].first, expected[i].first) << label << " span " << i;
    EXPECT_EQ(actual[i].last, expected[i].last) << label << " span " << i;
  }
}

TEST(HalfMonthNet, HalvesLightRainAgainstEvapotranspiration) {
  struct Case {
    float p, pet, expected;
  };
  // The floats are compared exactly. For the first case 100 / 2 - 80 is -30 and half of that -15.
  // Halving 4.14f changes only its exponent, so the result equals 2.07f to the last bit.
  const Case kCases[] = {
      {100.0f, 80.0f, -15.0f}, {100.0f, 20.0f, 15.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 4.14f, -2.07f}};
  for (const Case& c : kCases)
    EXPECT_EQ(HalfMonthNet(c.p, c.pet), c.expected) << c.p << " " << c.pet;
}

// First years of a station, run as the year sequence runs them: warm-up from
// the empty profile, then the recorded year.
TEST(SimulateYear, FirstYearsOfAStationDayByDay) {
  struct Case {
    const char* label;
    float wtc;
    MonthlyValues p;
    MonthlyValues pet;
    // Passes WarmUpProfile must report; 1 is the case whose first pass leaves the profile empty.
    std::int32_t passes;
    std::vector<Span> spans;
    // Days in states 1, 2 and 3, adding up to 360. They must agree with `spans`: in the first case
    // state 2 has 178..200 and 286..315, which is 23 + 30 = 53 days.
    std::array<std::int32_t, 3> stateDays;
  };
  const Case kCases[] = {
      {"WTC 200, dry summer",
       200.0f,
       {90, 80, 70, 50, 30, 10, 2, 5, 30, 70, 100, 110},
       {10, 15, 30, 50, 80, 120, 150, 140, 100, 60, 25, 12},
       2,
       {{3, 1, 177}, {2, 178, 200}, {1, 201, 285}, {2, 286, 315}, {3, 316, 360}},
       {85, 53, 222}},
      {"WTC 100, two dry spells",
       100.0f,
       {60, 50, 40, 30, 20, 10, 10, 20, 30, 40, 50, 60},
       {30, 35, 45, 55, 70, 80, 85, 80, 65, 50, 40, 30},
       2,
       {{3, 1, 148},
        {2, 149, 173},
        {1, 174, 255},
        {2, 256, 266},
        {1, 267, 285},
        {2, 286, 345},
        {3, 346, 360}},
       {101, 96, 163}},
      {"heavy rains never reach slot 9",
       200.0f,
       {5, 5, 10, 10, 5, 0, 0, 0, 5, 10, 10, 5},
       {20, 30, 50, 80, 120, 150, 170, 160, 120, 80, 40, 20},
       1,
       {{1, 1, 360}},
       {360, 0, 0}},
      {"always moist",
       200.0f,
       {150, 140, 160, 150, 170, 160, 150, 140, 160, 170, 150, 160},
       {100, 100, 110, 120, 120, 120, 120, 120, 110, 100, 100, 100},
       2,
       {{3, 1, 360}},
       {0, 0, 360}},
  };
  for (const Case& c : kCases) {
    MoistureProfile profile = Profile(c.wtc);
    smr::McsState currentState = smr::McsState::CompletelyDry;
    // The warm-up leaves both the profile and `currentState` ready for the recorded year, so it
    // has to run before SimulateYear on the same two objects.
    EXPECT_EQ(WarmUpProfile(profile, c.p, c.pet, currentState), c.passes) << c.label;
    EXPECT_EQ(currentState, EvaluateMcsState(profile)) << c.label;

    MoistureCalendar calendar;
    ResetCalendarYear(calendar);
    SimulateYear(profile, c.p, c.pet, currentState, calendar);
    EXPECT_EQ(calendar.lastDay, 360) << c.label;
    EXPECT_EQ(calendar.stateDays, c.stateDays) << c.label;
    ExpectSpans(calendar, c.spans, c.label);

    // The next year of the station starts from what this one left.
    const MoistureCalendar first = calendar;
    ResetCalendarYear(calendar);
    // Zero is none of the three states, so codes left from the first year cannot make the
    // comparison pass; the second run has to write each day itself.
    calendar.code.fill(0);
    SimulateYear(profile, c.p, c.pet, currentState, calendar);
    EXPECT_EQ(calendar.code, first.code) << c.label << ", second year";
    EXPECT_EQ(calendar.stateDays, first.stateDays) << c.label << ", second year";
  }
}

TEST(WarmUpProfile, SetsStateFromProfile) {
  const MonthlyValues p = {90, 80, 70, 50, 30, 10, 2, 5, 30, 70, 100, 110};
  const MonthlyValues pet = {10, 15, 30, 50, 80, 120, 150, 140, 100, 60, 25, 12};
  MoistureProfile profile = Profile(200.0f);
  // Starts at a state other than the expected one, so the test fails if the warm-up leaves it
  // alone.
  smr::McsState currentState = smr::McsState::CompletelyDry;
  WarmUpProfile(profile, p, pet, currentState);
  EXPECT_EQ(currentState, smr::McsState::CompletelyMoist);
}

TEST(WarmUpProfile, StopsAfterTenPasses) {
  // January adds 80 mm a year to a store that never fills and nothing
  // evaporates: the totals 80, 160, ... never settle within 1 %.
  MonthlyValues p{};
  p[0] = 80.0f;
  const MonthlyValues pet{};
  // The capacity is far above the 800 mm that ten passes bring. January's light rain gives 20 mm
  // in each half-month and the heavy rain 40 mm. Even the tenth pass still raises the total from
  // 720 to 800, about 11 % of the earlier one.
  MoistureProfile profile = Profile(64000.0f);
  smr::McsState currentState = smr::McsState::CompletelyDry;
  EXPECT_EQ(WarmUpProfile(profile, p, pet, currentState), 10);
  EXPECT_EQ(TotalWater(profile), 800.0f);
}

// A profile holding water only in the given slots (slot number, mm).
MoistureProfile Holding(std::initializer_list<std::pair<int, float>> slots) {
  MoistureProfile profile = Profile(200.0f);
  // Slot numbers start at 1, so slot 9 is element 8. Amounts are written directly, without a check
  // against the slot capacity.
  for (const auto& [s, mm] : slots) profile.slot[static_cast<std::size_t>(s - 1)] = mm;
  return profile;
}

TEST(RecordedHalfMonth, PlacesChangesAtShareOfNetApplied) {
  struct Case {
    const char* label;
    MoistureProfile profile;
    smr::McsState currentState;
    // Precipitation and evapotranspiration of the one month under test; the net is (p / 2 - pet) /
    // 2, so p = 40 with pet = 0 gives 10 mm to add.
    float p, pet;
    // A change falls on the day count 15 * applied / net, truncated. In the first case 5.07 of 10
    // mm gives 7.6 and 8.2 of 10 mm gives 12.3, so the states last 7, 5 and 3 days.
    std::vector<Span> spans;
    smr::McsState stateAfter;
  };
  const Case kCases[] = {
      // Demand 10: slot 9 empties at 4.93 mm left (7.6 days), slot 25 at
      // 1.80 mm left (12.3 days); the rest of the demand is dropped.
      {"two changes, truncated",
       Holding({{8, 3.0f}, {9, 1.0f}, {17, 0.5f}, {25, 0.5f}}),
       smr::McsState::CompletelyMoist,
       0.0f,
       20.0f,
       {{3, 1, 7}, {2, 8, 12}, {1, 13, 15}},
       smr::McsState::CompletelyDry},
      // Water 10 into 3.125 mm slots: slot 8 takes 3.125, slot 9 fills with
      // 3.75 mm left (9.375 days), the rest goes to slots 10 and 11.
      {"rain, one change, truncated",
       Holding({{1, 3.125f},
                {2, 3.125f},
                {3, 3.125f},
                {4, 3.125f},
                {5, 3.125f},
                {6, 3.125f},
                {7, 3.125f},
                {17, 1.0f},
                {25, 1.0f}}),
       smr::McsState::PartlyDry,
       40.0f,
       0.0f,
       {{2, 1, 9}, {3, 10, 15}},
       smr::McsState::CompletelyMoist},
      // Demand 2.07 empties slot 9 (energy 2.07) exactly as it runs out.
      {"demand used up by the changing slot",
       Holding({{9, 1.0f}, {17, 1.0f}, {25, 1.0f}}),
       smr::McsState::CompletelyMoist,
       0.0f,
       4.14f,
       {{3, 1, 15}},
       smr::McsState::CompletelyMoist},
      {"no net: profile untouched",
       Holding({{9, 1.0f}}),
       smr::McsState::PartlyDry,
       0.0f,
       0.0f,
       {{2, 1, 15}},
       smr::McsState::PartlyDry},
  };
  for (const Case& c : kCases) {
    MoistureProfile profile = c.profile;
    smr::McsState currentState = c.currentState;
    MonthlyValues p{};
    MonthlyValues pet{};
    // Only month 5, element 4, is filled. Reading another month would give a net of zero and no
    // change of state, which the first two cases would show.
    p[4] = c.p;
    pet[4] = c.pet;
    MoistureCalendar calendar;
    ResetCalendarYear(calendar);
    SlotMasks masks;
    RecordedHalfMonth(profile, p, pet, 5, currentState, calendar, masks);
    EXPECT_EQ(calendar.lastDay, 15) << c.label;
    ExpectSpans(calendar, c.spans, c.label);
    EXPECT_EQ(currentState, c.stateAfter) << c.label;
  }
}

TEST(RecordedHalfMonth, ProfileStateMayRunAheadOfCurrentState) {
  MoistureProfile profile = Holding({{9, 1.0f}, {17, 1.0f}, {25, 1.0f}});
  MonthlyValues p{};
  MonthlyValues pet{};
  pet[0] = 4.14f;
  smr::McsState currentState = smr::McsState::CompletelyMoist;
  MoistureCalendar calendar;
  ResetCalendarYear(calendar);
  SlotMasks masks;
  // The demand is 4.14 / 2 = 2.07 mm, just what emptying slot 9 costs, so the slot that changes
  // the state also ends the half-month. The checks below pin the resulting gap: the profile is
  // already partly dry while `currentState` still says moist.
  RecordedHalfMonth(profile, p, pet, 1, currentState, calendar, masks);
  EXPECT_EQ(profile.slot[8], 0.0f);
  EXPECT_EQ(EvaluateMcsState(profile), smr::McsState::PartlyDry);
  EXPECT_EQ(currentState, smr::McsState::CompletelyMoist);
}

TEST(RecordedHalfMonth, FullProfileTakesNoMoreWater) {
  MoistureProfile profile = Profile(200.0f);
  // Each slot is at its capacity for 200 mm, so the net of (100 / 2 - 20) / 2 = 15 mm finds no
  // room.
  profile.slot.fill(3.125f);
  const MoistureProfile before = profile;
  MonthlyValues p{};
  p[0] = 100.0f;
  MonthlyValues pet{};
  pet[0] = 20.0f;
  smr::McsState currentState = smr::McsState::CompletelyMoist;
  MoistureCalendar calendar;
  ResetCalendarYear(calendar);
  SlotMasks masks;
  RecordedHalfMonth(profile, p, pet, 1, currentState, calendar, masks);
  // Exact equality with the copy taken before the call: the surplus must neither overfill a slot
  // nor move water between slots.
  EXPECT_EQ(profile.slot, before.slot);
  ExpectSpans(calendar, {{3, 1, 15}}, "full profile");
}

}  // namespace
}  // namespace smr::moisture
