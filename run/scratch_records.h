// Writers of the two scratch records (layouts in reports/scratch_layout.h):
// one year summary record per station-year, and one calendar record when the
// moisture calendars were asked for.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "records/unit.h"
#include "reports/scratch_layout.h"

namespace run {

[[nodiscard]] records::Status WriteYearSummary(records::OutputUnit& file,
                                               const reports::YearSummary& summary);
[[nodiscard]] records::Status WriteCalendarRecord(records::OutputUnit& file,
                                                  const reports::CalendarRecord& record);

}  // namespace run
