#include "run/scratch_records.h"

#include <vector>

#include "records/edit_list.h"
#include "records/fields.h"

namespace run {

records::Status WriteYearSummary(records::OutputUnit& file, const reports::YearSummary& s) {
  static const records::EditList kLayout(reports::kYearSummaryLayout);
  const std::array<records::OutItem, 36> items = {s.yearIndex,
                                                  s.stationName,
                                                  s.meanAnnualSoilTemperature,
                                                  s.summerSoilTemperature,
                                                  s.isoPrefix,
                                                  s.temperatureRegimeName,
                                                  s.daysDry,
                                                  s.daysPartlyDry,
                                                  s.daysMoist,
                                                  s.warmDaysDry,
                                                  s.warmDaysPartlyDry,
                                                  s.warmDaysMoist,
                                                  s.longestMoistRunYear,
                                                  s.longestMoistRunAbove8,
                                                  s.longestDryRunAfterSummerSolstice,
                                                  s.longestMoistRunAfterWinterSolstice,
                                                  s.moistureRegimeName,
                                                  s.summerHalfNotDryRun,
                                                  s.winterHalfNotDryRun,
                                                  s.summerHalfMoistRun,
                                                  s.winterHalfMoistRun,
                                                  s.summerHalfStateDays[0],
                                                  s.summerHalfStateDays[1],
                                                  s.summerHalfStateDays[2],
                                                  s.winterHalfStateDays[0],
                                                  s.winterHalfStateDays[1],
                                                  s.winterHalfStateDays[2],
                                                  s.stationCode,
                                                  s.winterSoilTemperature,
                                                  s.latitudeDegrees,
                                                  s.latitudeMinutes,
                                                  s.longitudeDegrees,
                                                  s.longitudeMinutes,
                                                  s.daysAbove5,
                                                  s.daysAbove8,
                                                  s.recordValid};
  return file.Write(kLayout, items);
}

records::Status WriteCalendarRecord(records::OutputUnit& file, const reports::CalendarRecord& r) {
  static const records::EditList kLayout(reports::kCalendarLayout);
  std::vector<records::OutItem> items;
  items.reserve(362);
  items.emplace_back(r.year);
  for (const std::int16_t code : r.code) items.emplace_back(code);
  items.emplace_back(r.moistureRegimeName);
  return file.Write(kLayout, items);
}

}  // namespace run
