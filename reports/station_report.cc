/*
 * Chains the two station reports through regimeName, which the summary fills in and the calendars
 * print, so the summary has to run first.
 */
#include "reports/station_report.h"

#include <string>

#include "reports/calendars_report.h"

namespace reports {

records::Status PrintStationReports(records::InputUnit& summaryFile,
                                    records::InputUnit* calendarFile, records::OutputUnit& printer,
                                    records::OutputUnit* marks, const StationReportInput& input) {
  // The calendars close with the classification that the summary decided.
  std::string regimeName(8, ' ');
  records::Status status = PrintStationSummary(summaryFile, printer, marks, input, regimeName);
  // Without a calendar file the summary's status is the result; after a failed summary the
  // calendar file is not touched.
  if (!status.ok() || calendarFile == nullptr) return status;
  return PrintMoistureCalendars(*calendarFile, printer, input.stationName, input.runDate,
                                input.yearCount, regimeName, input.yearStyle);
}

}  // namespace reports
