// The moisture calendars: the daily state of the moisture control section of
// every year of a station, one digit per day (1 completely dry, 2 partly dry,
// 3 completely moist), two years side by side and six years to a page, the
// last page closing with the station's classification.
#pragma once

#include <cstdint>
#include <string>

#include "records/unit.h"
#include "reports/summary_table.h"

namespace reports {

// Reads yearCount calendar records from the current position of
// `calendarFile` (no rewind before or after) and prints them on `printer`,
// pages numbered from 1. regimeName is the classification printed at the end:
// the station regime, or the single year's regime name for one year. A read
// that fails ends the report with the file's fatal status, a failed write
// with its status. A yearCount of 0 prints nothing. Texts are cut or
// blank-padded on the right to their field lengths (the station name to 16,
// of which the page header shows the first 12); the years in `yearStyle`.
[[nodiscard]] smr::records::Status PrintMoistureCalendars(
    smr::records::InputUnit& calendarFile, smr::records::OutputUnit& printer,
    const std::string& stationName, const std::string& runDate, std::int32_t yearCount,
    const std::string& regimeName, YearStyle yearStyle = YearStyle::Classic);

}  // namespace reports
