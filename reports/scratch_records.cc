#include "reports/scratch_records.h"

#include "records/edit_list.h"
#include "records/fields.h"

namespace reports {

records::Status WriteYearSummary(records::OutputUnit& file, const YearSummary& s) {
  static const records::EditList kLayout(kYearSummaryLayout);
  return file.Write(kLayout, YearSummaryItems(s));
}

records::Status WriteCalendarRecord(records::OutputUnit& file, const CalendarRecord& r) {
  static const records::EditList kLayout(kCalendarLayout);
  return file.Write(kLayout, CalendarRecordItems(r));
}

}  // namespace reports
