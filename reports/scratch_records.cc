/*
 * Writes each scratch record through its own layout and returns the write's status to the caller.
 */
#include "reports/scratch_records.h"

#include "records/edit_list.h"
#include "records/fields.h"

namespace reports {

smr::records::Status WriteYearSummary(smr::records::OutputUnit& file, const YearSummary& s) {
  // Built on the first call and shared by all later ones.
  static const smr::records::EditList kLayout(kYearSummaryLayout);
  return file.Write(kLayout, YearSummaryItems(s));
}

smr::records::Status WriteCalendarRecord(smr::records::OutputUnit& file, const CalendarRecord& r) {
  static const smr::records::EditList kLayout(kCalendarLayout);
  return file.Write(kLayout, CalendarRecordItems(r));
}

}  // namespace reports
