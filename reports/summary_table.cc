/*
 * Prints a station's summary from the year records and works out the figures below the table.
 * PrintStationSummary reads one record at a time, prints its row at once and keeps a YearRow of
 * it, because the statistics and the condition table need all years together. The temperatures and
 * day counts come from the records, the year labels and the conditions from the history in the
 * input, so both must list the years in the same order. A failed write ends the work, and its
 * status is handed up to the caller.
 */
#include "reports/summary_table.h"

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "classify/station_regime.h"
#include "records/edit_list.h"
#include "records/fields.h"
#include "reports/classic_texts.h"
#include "reports/scratch_layout.h"

namespace reports {
namespace {

using smr::records::EditList;
using smr::records::OutItem;
using smr::records::Status;

// The number of integer fields in kCountGrid, 3 + 3 + 4, and of the values stored per row; both
// must change with it.
constexpr std::size_t kCountColumns = 10;

// Fixed-length character fields: cut, or padded with blanks on the right.
std::string Fit(std::string_view text, std::size_t length) {
  std::string fitted(text.substr(0, length));
  fitted.resize(length, ' ');
  return fitted;
}

// One year of the working table, as read back from the scratch record.
struct YearRow {
  float annual = 0.0f;  // degrees C, one decimal as stored
  float summer = 0.0f;
  std::array<std::int32_t, kCountColumns> counts{};
  // A copy, since the condition table prints it after the record has been overwritten by later
  // years.
  std::string moistureRegimeName;
};

// The ten day counts in columns 43 to 109, shared by the year and statistics rows.
constexpr std::string_view kCountGrid =
    "I3,2I4,' *',I3,2I4,' *',2X,I4,5X,'*  ',I4,3X,'**',2X,I4,2X,'*',2X,I4,2X,'*'";

// The grid has no comma at either end, so `before` must end with one and `after` begin with one.
// It takes 67 columns: 43 characters before it and 11 after make 121, the first of which is
// carriage control, leaving 120 printed.
std::string WithGrid(std::string_view before, std::string_view after) {
  std::string list(before);
  list.append(kCountGrid).append(after);
  return list;
}

void AppendCounts(std::vector<OutItem>& items,
                  const std::array<std::int32_t, kCountColumns>& counts) {
  for (const std::int32_t count : counts) items.emplace_back(count);
}

Status PrintHeading(smr::records::OutputUnit& printer, const StationReportInput& input) {
  static const EditList kHeading(
      "('1'/16X,'DETERMINATION OF SOIL MOISTURE REGIME ACCORDING TO',"
      "' TOLVANIK DORSKEL SYSTEM OF COMPUTATION'/"
      "41X,'SMR SOIL MOISTURE REGIME SIMULATOR  '/"
      "20X,'(CORRECTION FOR TEMPERATURE IS',F4.1,'; SEASONAL AMPLITUDE MODIFIED BY FACTOR ',"
      "F5.2,')'///51X,'STATION: ',A16//1X,120('*'))");
  static const EditList kColumns(
      "(' *',12X,'*  MEAN SOIL  * TEMPERATURE *  CUMULATIVE ',"
      "'DAYS MCS    *    MAX.CONSECUTIVE DAYS THAT MCS IS    * MOISTURE *'/"
      "' *    YEAR    * TEMPERATURE *   REGIME    *    IN      *   WHEN     *"
      " MOIST IN SOME PARTS **  DRY   *  MOIST *',10X,'*'/"
      "' *',12X,'*ANNUAL*SUMMER*',13X,"
      "'*ONE YEAR IS *SOIL TEMP >5* IN ONE    *WHEN SOIL** AFTER  *  AFTER *  REGIME  *'/"
      "' *',12X,'*',6X,'*',6X,'*',13X,"
      "'*DRY M/D MOI *DRY M/D MOI *  YEAR     *TEMP > 8 ** SUMMER * WINTER *',10X,'*'/"
      "' *',12X,'*',6X,'*',6X,'*',13X,'*',12X,'*',12X,'*',11X,'*',9X,"
      "'** SOLST. * SOLST. *',10X,'*'/1X,120('*'))");
  const std::string stationName = Fit(input.stationName, 16);
  if (Status s = printer.Write(kHeading, {input.fc, input.fcd, stationName}); !s.ok()) return s;
  return printer.Write(kColumns);
}

// The items must follow the format's order: year, two temperatures, prefix and temperature regime,
// ten counts, moisture regime. Prefix and temperature regime are taken from the record itself, as
// YearRow does not keep them.
Status PrintYearRow(smr::records::OutputUnit& printer, const std::string& yearColumns,
                    const YearRow& row, const YearSummary& summary) {
  static const EditList kYearRow(
      WithGrid("(' *   ',A4,5X,'*',F5.1,2X,F5.1,1X,'*',A4,A8,1X,'*',", ",1X,A8,' *')"));
  std::vector<OutItem> items{yearColumns, row.annual, row.summer, summary.isoPrefix,
                             summary.temperatureRegimeName};
  AppendCounts(items, row.counts);
  items.emplace_back(row.moistureRegimeName);
  return printer.Write(kYearRow, items);
}

Status PrintStatistics(smr::records::OutputUnit& printer, const std::vector<YearRow>& rows) {
  static const EditList kStars("(1X,120('*'))");
  static const EditList kMean(
      WithGrid("(' *   MEAN     *',F5.1,2X,F5.1,1X,'*',13X,'*',", ",10X,'*')"));
  static const EditList kDeviation(
      WithGrid("(' * STAND.DEV. *',F5.1,2X,F5.1,1X,'*',13X,'*',", ",10X,'*')"));
  // 13X stands in for the two temperatures, 5 + 2 + 5 + 1 columns, which get no coefficient of
  // variation.
  static const EditList kVariation(WithGrid("(' * COEFF.VAR. *',13X,'*',13X,'*',", ",10X,'*')"));

  std::vector<float> annual;
  std::vector<float> summer;
  for (const YearRow& row : rows) {
    annual.push_back(row.annual);
    summer.push_back(row.summer);
  }
  const TemperatureStatistics annualStats = ComputeTemperatureStatistics(annual);
  const TemperatureStatistics summerStats = ComputeTemperatureStatistics(summer);
  std::array<CountStatistics, kCountColumns> countStats;
  // One entry per year, refilled for each count: the table is stored by year but the statistics go
  // by column.
  std::vector<std::int32_t> column(rows.size());
  for (std::size_t k = 0; k < kCountColumns; ++k) {
    for (std::size_t i = 0; i < rows.size(); ++i) column[i] = rows[i].counts[k];
    countStats[k] = ComputeCountStatistics(column);
  }
  std::array<std::int32_t, kCountColumns> means{};
  std::array<std::int32_t, kCountColumns> deviations{};
  std::array<std::int32_t, kCountColumns> variations{};
  for (std::size_t k = 0; k < kCountColumns; ++k) {
    means[k] = countStats[k].mean;
    deviations[k] = countStats[k].standardDeviation;
    variations[k] = countStats[k].coefficientOfVariation;
  }

  if (Status s = printer.Write(kStars); !s.ok()) return s;
  std::vector<OutItem> items{annualStats.mean, summerStats.mean};
  AppendCounts(items, means);
  if (Status s = printer.Write(kMean, items); !s.ok()) return s;
  items = {annualStats.standardDeviation, summerStats.standardDeviation};
  AppendCounts(items, deviations);
  if (Status s = printer.Write(kDeviation, items); !s.ok()) return s;
  items.clear();
  AppendCounts(items, variations);
  return printer.Write(kVariation, items);
}

Status PrintFooter(smr::records::OutputUnit& printer, const std::string& runDate) {
  static const EditList kFooter(
      "(1X,120('*')/' COMPUTED BY VESTRAL PROGRAM KELVOR3      ',66X,'DATE ',A8)");
  return printer.Write(kFooter, {runDate});
}

// The marks of one line of the condition table: "T" where the flag is set.
void AppendMarks(std::vector<OutItem>& items,
                 const std::array<bool, smr::classify::kConditionCount>& flags) {
  for (const bool flag : flags) items.emplace_back(flag ? "T" : " ");
}

// Takes the conditions from the history and only the moisture regime names from `rows`. The
// station regime is chosen before anything is printed and replaces the last year's name in
// regimeName, so it is set even if a write then fails.
Status PrintConditionTable(smr::records::OutputUnit& printer, const StationReportInput& input,
                           const std::vector<YearRow>& rows, const std::string& lastStationName,
                           const std::string& runDate, std::string& regimeName) {
  static const EditList kHeading(
      "('1',23X,'STATION :',A16//1X,78('*')/"
      "' *',6X,'*',16X,'OCCURENCE OF CONDITION',20X,'* MOISTURE *'/"
      "' * YEAR *',58X,'*          *'/"
      "' *',6X,'*  1   2   3   4   5   6   7   8   9   10  11  12','  13  14  *  REGIME  *'/"
      "' *',6X,'*',58X,'*          *'/1X,78('*'))");
  static const EditList kYearLine("(' * ',A4,' *  ',14(A1,3X),'*',1X,A8,' *')");
  static const EditList kFrequencies("(1X,78('*')/' * FREQ.*',14I4,'  *',10X,'*')");
  static const EditList kFrequent("(' * COND.*  ',14(A1,3X),'*',1X,A8,' *')");
  static const EditList kClosing(
      "(1X,78('*')/' COMPUTED BY VESTRAL PROGRAM KELVOR3',24X,'DATE       ',A8)");

  const auto n = static_cast<std::int32_t>(rows.size());
  smr::classify::ConditionFrequencies frequencies;
  smr::classify::FrequentConditions frequent;
  smr::classify::CountConditionFrequencies(n, input.history, frequencies, frequent);
  regimeName = reports::StationRegimeText(smr::classify::ChooseStationRegime(frequent));

  if (Status s = printer.Write(kHeading, {lastStationName}); !s.ok()) return s;
  for (std::int32_t year = 1; year <= n; ++year) {
    const smr::classify::DiagnosticConditions conditions = input.history.Row(year);
    // Kept in a variable because a temporary would be gone before the write.
    const std::string yearColumns = YearColumns(conditions.year, input.yearStyle);
    std::vector<OutItem> items{yearColumns};  // holds a view of the text
    AppendMarks(items, conditions.condition);
    items.emplace_back(rows[static_cast<std::size_t>(year) - 1].moistureRegimeName);
    if (Status s = printer.Write(kYearLine, items); !s.ok()) return s;
  }
  std::vector<OutItem> items;
  // Rounded for print only: the regime was chosen from `frequent` above.
  for (const float frequency : frequencies) items.emplace_back(PrintedFrequency(frequency));
  if (Status s = printer.Write(kFrequencies, items); !s.ok()) return s;
  items.clear();
  AppendMarks(items, frequent);
  items.emplace_back(regimeName);
  if (Status s = printer.Write(kFrequent, items); !s.ok()) return s;
  return printer.Write(kClosing, {runDate});
}

}  // namespace

std::string YearColumns(std::int32_t year, YearStyle style) {
  switch (style) {
    case YearStyle::Classic:
      break;
    case YearStyle::FourDigits:
      if (year >= 100 && year <= 9999) return smr::records::FormatInteger(year, 4);
      if (year < 0 || year > 9999) return "****";
      break;
  }
  // A year wider than two columns turns into stars: 5 gives "19 5", -5 gives "19-5" and 1971 gives
  // "19**".
  return "19" + smr::records::FormatInteger(year, 2);
}

// Sums and results are rounded to float after each step computed in double; wider sums could move
// a figure across a whole number and change the truncated print. For 10 and 11 the sum is 21, the
// squares 221, the variance (2 * 221 - 441) / 2 = 0.5 and the deviation 0.71, printed as 10, 0 and
// 6.
CountStatistics ComputeCountStatistics(std::span<const std::int32_t> counts) {
  const auto n = static_cast<std::int64_t>(counts.size());
  if (n < 2) return {};
  const auto xn = static_cast<float>(n);
  float sum = 0.0f;
  float squares = 0.0f;
  for (const std::int32_t count : counts) {
    const auto x = static_cast<float>(count);
    sum = static_cast<float>(double{sum} + double{x});
    squares = static_cast<float>(double{squares} + double{x} * double{x});
  }
  const float mean = static_cast<float>(double{sum} / double{xn});
  const auto pairs = static_cast<float>(n * (n - 1));  // an integer product first
  float variance = static_cast<float>((double{xn} * double{squares} - double{sum} * double{sum}) /
                                      double{pairs});
  // Rounding can leave it just below zero, and the root would then be NaN, which has no integer
  // value.
  if (variance < 0.0f) variance = 0.0f;
  const float deviation = static_cast<float>(std::sqrt(double{variance}));

  CountStatistics stats;
  stats.mean = static_cast<std::int32_t>(mean);
  if (stats.mean == 0) return stats;  // a mean below 1 shows no spread either
  stats.standardDeviation = static_cast<std::int32_t>(deviation);
  // Uses the untruncated figures: 0 and 45 give 31.82 / 22.5, so 141, where 31 / 22 would give
  // 140. The return above keeps a mean of 0 out of the division.
  const float variation = static_cast<float>(double{deviation} / double{mean} * 100.0);
  stats.coefficientOfVariation = static_cast<std::int32_t>(variation);
  return stats;
}

// A single temperature still gets its mean, with a deviation of 0; the divisor n * (n - 1) would
// be 0 there. For 15.3 and 16.1 the mean is 15.7, the variance 0.64 / 2 = 0.32 and the deviation
// 0.57.
TemperatureStatistics ComputeTemperatureStatistics(std::span<const float> temperatures) {
  const std::size_t n = temperatures.size();
  if (n == 0) return {};
  const auto xn = static_cast<float>(n);
  float sum = 0.0f;
  float squares = 0.0f;
  for (const float x : temperatures) {
    sum = static_cast<float>(double{sum} + double{x});
    squares = static_cast<float>(double{squares} + double{x} * double{x});
  }
  TemperatureStatistics stats;
  stats.mean = static_cast<float>(double{sum} / double{xn});
  if (n < 2) return stats;
  float variance = static_cast<float>((double{xn} * double{squares} - double{sum} * double{sum}) /
                                      ((double{xn} - 1.0) * double{xn}));
  if (variance < 0.0f) variance = 0.0f;  // identical years can come out just below zero
  stats.standardDeviation = static_cast<float>(std::sqrt(double{variance}));
  return stats;
}

std::int32_t PrintedFrequency(float frequency) {
  const auto whole = static_cast<std::int32_t>(frequency);
  // Strictly above one half: 62.5 leaves 0.5 and stays 62, 66.7 leaves 0.7 and becomes 67.
  return frequency - static_cast<float>(whole) > 0.5f ? whole + 1 : whole;
}

Status PrintStationSummary(smr::records::InputUnit& summaryFile, smr::records::OutputUnit& printer,
                           smr::records::OutputUnit* marks, const StationReportInput& input,
                           std::string& regimeName) {
  static const EditList kMark("(1X,A3\\)");
  const std::int32_t n = input.yearCount;
  // Returns before the first read or write and leaves regimeName as it came; the size of `rows`
  // below therefore cannot come from a negative number.
  if (n <= 0) return Status::Ok();
  const std::string runDate = Fit(input.runDate, 8);

  if (Status s = PrintHeading(printer, input); !s.ok()) return s;
  std::vector<YearRow> rows(static_cast<std::size_t>(n));
  // Reused for every record; after the loop it still holds the last one, whose station name heads
  // the condition table.
  YearSummary summary;
  for (std::int32_t year = 1; year <= n; ++year) {
    const smr::records::ReadResult read = ReadYearSummary(summaryFile, summary);
    if (read.outcome != smr::ReadOutcome::Record || !read.status.ok()) {
      return summaryFile.FatalRead(read);
    }
    YearRow& row = rows[static_cast<std::size_t>(year) - 1];
    row.annual = summary.meanAnnualSoilTemperature;
    row.summer = summary.summerSoilTemperature;
    // In the order of the table's columns: all days dry, partly dry and moist, the same for warm
    // days, then the four longest runs.
    row.counts = {summary.daysDry,
                  summary.daysPartlyDry,
                  summary.daysMoist,
                  summary.warmDaysDry,
                  summary.warmDaysPartlyDry,
                  summary.warmDaysMoist,
                  summary.longestMoistRunYear,
                  summary.longestMoistRunAbove8,
                  summary.longestDryRunAfterSummerSolstice,
                  summary.longestMoistRunAfterWinterSolstice};
    row.moistureRegimeName = summary.moistureRegimeName;
    // Overwritten each year, so a single year leaves its own name; with more years the condition
    // table sets the station regime.
    regimeName = row.moistureRegimeName;
    // Written after the read and before the row, so a failing printer still leaves a mark for the
    // record just read.
    if (marks != nullptr) {
      if (Status s = marks->Write(kMark, {" C>"}); !s.ok()) return s;
    }
    if (Status s = PrintYearRow(printer, YearColumns(input.history.Row(year).year, input.yearStyle),
                                row, summary);
        !s.ok()) {
      return s;
    }
  }
  if (n == 1) return PrintFooter(printer, runDate);

  if (Status s = PrintStatistics(printer, rows); !s.ok()) return s;
  if (Status s = PrintFooter(printer, runDate); !s.ok()) return s;
  return PrintConditionTable(printer, input, rows, summary.stationName, runDate, regimeName);
}

}  // namespace reports
