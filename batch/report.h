// The classic printed reports of one station (summary table, condition table
// and, on request, the moisture calendars), laid out exactly as the classic
// program prints them but as readable text: line ends and form feeds in
// place of the printer's carriage control.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "io/output_file.h"
#include "smr/input.h"
#include "smr/model.h"

namespace batch {

struct ReportSettings {
  std::string date;  // MM/DD/YY, printed in the footers
  float fc = 2.5f;
  float fcd = 0.66f;
  bool withCalendars = false;
};

// Appends the station's pages to `out`; each station starts on a new page
// (a form feed). `facts` are those of each year (their classic code and
// longitude go in the year records), or none. False, with `error`, when a
// record cannot be carried by its scratch field (the classic program stops
// there too).
[[nodiscard]] bool AppendStationReport(const smr::StationResult& station,
                                       std::span<const smr::input::RecordFacts> facts,
                                       const ReportSettings& settings, std::string& out,
                                       std::string& error);

// The two pages that explain the fourteen conditions, as the classic
// program prints them after the last station, as text.
std::string ExplanationPages();

// Printer bytes as text: a new page becomes a form feed, every other line
// end a plain LF.
std::string PrinterBytesToText(std::string_view bytes);

}  // namespace batch
