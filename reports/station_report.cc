/*
 * Prints the summary of a station and, if that succeeds and a calendar file is given, its moisture
 * calendars. The regime name passes from the first report to the second, so the order of the two
 * calls is fixed.
 */
#include "reports/station_report.h"

#include <string>

#include "reports/calendars_report.h"

namespace reports {

smr::records::Status PrintStationReports(smr::records::InputUnit& summaryFile,
                                         smr::records::InputUnit* calendarFile,
                                         smr::records::OutputUnit& printer,
                                         smr::records::OutputUnit* marks,
                                         const StationReportInput& input) {
  // The calendars close with the classification that the summary decided.
  std::string regimeName(8, ' ');
  smr::records::Status status = PrintStationSummary(summaryFile, printer, marks, input, regimeName);
  if (!status.ok() || calendarFile == nullptr) return status;
  return PrintMoistureCalendars(*calendarFile, printer, input.stationName, input.runDate,
                                input.yearCount, regimeName, input.yearStyle);
}

}  // namespace reports
