// Writers of the two scratch records, whose layouts scratch_layout.h gives:
// one year summary record per station-year, and one calendar record when the
// moisture calendars were asked for.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "records/unit.h"
#include "reports/scratch_layout.h"

namespace reports {

[[nodiscard]] smr::records::Status WriteYearSummary(smr::records::OutputUnit& file,
                                                    const YearSummary& summary);
[[nodiscard]] smr::records::Status WriteCalendarRecord(smr::records::OutputUnit& file,
                                                       const CalendarRecord& record);

}  // namespace reports
