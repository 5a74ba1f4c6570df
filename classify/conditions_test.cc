/*
 * Pins the diagnostic conditions of a year at their bounds and checks how rows of them are kept in
 * a history. A Year with quiet defaults becomes ConditionInputs, is evaluated, and is flattened by
 * Marks into a string, so a case fails both when its own condition is wrong and when another one
 * switches on unasked. The second test goes through RecordDiagnosticConditions instead; its steps
 * share one history and build on one another, so their order matters.
 */
#include "classify/conditions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace smr::classify {
namespace {

// The inputs with defaults of a year that meets no condition but 14 (not
// pergelic, not cryic); each case sets only the inputs it is about.
struct Year {
  // The cases set these fields with designated initializers, which C++ accepts only in declaration
  // order, so moving a field here can stop the table below from compiling.
  std::int32_t warmDaysDry = 0;
  std::int32_t warmDaysPartlyDry = 0;
  std::int32_t daysAbove5 = 0;
  std::int32_t daysAbove8 = 0;
  std::int32_t longestMoistRunAbove8 = 0;
  std::int32_t longestDryRunAfterSummerSolstice = 0;
  std::int32_t longestMoistRunAfterWinterSolstice = 0;
  // Leaves 180 of 360 days, one too few for condition 6; the case with 179 dry days leaves 181 and
  // sets it.
  std::int32_t daysDry = 180;
  // Leaves 89 days that are not moist, one short of the 90 at which condition 5 holds.
  std::int32_t daysMoist = 271;
  bool allMonthsWet = false;
  // Well above 22.0, from which condition 11 no longer holds.
  float meanAnnualSoilTemperature = 25.0f;
  float summerWinterDifference = 2.0f;
  bool pergelic = false;
  bool cryic = false;

  // Copies field by field: a field added above but not here would leave its cases testing the
  // default of ConditionInputs.
  ConditionInputs Inputs() const {
    ConditionInputs in;
    in.warmDaysDry = warmDaysDry;
    in.warmDaysPartlyDry = warmDaysPartlyDry;
    in.daysAbove5 = daysAbove5;
    in.daysAbove8 = daysAbove8;
    in.longestMoistRunAbove8 = longestMoistRunAbove8;
    in.longestDryRunAfterSummerSolstice = longestDryRunAfterSummerSolstice;
    in.longestMoistRunAfterWinterSolstice = longestMoistRunAfterWinterSolstice;
    in.daysDry = daysDry;
    in.daysMoist = daysMoist;
    in.allMonthsWet = allMonthsWet;
    in.meanAnnualSoilTemperature = meanAnnualSoilTemperature;
    in.summerWinterDifference = summerWinterDifference;
    in.pergelic = pergelic;
    in.cryic = cryic;
    return in;
  }
};

// The conditions as a 14-character string, "T" or "." per condition.
std::string Marks(const DiagnosticConditions& row) {
  std::string marks;
  // Character c - 1 stands for condition c, so a row with only condition 14 reads as thirteen dots
  // and a T.
  for (const bool held : row.condition) marks += held ? 'T' : '.';
  return marks;
}

TEST(EvaluateDiagnosticConditions, BoundsAsWritten) {
  struct Case {
    const char* label;
    Year year;
    const char* expected;  // conditions 1 to 14
  };
  // Shares of the warm days must be exceeded, not just reached: 9 partly dry days of 15 are
  // exactly six tenths and leave condition 9 off, 10 set it. Dry days count towards condition 9
  // too, so 11 dry of 15 set both 1 and 9. Condition 8 adds both kinds and holds from 90 on: 40 +
  // 50 sets it, 40 + 49 does not.
  const Case kCases[] = {
      {"never warm: no count is more than zero", {}, ".............T"},
      // 13 needs days above 8 as well
      {"half of 360 dry", {.warmDaysDry = 180, .daysAbove5 = 360}, ".......T.....T"},
      {"181 of 360 dry",
       {.warmDaysDry = 181, .daysAbove5 = 360, .daysAbove8 = 1},
       "T......T....TT"},
      {"15 warm, 7 dry: half is 7", {.warmDaysDry = 7, .daysAbove5 = 15}, ".............T"},
      {"15 warm, 8 dry", {.warmDaysDry = 8, .daysAbove5 = 15}, "T............T"},
      {"15 warm, 9 partly dry: six tenths is 9",
       {.warmDaysPartlyDry = 9, .daysAbove5 = 15},
       ".............T"},
      {"15 warm, 10 partly dry", {.warmDaysPartlyDry = 10, .daysAbove5 = 15}, "........T....T"},
      {"15 warm, 11 dry: three quarters is 11",
       {.warmDaysDry = 11, .daysAbove5 = 15},
       "T.......T....T"},
      {"15 warm, 12 dry", {.warmDaysDry = 12, .daysAbove5 = 15}, "T.......TT...T"},
      {"moist run of 90 above 8", {.longestMoistRunAbove8 = 90}, ".T...........T"},
      {"moist run of 89 above 8", {.longestMoistRunAbove8 = 89}, ".............T"},
      {"dry run of 45 after summer", {.longestDryRunAfterSummerSolstice = 45}, "..T..........T"},
      {"dry run of 44 after summer", {.longestDryRunAfterSummerSolstice = 44}, ".............T"},
      {"moist run of 45 after winter",
       {.longestMoistRunAfterWinterSolstice = 45},
       "...T.........T"},
      {"moist run of 44 after winter",
       {.longestMoistRunAfterWinterSolstice = 44},
       ".............T"},
      {"270 moist days leave 90", {.daysMoist = 270}, "....T........T"},
      {"179 dry days leave 181", {.daysDry = 179}, ".....T.......T"},
      {"all months wet", {.allMonthsWet = true}, "......T......T"},
      {"90 warm days not moist",
       {.warmDaysDry = 40, .warmDaysPartlyDry = 50, .daysAbove5 = 200},
       ".......T.....T"},
      {"89 warm days not moist",
       {.warmDaysDry = 40, .warmDaysPartlyDry = 49, .daysAbove5 = 200},
       ".............T"},
      {"mean soil temperature 22.0", {.meanAnnualSoilTemperature = 22.0f}, ".............T"},
      {"mean soil temperature 21.9", {.meanAnnualSoilTemperature = 21.9f}, "..........T..T"},
      {"summer 6.0 above winter", {.summerWinterDifference = 6.0f}, "...........T.T"},
      {"summer 5.9 above winter", {.summerWinterDifference = 5.9f}, ".............T"},
      {"above 5, never above 8", {.daysAbove5 = 30}, ".............T"},
      {"above 5 and above 8", {.daysAbove5 = 30, .daysAbove8 = 10}, "............TT"},
      {"pergelic", {.pergelic = true}, ".............."},
      {"cryic", {.cryic = true}, ".............."},
  };
  for (const Case& c : kCases) {
    // Marks reads only the conditions, so nothing else in the row is compared here.
    EXPECT_EQ(Marks(EvaluateDiagnosticConditions(0, c.year.Inputs())), c.expected) << c.label;
  }
}

TEST(RecordDiagnosticConditions, WritesTheRowOfTheYearAndGrows) {
  ConditionHistory history;
  ConditionInputs wet = Year{}.Inputs();
  wet.allMonthsWet = true;
  // Writing row 2 of an empty history has to create row 1 as well, hence the size of 2.
  RecordDiagnosticConditions(history, 2, 72, wet);
  ASSERT_EQ(history.rows.size(), 2u);
  EXPECT_EQ(history.Row(2).year, 72);
  EXPECT_EQ(Marks(history.Row(2)), "......T......T");
  // A row never written reads as blank, as does one beyond the history.
  EXPECT_EQ(history.Row(1).year, 0);
  // Even condition 14 is off, which tells a row never written from a quiet year, whose last mark
  // is T.
  EXPECT_EQ(Marks(history.Row(1)), "..............");
  EXPECT_EQ(Marks(history.Row(3)), "..............");

  // A later call replaces the row; a 31st year has a row like any other.
  RecordDiagnosticConditions(history, 2, 73, Year{}.Inputs());
  EXPECT_EQ(history.Row(2).year, 73);
  // The T of condition 7 is gone, so nothing of the earlier wet year is left in the row.
  EXPECT_EQ(Marks(history.Row(2)), ".............T");
  RecordDiagnosticConditions(history, 31, 99, wet);
  EXPECT_EQ(history.rows.size(), 31u);
  EXPECT_EQ(history.Row(31).year, 99);

  history.Clear();
  EXPECT_TRUE(history.rows.empty());
  // Row 2 held year 73 until the clear; now it is beyond the end and reads as blank again.
  EXPECT_EQ(history.Row(2).year, 0);
}

}  // namespace
}  // namespace smr::classify
