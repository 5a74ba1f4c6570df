#include "batch/report.h"

#include <sstream>

#include "classify/conditions.h"
#include "input/text.h"
#include "records/unit.h"
#include "reports/explanations_report.h"
#include "reports/scratch_layout.h"
#include "reports/scratch_records.h"
#include "reports/station_report.h"

namespace batch {

std::string PrinterBytesToText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  const std::string_view newPage = "\r\n\f\b \r";
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes.substr(i, newPage.size()) == newPage) {
      text += "\n\f";
      i += newPage.size();
    } else if (bytes.substr(i, 2) == "\r\n") {
      text += '\n';
      i += 2;
    } else if (bytes[i] == '\r') {
      text += '\n';
      ++i;
    } else {
      text += bytes[i++];
    }
  }
  // Line ends come before their line on a printer; in text they follow it.
  if (!text.empty() && text.front() == '\n') text.erase(0, 1);
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

namespace {

constexpr std::int32_t kSummaryUnit = 7;
constexpr std::int32_t kCalendarUnit = 9;

// The first year whose record in `file` cannot be read back, from 0; the
// year count when every record reads.
template <class Record, class Read>
std::size_t FirstUnreadable(smr::records::MemoryFile& file, std::size_t years, Read read) {
  file.Rewind();
  Record record;
  for (std::size_t i = 0; i < years; ++i) {
    const smr::records::ReadResult result = read(file, record);
    if (result.outcome != smr::ReadOutcome::Record || !result.status.ok()) return i;
  }
  return years;
}

}  // namespace

std::string ExplanationPages() {
  std::ostringstream bytes;
  smr::records::StreamSink printerSink(bytes);
  smr::records::Device printer(6, "report", printerSink);
  // Fixed pages to memory: neither step can fail.
  smr::records::Status status = reports::PrintConditionExplanations(printer);
  if (status.ok()) status = printer.Close();
  return status.ok() ? PrinterBytesToText(bytes.view()) : std::string();
}

bool AppendStationReport(const smr::StationResult& station,
                         std::span<const smr::input::RecordFacts> facts,
                         const ReportSettings& settings, std::string& out, std::string& error) {
  if (station.years.empty()) return true;
  // The reports read the year's records back, exactly as in the classic run.
  smr::records::MemoryFile summaryFile(7, "STORE.SCR");
  smr::records::MemoryFile calendarFile(9, "DIRAM.SCR");
  smr::classify::ConditionHistory history;
  // The classic layouts' 16 columns of the name, by characters: a UTF-8
  // name longer than 16 bytes is printed as a stand-in of 16 bytes, put
  // back in the printed text, as the records and their fields count bytes.
  const std::string shown = smr::input::FitCharacters(station.years.front().record.name, 16);
  const std::string standIn = shown.size() == 16 ? shown : std::string(16, '\x1E');
  std::int32_t yearIndex = 0;
  for (std::size_t i = 0; i < station.years.size(); ++i) {
    const smr::YearResult& year = station.years[i];
    reports::ClassicStation classic;
    if (i < facts.size()) {
      classic = {facts[i].classicCode, facts[i].classicLongitudeDegrees,
                 facts[i].classicLongitudeMinutes};
    }
    // The position is never printed, and its three columns cannot hold the
    // thousandth year: counted modulo 999 from 1, a station of any length
    // prints.
    yearIndex = yearIndex % 999 + 1;
    reports::YearSummary summary = reports::MakeYearSummary(year, classic, yearIndex);
    summary.stationName = standIn;
    smr::records::Status status = reports::WriteYearSummary(summaryFile, summary);
    if (status.ok())
      status = reports::WriteCalendarRecord(calendarFile, reports::MakeCalendarRecord(year));
    if (!status.ok()) {
      error = status.Describe();
      return false;
    }
    history.rows.push_back({year.record.year, year.conditions});
  }
  summaryFile.Rewind();
  calendarFile.Rewind();

  std::ostringstream bytes;
  smr::records::StreamSink printerSink(bytes);
  smr::records::Device printer(6, "report", printerSink);
  const std::string& name = standIn;
  const auto years = static_cast<std::int32_t>(station.years.size());
  const reports::StationReportInput input{years,
                                          history,
                                          settings.date,
                                          settings.fc,
                                          settings.fcd,
                                          name,
                                          reports::YearStyle::FourDigits};
  smr::records::Status status = reports::PrintStationReports(
      summaryFile, settings.withCalendars ? &calendarFile : nullptr, printer, nullptr, input);
  if (status.ok()) status = printer.Close();
  if (!status.ok()) {
    const std::string who =
        "station " + smr::input::EscapeControls(shown.substr(0, shown.find_last_not_of(' ') + 1));
    // The records are smr-batch's own, in memory: say which year's values
    // they could not carry rather than name a scratch file.
    const bool summaries =
        status.failure == smr::records::Failure::Read && status.unit == kSummaryUnit;
    const bool calendars =
        status.failure == smr::records::Failure::Read && status.unit == kCalendarUnit;
    std::size_t bad = station.years.size();
    if (summaries) {
      bad = FirstUnreadable<reports::YearSummary>(summaryFile, station.years.size(),
                                                  reports::ReadYearSummary);
    } else if (calendars) {
      bad = FirstUnreadable<reports::CalendarRecord>(calendarFile, station.years.size(),
                                                     reports::ReadCalendarRecord);
    }
    if (bad < station.years.size()) {
      error = who + ", year " + std::to_string(station.years[bad].record.year) +
              ": a value too wide for its field in the classic report's records";
    } else {
      error = who + ": " + status.Describe();
    }
    return false;
  }
  std::string printed = PrinterBytesToText(bytes.view());
  if (standIn != shown) {
    for (std::size_t at = printed.find(standIn); at != std::string::npos;
         at = printed.find(standIn, at + shown.size())) {
      printed.replace(at, standIn.size(), shown);
    }
  }
  out += printed;
  return true;
}

}  // namespace batch
