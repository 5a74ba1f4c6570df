/*
 * Prints one station's yearly calendars of daily codes, six years to a page, then a closing
 * summary. PrintMoistureCalendars first reads all the records, so a bad or short file returns its
 * status before anything is printed. It then goes page by page: a header, pairs of years side by
 * side, and either a footer or, on the last page, an odd year on its own and the summary. The
 * first printer write that fails ends the report with its status.
 */
#include "reports/calendars_report.h"

#include <array>
#include <string_view>
#include <vector>

#include "records/edit_list.h"
#include "records/fields.h"
#include "reports/scratch_layout.h"

namespace reports {
namespace {

using smr::records::EditList;
using smr::records::OutItem;
using smr::records::Status;

constexpr std::int32_t kYearsPerPage = 6;
constexpr std::int32_t kPairsPerPage = kYearsPerPage / 2;
// Twelve months of 30 days make 360 codes a year, indexed from 0 to 359.
constexpr std::size_t kDaysPerMonth = 30;

// The leading blank fills the four columns of the A4 field and sets the name off from the digits.
constexpr std::array<std::string_view, 12> kMonthNames = {
    " JAN", " FEB", " MAR", " APR", " MAY", " JUN", " JUL", " AUG", " SEP", " OCT", " NOV", " DEC"};

// Cuts or pads to exactly `length` columns: "ABC" with length 8 gets five blanks.
std::string Fit(std::string_view text, std::size_t length) {
  std::string fitted(text.substr(0, length));
  fitted.resize(length, ' ');
  return fitted;
}

// Adds 30 items, one for each I1 of 3(10I1,1X). `month` counts from 0, so month 2 starts at code
// 60.
void AppendMonth(std::vector<OutItem>& items, const CalendarRecord& year, std::size_t month) {
  for (std::size_t day = 0; day < kDaysPerMonth; ++day) {
    items.emplace_back(year.code[month * kDaysPerMonth + day]);
  }
}

Status PrintPageHeader(smr::records::OutputUnit& printer, std::int32_t page,
                       const std::string& stationName) {
  static const EditList kHeader(
      "('1',65X,'PAGE',I2/16X,'MOISTURE CONDITION CALENDARS',' ACCORDING TO'/"
      "18X,'MATHEMATICAL MODEL OF T.DORSKEL(1972)'//27X,'STATION:',A12//"
      "13X,'(1)=COMPL.DRY  ','(2)=PARTLY DRY  (3)=COMPL.MOIST'//"
      "' DAYS',35X,'DAYS'/' --------->11-------->21------>30',7X,"
      "'--------->11-------->21------>30'/34X,'MONTHS')");
  return printer.Write(kHeader, {page, stationName});
}

// Both years share one printer line per month, since the printer cannot go back up the page for
// the second one.
Status PrintPair(smr::records::OutputUnit& printer, const CalendarRecord& left,
                 const CalendarRecord& right, YearStyle style) {
  static const EditList kTitles("(12X,'YEAR ',A4,30X,'YEAR ',A4/12X,'(',A8,')',29X,'(',A8,')')");
  static const EditList kMonth("(1X,3(10I1,1X),A4,2X,3(10I1,1X))");
  static const EditList kGap("(1X)");
  if (Status s =
          printer.Write(kTitles, {YearColumns(left.year, style), YearColumns(right.year, style),
                                  left.moistureRegimeName, right.moistureRegimeName});
      !s.ok()) {
    return s;
  }
  std::vector<OutItem> items;
  for (std::size_t month = 0; month < kMonthNames.size(); ++month) {
    // Each line takes exactly 61 items: 30 codes, the month name, 30 codes.
    items.clear();
    AppendMonth(items, left, month);
    items.emplace_back(kMonthNames[month]);
    AppendMonth(items, right, month);
    if (Status s = printer.Write(kMonth, items); !s.ok()) return s;
  }
  return printer.Write(kGap);
}

Status PrintSingle(smr::records::OutputUnit& printer, const CalendarRecord& year, YearStyle style) {
  static const EditList kTitles("(32X,'YEAR ',A4/32X,'(',A8,')')");
  static const EditList kMonth("(15X,A4,2X,3(10I1,1X))");
  if (Status s = printer.Write(kTitles, {YearColumns(year.year, style), year.moistureRegimeName});
      !s.ok()) {
    return s;
  }
  std::vector<OutItem> items;
  for (std::size_t month = 0; month < kMonthNames.size(); ++month) {
    items.clear();
    items.emplace_back(kMonthNames[month]);
    AppendMonth(items, year, month);
    if (Status s = printer.Write(kMonth, items); !s.ok()) return s;
  }
  // No blank line follows here as it does after a pair, because the closing block comes next and
  // starts with "0" control.
  return Status::Ok();
}

}  // namespace

Status PrintMoistureCalendars(smr::records::InputUnit& calendarFile,
                              smr::records::OutputUnit& printer, const std::string& stationName,
                              const std::string& runDate, std::int32_t yearCount,
                              const std::string& regimeName, YearStyle yearStyle) {
  static const EditList kPageFooter("('0','COMPUTED BY PROGRAM RQ 18,FEB 00',26X,'DATE',A8)");
  static const EditList kClosing(
      "('0'/'0',38X,'THE CLASSIFICATION FOR ',I2,' YEARS'/"
      "39X,'BETWEEN ',A4,' AND ',A4,' IS:',A8//"
      "' COMPUTED BY PROGRAM KELVOR3, FEB 00',26X,'DATE:',A8)");
  const std::int32_t n = yearCount;
  // Nothing is read or printed without years; the code below relies on at least one, as at(1) and
  // at(n) must exist.
  if (n <= 0) return Status::Ok();
  const std::string name = Fit(stationName, 16);
  const std::string date = Fit(runDate, 8);
  const std::string regime = Fit(regimeName, 8);

  std::vector<CalendarRecord> years(static_cast<std::size_t>(n));
  // Reads from where the file stands, without rewinding it.
  for (CalendarRecord& year : years) {
    const smr::records::ReadResult read = ReadCalendarRecord(calendarFile, year);
    // There is no branch for a bad record or an early end, so either one becomes a fatal status.
    if (read.outcome != smr::ReadOutcome::Record || !read.status.ok()) {
      return calendarFile.FatalRead(read);
    }
  }
  // Years are counted from 1 here: at(1) is years[0].
  const auto at = [&years](std::int32_t year) -> const CalendarRecord& {
    return years[static_cast<std::size_t>(year) - 1];
  };

  // Left only by a return. With n = 8, page 1 prints three pairs and the footer, and page 2 prints
  // years 7 and 8 and the closing block.
  for (std::int32_t page = 1;; ++page) {
    if (Status s = PrintPageHeader(printer, page, name); !s.ok()) return s;
    const std::int32_t first = kYearsPerPage * (page - 1);  // years before this page
    const std::int32_t remaining = n - first;
    // A page that can be filled gets three pairs, otherwise as many as remain: n = 5 gives two,
    // leaving year 5 for PrintSingle.
    const std::int32_t pairs = n >= kYearsPerPage * page ? kPairsPerPage : remaining / 2;
    for (std::int32_t k = 1; k <= pairs; ++k) {
      // On page 2 the first pair starts at 6 + 2 - 1 = 7.
      const std::int32_t a = first + 2 * k - 1;
      if (Status s = PrintPair(printer, at(a), at(a + 1), yearStyle); !s.ok()) return s;
    }
    // Strictly greater, so that exactly six years close on page 1 instead of starting an empty
    // second page.
    if (n > kYearsPerPage * page) {
      if (Status s = printer.Write(kPageFooter, {date}); !s.ok()) return s;
      continue;
    }
    if (remaining % 2 == 1) {
      if (Status s = PrintSingle(printer, at(n), yearStyle); !s.ok()) return s;
    }
    return printer.Write(kClosing, {n, YearColumns(at(1).year, yearStyle),
                                    YearColumns(at(n).year, yearStyle), regime, date});
  }
}

}  // namespace reports
