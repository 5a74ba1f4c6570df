/*
 * Runs the station summary on fixture records and histories and compares the printed bytes,
 * console marks and regime name, then tests the helper calculations on small tables. PrintFixture
 * wires a MemoryFile and two string sinks to PrintStationSummary and hands back what they caught.
 * The failure tests set up their own files and sinks, since they need damaged records or a sink
 * that stops. The expected figures include cases on both sides of a rounding or width limit.
 */
#include "reports/summary_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "classify/station_regime.h"
#include "records/fields.h"
#include "reports/report_test_util.h"

namespace reports {
namespace {

using testing::Load;
using testing::PrintedLines;
using testing::ReadTestdata;
using testing::StringSink;
using testing::TestdataLines;

// The history of a fixture: per line the year label and 14 marks T or F.
smr::classify::ConditionHistory LoadHistory(const std::string& name) {
  smr::classify::ConditionHistory history;
  for (const std::string& line : TestdataLines(name)) {
    smr::classify::DiagnosticConditions row;
    // The label is the text before the first blank; the marks start right after it.
    row.year = static_cast<std::int16_t>(std::stoi(line.substr(0, line.find(' '))));
    const std::string marks = line.substr(line.find(' ') + 1);
    // at() throws on a line with too few marks, so a short fixture line cannot pass as F.
    for (std::size_t c = 0; c < smr::classify::kConditionCount; ++c)
      row.condition[c] = marks.at(c) == 'T';
    history.rows.push_back(row);
  }
  return history;
}

// Copies of all that one run leaves behind, as the sinks themselves end with PrintFixture.
struct Printed {
  smr::records::Status status;
  std::string printer;
  std::string console;
  std::string regimeName;
};

// yearCount is given apart from the fixture, so a run can ask for fewer years than the files hold,
// down to none.
Printed PrintFixture(const std::string& fixture, std::int32_t yearCount) {
  smr::records::MemoryFile summaryFile(7, "STORE.SCR");
  Load(summaryFile, TestdataLines(fixture + ".scr"));
  // Must outlive `input`, which keeps only a reference to it.
  const smr::classify::ConditionHistory history = LoadHistory(fixture + ".history");
  StringSink printerSink;
  StringSink consoleSink;
  smr::records::Device printer(6, "LPT1", printerSink);
  smr::records::Device console(0, "console", consoleSink);
  Printed result;
  // Eight blanks, so that a run that leaves the name alone can be recognised.
  result.regimeName = std::string(8, ' ');
  const StationReportInput input{yearCount, history, "12/22/24", 2.5f, 0.66f, "WESTHOLM STATION"};
  result.status = PrintStationSummary(summaryFile, printer, &console, input, result.regimeName);
  result.printer = printerSink.bytes();
  result.console = consoleSink.bytes();
  return result;
}

TEST(YearColumns, FillTheFourColumnsOfNineteenAndTwoDigits) {
  struct Case {
    std::int32_t year;
    const char* classic;
    const char* fourDigits;
  };
  // Both sides of each upper limit are covered: 99 and 100 for two columns, 9999 and 10000 for
  // four. -5 just fills the two classic columns, and -32768 is the lowest value of the 16-bit year
  // that LoadHistory stores.
  const Case kCases[] = {
      {71, "1971", "1971"},   {5, "19 5", "19 5"},      {0, "19 0", "19 0"},
      {99, "1999", "1999"},   {100, "19**", " 100"},    {1971, "19**", "1971"},
      {2005, "19**", "2005"}, {9999, "19**", "9999"},   {10000, "19**", "****"},
      {-5, "19-5", "****"},   {-32768, "19**", "****"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(YearColumns(c.year, YearStyle::Classic), c.classic) << c.year;
    EXPECT_EQ(YearColumns(c.year, YearStyle::FourDigits), c.fourDigits) << c.year;
  }
}

TEST(PrintStationSummary, MatchesTheLayoutTables) {
  struct Case {
    const char* fixture;
    std::int32_t years;
    const char* console;  // one mark per record read, the line left open
  };
  const Case kCases[] = {
      {"summary_one_year", 1, "\r\n C>"},
      {"summary_two_years", 2, "\r\n C>  C>"},
  };
  for (const Case& c : kCases) {
    const Printed printed = PrintFixture(c.fixture, c.years);
    ASSERT_TRUE(printed.status.ok()) << c.fixture << ": " << printed.status.Describe();
    // Compared byte for byte, so line ends and page breaks count as well.
    EXPECT_EQ(printed.printer, ReadTestdata(std::string(c.fixture) + ".lpt")) << c.fixture;
    EXPECT_EQ(printed.console, c.console) << c.fixture;
    // The regime file ends with a line end that the name does not have.
    EXPECT_EQ(printed.regimeName + "\n", ReadTestdata(std::string(c.fixture) + ".regime"))
        << c.fixture;
  }
}

TEST(PrintStationSummary, TablesAre120And78ColumnsWide) {
  const Printed printed = PrintFixture("summary_two_years", 2);
  ASSERT_TRUE(printed.status.ok());
  const std::vector<std::string> lines = PrintedLines(printed.printer);
  // Page 1: "<page>", H1 to H9, then the table; page 2: "<page>", T1, T2, then the table.
  std::size_t page = 0;
  std::size_t lineOfPage = 0;
  // Counts the lines compared, since the loop alone would also pass if none reached a width check.
  std::size_t checked = 0;
  for (const std::string& line : lines) {
    if (line == "<page>") {
      ++page;
      lineOfPage = 0;
      continue;
    }
    ++lineOfPage;
    // Skips the nine lines above the table, which are not held to its width.
    if (page == 1 && lineOfPage > 9) {
      EXPECT_EQ(line.size(), 120u) << "summary line " << lineOfPage << ": " << line;
      ++checked;
    } else if (page == 2 && lineOfPage > 2) {
      EXPECT_EQ(line.size(), 78u) << "condition line " << lineOfPage << ": " << line;
      ++checked;
    }
  }
  EXPECT_EQ(page, 2u);
  // 6 column heading lines, 2 years, 4 statistics lines, 2 footer lines;
  // 6 heading lines, 2 years, 5 closing lines.
  EXPECT_EQ(checked, 14u + 13u);
}

// The fixture has two records, so the empty output comes from the count alone.
TEST(PrintStationSummary, NoYearsPrintNothing) {
  const Printed printed = PrintFixture("summary_two_years", 0);
  EXPECT_TRUE(printed.status.ok());
  EXPECT_EQ(printed.printer, "");
  EXPECT_EQ(printed.console, "");
  EXPECT_EQ(printed.regimeName, "        ");
}

// Both cases fail at the second of two years. A missing record must give End and an unreadable one
// Read, each with the unit and name of the summary file.
TEST(PrintStationSummary, MissingOrBadRecordIsFatal) {
  struct Case {
    const char* label;
    std::vector<std::string> lines;
    smr::records::Failure failure;
    std::size_t marks;  // records read before the failure
  };
  const std::vector<std::string> good = TestdataLines("summary_two_years.scr");
  std::string bad = good[1];
  bad[42] = 'X';  // inside the daysDry field
  const Case kCases[] = {
      {"one record short", {good[0]}, smr::records::Failure::End, 1},
      {"letter in a count", {good[0], bad}, smr::records::Failure::Read, 1},
  };
  for (const Case& c : kCases) {
    smr::records::MemoryFile summaryFile(7, "STORE.SCR");
    Load(summaryFile, c.lines);
    const smr::classify::ConditionHistory history = LoadHistory("summary_two_years.history");
    StringSink printerSink;
    StringSink consoleSink;
    smr::records::Device printer(6, "LPT1", printerSink);
    smr::records::Device console(0, "console", consoleSink);
    std::string regimeName(8, ' ');
    const StationReportInput input{2, history, "12/22/24", 2.5f, 0.66f, "WESTHOLM STATION"};
    const smr::records::Status status =
        PrintStationSummary(summaryFile, printer, &console, input, regimeName);
    EXPECT_EQ(status.failure, c.failure) << c.label;
    EXPECT_EQ(status.unit, 7) << c.label;
    EXPECT_EQ(status.fileName, "STORE.SCR") << c.label;
    // The table stops at the failed read: no statistics, no footer.
    EXPECT_EQ(printerSink.bytes().find("MEAN     *"), std::string::npos) << c.label;
    EXPECT_EQ(printerSink.bytes().find("DATE"), std::string::npos) << c.label;
    // The first mark is a line end and " C>", 5 bytes, and each later one adds 4: for one mark 2 +
    // 4 * 1 - 1 = 5.
    EXPECT_EQ(consoleSink.bytes().size(), 2 + 4 * c.marks - 1) << c.label;
  }
}

// The mark is written before the year row, so one mark is on the console although the row fails; a
// second would mean that reading went on.
TEST(PrintStationSummary, FailedWriteEndsTheReport) {
  smr::records::MemoryFile summaryFile(7, "STORE.SCR");
  Load(summaryFile, TestdataLines("summary_two_years.scr"));
  const smr::classify::ConditionHistory history = LoadHistory("summary_two_years.history");
  StringSink printerSink(2);  // the heading, then nothing
  StringSink consoleSink;
  smr::records::Device printer(6, "LPT1", printerSink);
  smr::records::Device console(0, "console", consoleSink);
  std::string regimeName(8, ' ');
  const StationReportInput input{2, history, "12/22/24", 2.5f, 0.66f, "WESTHOLM STATION"};
  const smr::records::Status status =
      PrintStationSummary(summaryFile, printer, &console, input, regimeName);
  EXPECT_EQ(status.failure, smr::records::Failure::Write);
  EXPECT_EQ(status.fileName, "LPT1");
  EXPECT_EQ(consoleSink.bytes(), "\r\n C>");  // stopped at the first year row
}

TEST(ComputeCountStatistics, TruncatedFigures) {
  struct Case {
    std::vector<std::int32_t> counts;
    CountStatistics expected;  // mean, standard deviation, coefficient of variation
  };
  // The variation comes from the untruncated mean and deviation: 1, 2, 3 and 4 give 1.29 / 2.5 =
  // 51.6 percent, where the printed 1 and 2 would give 50.
  const Case kCases[] = {
      {{10, 11}, {10, 0, 6}},  // mean 10.5, deviation 0.71, variation 6.73
      {{0, 1}, {0, 0, 0}},     // a printed mean of 0 hides the deviation of 0.71
      {{0, 0}, {0, 0, 0}},        {{7, 7, 7}, {7, 0, 0}}, {{360, 360, 360, 360, 360}, {360, 0, 0}},
      {{40, 100}, {70, 42, 60}},   // deviation 42.43, variation 60.6
      {{0, 45}, {22, 31, 141}},    // mean 22.5, deviation 31.8, variation 141.4
      {{1, 2, 3, 4}, {2, 1, 51}},  // mean 2.5, deviation 1.29, variation 51.6
  };
  for (const Case& c : kCases) {
    const CountStatistics stats = ComputeCountStatistics(c.counts);
    std::string label;
    for (const std::int32_t count : c.counts) label += std::to_string(count) + " ";
    EXPECT_EQ(stats.mean, c.expected.mean) << label;
    EXPECT_EQ(stats.standardDeviation, c.expected.standardDeviation) << label;
    EXPECT_EQ(stats.coefficientOfVariation, c.expected.coefficientOfVariation) << label;
  }
}

TEST(ComputeTemperatureStatistics, PrintedWithOneDecimal) {
  struct Case {
    std::vector<float> temperatures;
    const char* mean;  // as printed with F5.1
    const char* deviation;
  };
  const Case kCases[] = {
      {{15.3f, 16.1f}, " 15.7", "   .6"},  // deviation 0.566
      {{-2.5f, 2.5f}, "   .0", "  3.5"},   // deviation 3.536
      {{8.2f, 8.2f}, "  8.2", "   .0"},
      // Identical years whose single-precision sums leave a variance just below
      // zero: it is set to zero, not taken the root of.
      {{15.3f, 15.3f, 15.3f}, " 15.3", "   .0"},
      {{0.1f, 0.1f, 0.1f}, "   .1", "   .0"},
  };
  for (const Case& c : kCases) {
    const TemperatureStatistics stats = ComputeTemperatureStatistics(c.temperatures);
    std::string label;
    for (const float t : c.temperatures) label += std::to_string(t) + " ";
    // Compared as text, so the test fixes the printed figure and not the last bits of a float;
    // F5.1 drops the zero before the point.
    EXPECT_EQ(smr::records::FormatFixed(stats.mean, 5, 1), c.mean) << label;
    EXPECT_EQ(smr::records::FormatFixed(stats.standardDeviation, 5, 1), c.deviation) << label;
    // Also fails for NaN, for which >= is false, so a root taken of a negative variance would show
    // here.
    EXPECT_GE(stats.standardDeviation, 0.0f) << label;
  }
}

TEST(PrintedFrequency, HalfRoundsDown) {
  struct Case {
    std::int32_t held;
    std::int32_t years;
    std::int32_t expected;
  };
  const Case kCases[] = {
      {1, 8, 12},                                        // 12.5
      {5, 8, 62},                                        // 62.5
      {3, 8, 37},                                        // 37.5
      {3, 9, 33},                                        // 33.3
      {2, 3, 67},                                        // 66.7
      {1, 2, 50},   {7, 7, 100}, {0, 7, 0}, {1, 30, 3},  // 3.33
      {17, 30, 57},                                      // 56.67
  };
  for (const Case& c : kCases) {
    // Each case builds `years` rows with condition 0 true in the first `held`, so the percentage
    // comes from the real counting: 1 of 8 is 12.5 and prints 12.
    smr::classify::ConditionHistory history;
    for (std::int32_t y = 1; y <= c.years; ++y) {
      smr::classify::DiagnosticConditions row;
      row.condition[0] = y <= c.held;
      history.rows.push_back(row);
    }
    smr::classify::ConditionFrequencies frequencies;
    smr::classify::FrequentConditions frequent;
    smr::classify::CountConditionFrequencies(c.years, history, frequencies, frequent);
    EXPECT_EQ(PrintedFrequency(frequencies[0]), c.expected) << c.held << " of " << c.years;
  }
  // Just above and just below one half, without the counting step.
  EXPECT_EQ(PrintedFrequency(12.51f), 13);
  EXPECT_EQ(PrintedFrequency(12.49f), 12);
}

}  // namespace
}  // namespace reports
