// The reports of one station at its end, as both programs print them: the
// summary table (with the condition frequency table and the station regime
// for two or more years) read back from the year summary records, then, when
// asked for, the moisture calendars read back from the calendar records.
#pragma once

#include "records/unit.h"
#include "reports/summary_table.h"

namespace reports {

// Reads from the current positions of both files (the caller rewinds them
// before and after). `calendarFile` null: no calendars. `marks` null: no
// console marks. The first failed read or write ends the reports with its
// status.
[[nodiscard]] smr::records::Status PrintStationReports(smr::records::InputUnit& summaryFile,
                                                       smr::records::InputUnit* calendarFile,
                                                       smr::records::OutputUnit& printer,
                                                       smr::records::OutputUnit* marks,
                                                       const StationReportInput& input);

}  // namespace reports
