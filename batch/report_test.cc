#include "batch/report.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/smr_process.h"

namespace batch {
namespace {

using testing_support::BuiltProgram;
using testing_support::RunProgram;
using testing_support::RunSmr;
using testing_support::SourceFile;
using testing_support::TempDir;

TEST(PrinterBytesToText, CarriageControlBecomesLineEndsAndFormFeeds) {
  // New page with an empty line, a line, one empty line then a line ("0"), the final line end.
  EXPECT_EQ(PrinterBytesToText("\r\n\f\b \r\r\nTITLE\r\n\r\nNEXT\r\n"), "\f\nTITLE\n\nNEXT\n");
  EXPECT_EQ(PrinterBytesToText(""), "");
}

// The same records and constants through both front ends: the batch report
// must be the classic printer output, carriage control turned into text.
TEST(BatchReport, EqualsTheClassicReportOfTheSameRun) {
  const std::string input = SourceFile("examples/climate.dat");
  TempDir classic;
  classic.Write("in.dat", testing_support::ReadFile(input));
  const auto smr = RunSmr(classic, "12/22/26\nN\n150.,1.5,0.8\nin.dat\nout.dat\nY\nN\n");
  ASSERT_EQ(smr.exitStatus, 0);

  TempDir batch;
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
  const std::string codes = diram.substr(4, 360);
  std::string lastRow = batch.Read("calendars.csv");
  lastRow.pop_back();
  lastRow = lastRow.substr(lastRow.rfind('\n') + 1);
  std::string digits;
  for (char c : lastRow.substr(lastRow.size() - 719)) {
    if (c != ',') digits += c;
  }
  EXPECT_EQ(digits, codes);
}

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

}  // namespace
}  // namespace batch
