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

[[nodiscard]] records::Status WriteYearSummary(records::OutputUnit& file,
                                               const YearSummary& summary);
[[nodiscard]] records::Status WriteCalendarRecord(records::OutputUnit& file,
                                                  const CalendarRecord& record);

}  // namespace reports
