/*
 * Checks the printed report of smr-batch, first by calling PrinterBytesToText directly and then by
 * running the built program in temporary folders. The classic comparisons run the classic program
 * on the same records, turn its LPT1 file into text with PrinterBytesToText and expect the same
 * text from the batch run. A change in that conversion would therefore show in the expected text
 * alone; the first test pins it with literal bytes. The other tests cover four-digit years, values
 * too wide for the scratch records and stations of a thousand years and more.
 */
#include "batch/report.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/smr_process.h"

namespace batch {
namespace {

using testing_support::BuiltProgram;
using testing_support::RunProgram;
using testing_support::RunSmr;
using testing_support::SourceFile;
using testing_support::TempDir;

// The six-byte new-page sequence becomes LF and form feed; that LF is then dropped because it
// opens the text, so the expected string starts with the form feed.
TEST(PrinterBytesToText, CarriageControlBecomesLineEndsAndFormFeeds) {
  // New page with an empty line, a line, one empty line then a line ("0"), the final line end.
  EXPECT_EQ(PrinterBytesToText("\r\n\f\b \r\r\nTITLE\r\n\r\nNEXT\r\n"), "\f\nTITLE\n\nNEXT\n");
  // Empty input stays empty: the closing LF is added only to text that has something in it.
  EXPECT_EQ(PrinterBytesToText(""), "");
}

// The same records and constants through both front ends: the batch report
// must be the classic printer output, carriage control turned into text.
TEST(BatchReport, EqualsTheClassicReportOfTheSameRun) {
  const std::string input = SourceFile("examples/climate.dat");
  TempDir classic;
  classic.Write("in.dat", testing_support::ReadFile(input));
  // The constants 150, 1.5 and 0.8 and the date must match the options of the batch run below,
  // since the date is printed in the footers.
  const auto smr = RunSmr(classic, "12/22/26\nN\n150.,1.5,0.8\nin.dat\nout.dat\nY\nN\n");
  ASSERT_EQ(smr.exitStatus, 0);

  TempDir batch;
  // Both runs share one folder, so the calendars.csv read after the loop is the one of the
  // four-thread run.
  for (const char* threads : {"1", "4"}) {
    const auto run = RunProgram(BuiltProgram("batch/smr-batch"),
                                {"--whc", "150", "--fc", "1.5", "--fcd", "0.8", "--date",
                                 "12/22/26", "--with-calendars", "--quiet", "--threads", threads,
                                 "--report", "report.txt", "--calendars", "calendars.csv", input},
                                batch.path(), "");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(batch.Read("report.txt"), PrinterBytesToText(classic.Read("LPT1"))) << threads;
  }
  // The last station's calendar as the classic scratch file holds it.
  const std::string diram = classic.Read("DIRAM.SCR");
  // Skips the four characters at the front of the record and takes the 360 codes after them.
  const std::string codes = diram.substr(4, 360);
  std::string lastRow = batch.Read("calendars.csv");
  // Without the final line end, rfind meets the one before the last row.
  lastRow.pop_back();
  lastRow = lastRow.substr(lastRow.rfind('\n') + 1);
  std::string digits;
  // 360 one-character codes with 359 commas between them take 719 characters, which leaves out the
  // columns in front.
  for (char c : lastRow.substr(lastRow.size() - 719)) {
    if (c != ',') digits += c;
  }
  EXPECT_EQ(digits, codes);
}

// The explanation pages end the report as they end the classic one.
TEST(BatchReport, WithExplanationsEqualsTheClassicReport) {
  const std::string input = SourceFile("examples/climate.dat");
  TempDir classic;
  classic.Write("in.dat", testing_support::ReadFile(input));
  // The second answer is Y here and no line of constants follows; the batch run likewise gets no
  // --whc, --fc or --fcd.
  const auto smr = RunSmr(classic, "12/22/26\nY\nin.dat\nout.dat\nN\nY\n");
  ASSERT_EQ(smr.exitStatus, 0);
  TempDir batch;
  const auto run = RunProgram(
      BuiltProgram("batch/smr-batch"),
      {"--date", "12/22/26", "--with-explanations", "--quiet", "--report", "report.txt", input},
      batch.path(), "");
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const std::string expected = PrinterBytesToText(classic.Read("LPT1"));
  // Keeps the comparison from passing merely because both reports lack the explanations.
  EXPECT_NE(expected.find("EXPLANATIONS OF FREQUENCY COLUMNS NUMBERS"), std::string::npos);
  EXPECT_EQ(batch.Read("report.txt"), expected);
}

// Four-digit years print as themselves where the classic report has "19"
// and two digits; two-digit years print as before.
TEST(BatchReport, PrintsFourDigitYearsInTheirFourColumns) {
  TempDir dir;
  std::string csv = testing_support::ReadFile(SourceFile("batch/testdata/two_stations.csv"));
  // Replacing ",74," by itself changes nothing but needs the year to be there: replace throws
  // std::out_of_range when find returns npos.
  for (const auto& [from, to] : {std::pair<const char*, const char*>{",71,", ",1971.0,"},
                                 {",73,", ",2005,"},
                                 {",74,", ",74,"}}) {
    csv.replace(csv.find(from), std::string(from).size(), to);
  }
  dir.Write("in.csv", csv);
  const auto run = RunProgram(BuiltProgram("batch/smr-batch"),
                              {"--quiet", "--date", "01/02/03", "--with-calendars", "--report",
                               "report.txt", "--years", "years.csv", "in.csv"},
                              dir.path(), "");
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const std::string report = dir.Read("report.txt");
  // 1971.0 in the input prints as 1971, and the untouched 74 prints as 1974; the years table below
  // keeps it as 74.
  for (const char* line :
       {"\n*   1971     *  8.4", "\n*   2005     *  9.2", "\n* 1971 *  ", "\n* 2005 *  ",
        "\n           YEAR 1971", "YEAR 2005\n",
        "BETWEEN 1971 AND 2005 IS:", "\n*   1974     * 11.2", "BETWEEN 1974 AND 1974 IS:"}) {
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  }
  EXPECT_EQ(report.find("19**"), std::string::npos);
  const std::string years = dir.Read("years.csv");
  EXPECT_NE(years.find("\nALPHA,PLF1,1971,1,"), std::string::npos) << years;
  EXPECT_NE(years.find("\nALPHA,PLF1,2005,2,"), std::string::npos) << years;
  EXPECT_NE(years.find("\nBETA,BT2,74,1,"), std::string::npos) << years;
}

// 3e38 still fits a float, whose largest value is about 3.4e38, but not the field of the record.
// The years table has nothing to do with the report, yet it must not appear either.
TEST(BatchReport, AValueTheRecordsCannotCarryFailsTheRun) {
  TempDir dir;
  const auto run = RunProgram(BuiltProgram("batch/smr-batch"),
                              {"--quiet", "--fc", "3e38", "--report", "report.txt", "--years",
                               "years.csv", SourceFile("examples/climate.dat")},
                              dir.path(), "");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.errors.find("smr-batch: cannot print the report: station PLAINFIELD"),
            std::string::npos)
      << run.errors;
  EXPECT_FALSE(dir.Exists("report.txt"));
  EXPECT_FALSE(dir.Exists("years.csv"));  // no output of a failed run is kept
}

TEST(BatchReport, AStationOfAThousandYearsAndMorePrints) {
  struct Case {
    int years;
    std::size_t yearRows;  // rows of the summary table, one per year
  };
  // 999 is the last length whose positions do not wrap; the thousandth year gets 999 % 999 + 1 =
  // 1. With 1203 the years of the input repeat too, because y % 1000 starts again at 0.
  const Case kCases[] = {{999, 999}, {1000, 1000}, {1203, 1203}};
  for (const Case& c : kCases) {
    TempDir dir;
    std::string input;
    for (int y = 0; y < c.years; ++y) {
      input += testing_support::ClimateRecord("LONG", 40, 0, 'N', std::vector<float>(12, 50.0f),
                                              std::vector<float>(12, 10.0f), y % 1000) +
               "\n";
    }
    // A second station shows that the report goes on after the long one.
    input += testing_support::ClimateRecord("SHORT", 40, 0, 'N', std::vector<float>(12, 50.0f),
                                            std::vector<float>(12, 10.0f), 5) +
             "\n";
    dir.Write("in.dat", input);
    const auto run = RunProgram(BuiltProgram("batch/smr-batch"),
                                {"--quiet", "--date", "01/01/26", "--report", "r.txt", "in.dat"},
                                dir.path(), "");
    EXPECT_EQ(run.exitStatus, 0) << c.years << ": " << run.errors;
    // The year field holds 0 to 999: a longer station repeats its years, and
    // is told so once.
    const std::string repeated =
        c.years > 1000 ? "in.dat:1001: warning: station 'LONG': year 0 after year 999 (line "
                         "1000); the years are simulated in input order\n"
                       : "";
    EXPECT_EQ(run.errors, repeated) << c.years;
    const std::string report = dir.Read("r.txt");
    EXPECT_NE(report.find("STATION: LONG"), std::string::npos) << c.years;
    EXPECT_NE(report.find("STATION: SHORT"), std::string::npos) << c.years;
    std::size_t rows = 0;
    // Each generated year has the same monthly values, so each summary row carries the same words
    // and counting them counts the rows.
    for (std::size_t at = report.find("ISOMESIC    *"); at != std::string::npos;
         at = report.find("ISOMESIC    *", at + 1)) {
      ++rows;
    }
    EXPECT_EQ(rows, c.yearRows + 1) << c.years;  // and the short station's year
  }
}

// The value fails when the scratch record is read back; AppendStationReport then reads the file
// again from the start to find the first bad year, here 71.
TEST(BatchReport, AValueTooWideNamesTheStationAndTheYear) {
  TempDir dir;
  const auto run = RunProgram(
      BuiltProgram("batch/smr-batch"),
      {"--quiet", "--fc", "3e38", "--report", "report.txt", SourceFile("examples/climate.dat")},
      dir.path(), "");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.errors.find("smr-batch: cannot print the report: station PLAINFIELD, year 71: a "
                            "value too wide for its field in the classic report's records\n"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(run.errors.find("STORE.SCR"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace batch
