#include "reports/scratch_layout.h"

#include <vector>

#include "records/edit_list.h"
#include "records/fields.h"

namespace reports {

records::ReadResult ReadYearSummary(records::InputUnit& unit, YearSummary& s) {
  static const records::EditList kLayout(kYearSummaryLayout);
  using records::InItem;
  // clang-format off: grouped as the record's fields
  const std::array<InItem, 36> items = {s.yearIndex,
                                        InItem::Chars(s.stationName, 16),
                                        s.meanAnnualSoilTemperature,
                                        s.summerSoilTemperature,
                                        InItem::Chars(s.isoPrefix, 4),
                                        InItem::Chars(s.temperatureRegimeName, 8),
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
                                        InItem::Chars(s.moistureRegimeName, 8),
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
                                        InItem::Chars(s.stationCode, 4),
                                        s.winterSoilTemperature,
                                        s.latitudeDegrees,
                                        s.latitudeMinutes,
                                        s.longitudeDegrees,
                                        s.longitudeMinutes,
                                        s.daysAbove5,
                                        s.daysAbove8,
                                        s.recordValid};
  // clang-format on
  return unit.Read(kLayout, items);
}

records::ReadResult ReadCalendarRecord(records::InputUnit& unit, CalendarRecord& r) {
  static const records::EditList kLayout(kCalendarLayout);
  std::vector<records::InItem> items;
  items.reserve(r.code.size() + 2);
  items.emplace_back(r.year);
  for (std::int16_t& code : r.code) items.emplace_back(code);
  items.push_back(records::InItem::Chars(r.moistureRegimeName, 8));
  return unit.Read(kLayout, items);
}

}  // namespace reports
