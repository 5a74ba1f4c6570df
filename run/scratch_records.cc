/*
 * Writes each scratch record with one call to its unit. The edit list is built once, on the first
 * call, and the items must follow the order of its descriptors.
 */
#include "run/scratch_records.h"

#include "records/edit_list.h"
#include "records/fields.h"

namespace run {

records::Status WriteYearSummary(records::OutputUnit& file, const reports::YearSummary& s) {
  static const records::EditList kLayout(reports::kYearSummaryLayout);
  return file.Write(kLayout, reports::YearSummaryItems(s));
}

records::Status WriteCalendarRecord(records::OutputUnit& file, const reports::CalendarRecord& r) {
  static const records::EditList kLayout(reports::kCalendarLayout);
  return file.Write(kLayout, reports::CalendarRecordItems(r));
}

}  // namespace run
