/*
 * Turns a station-year's day counts, runs and temperatures into yes/no conditions and keeps them
 * in rows counted from 1, evaluating each year as it is recorded.
 */
#include "classify/conditions.h"

namespace smr::classify {

DiagnosticConditions ConditionHistory::Row(std::int32_t row) const {
  if (row < 1 || static_cast<std::size_t>(row) > rows.size()) return {};
  return rows[static_cast<std::size_t>(row) - 1];
}

DiagnosticConditions EvaluateDiagnosticConditions(std::int16_t year, const ConditionInputs& in) {
  const std::int32_t warmDaysNotMoist = in.warmDaysDry + in.warmDaysPartlyDry;
  DiagnosticConditions row;
  row.year = year;
  std::array<bool, kConditionCount>& c = row.condition;
  // Truncation does not move the limit: for 181 days the half is 90, and 91 is the first whole
  // count above 90 or 90.5.
  c[0] = in.warmDaysDry > in.daysAbove5 / 2;
  c[1] = in.longestMoistRunAbove8 >= 90;
  c[2] = in.longestDryRunAfterSummerSolstice >= 45;
  c[3] = in.longestMoistRunAfterWinterSolstice >= 45;
  c[4] = 360 - in.daysMoist >= 90;
  c[5] = 360 - in.daysDry > 180;
  c[6] = in.allMonthsWet;
  c[7] = warmDaysNotMoist >= 90;
  // Multiplying comes first, since 6 / 10 alone would be 0 in integers.
  c[8] = warmDaysNotMoist > 6 * in.daysAbove5 / 10;
  c[9] = in.warmDaysDry > 3 * in.daysAbove5 / 4;
  c[10] = in.meanAnnualSoilTemperature < 22.0f;
  c[11] = in.summerWinterDifference >= 6.0f;
  c[12] = in.daysAbove5 > 0 && in.daysAbove8 > 0;
  c[13] = !in.pergelic && !in.cryic;
  return row;
}

void RecordDiagnosticConditions(ConditionHistory& history, std::int32_t row, std::int16_t year,
                                const ConditionInputs& inputs) {
  if (row < 1) return;
  const auto index = static_cast<std::size_t>(row) - 1;
  // Rows skipped on the way are filled with defaults; existing rows keep their values.
  if (history.rows.size() <= index) history.rows.resize(index + 1);
  history.rows[index] = EvaluateDiagnosticConditions(year, inputs);
}

}  // namespace smr::classify
