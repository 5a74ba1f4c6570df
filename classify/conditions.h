// Diagnostic conditions: the fourteen yes/no soil moisture and soil
// temperature criteria of one station-year, numbered 1 to 14 as the columns of
// the condition frequency table, and the station's history of them, one row
// per year. The station regime is chosen from how often each one held.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace smr::classify {

inline constexpr std::size_t kConditionCount = 14;

struct DiagnosticConditions {
  std::int16_t year = 0;                          // the year label of the climate record
  std::array<bool, kConditionCount> condition{};  // condition c is condition[c - 1]
};

// The years of the current station; row Y (from 1) is the station's Y-th year.
// Grows to the highest row written, so a station may have any number of years.
struct ConditionHistory {
  std::vector<DiagnosticConditions> rows;  // row Y is rows[Y - 1]

  // Row Y; a row never written reads as year 0 with every condition false.
  DiagnosticConditions Row(std::int32_t row) const;
  void Clear() { rows.clear(); }
};

// The station-year's results the conditions are evaluated on. Counts are days
// of the 360-day year; the warm periods are those in which the soil is warmer
// than 5 degrees C (8 degrees C where named).
struct ConditionInputs {
  std::int32_t warmDaysDry = 0;            // MCS completely dry within the warm periods
  std::int32_t warmDaysPartlyDry = 0;      // partly dry within the warm periods
  std::int32_t daysAbove5 = 0;             // the warm periods' lengths summed (0 to 999)
  std::int32_t daysAbove8 = 0;             // length of the period above 8 holding the run below
  std::int32_t longestMoistRunAbove8 = 0;  // moist in some or all parts
  std::int32_t longestDryRunAfterSummerSolstice = 0;    // completely dry, 120 days
  std::int32_t longestMoistRunAfterWinterSolstice = 0;  // completely moist, 120 days
  std::int32_t daysDry = 0;                             // whole year, completely dry
  std::int32_t daysMoist = 0;                           // whole year, completely moist
  bool allMonthsWet = false;               // no month's potential evapotranspiration above its rain
  float meanAnnualSoilTemperature = 0.0f;  // degrees C
  float summerWinterDifference = 0.0f;     // summer minus winter soil temperature, degrees C
  bool pergelic = false;                   // temperature regime flags, not the printed name
  bool cryic = false;
};

// The fourteen conditions of one year. The fractions of daysAbove5 (a half,
// six tenths, three quarters) are integer divisions, truncated.
DiagnosticConditions EvaluateDiagnosticConditions(std::int16_t year, const ConditionInputs& inputs);

// Evaluates the year and stores it as row `row` (from 1), replacing the row.
void RecordDiagnosticConditions(ConditionHistory& history, std::int32_t row, std::int16_t year,
                                const ConditionInputs& inputs);

}  // namespace smr::classify
