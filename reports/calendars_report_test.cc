/*
 * Runs PrintMoistureCalendars over fixture records and compares what reaches the printer with
 * stored pages, byte for byte. Each test goes through PrintCalendars, which loads the lines into a
 * rewound memory file, attaches a printer to a StringSink and hands back the status together with
 * the bytes. Besides the layout, the tests pin down that reading stops at the requested year count
 * and that a failed read or write ends the report before its classification.
 */
#include "reports/calendars_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "reports/report_test_util.h"

namespace reports {
namespace {

using testing::Load;
using testing::PrintedLines;
using testing::ReadTestdata;
using testing::StringSink;
using testing::TestdataLines;

struct Printed {
  smr::records::Status status;
  std::string bytes;
};

// The default okPuts is the largest size_t, so the sink in effect accepts every Put; a small value
// makes the printer fail part way.
Printed PrintCalendars(const std::vector<std::string>& lines, std::int32_t years,
                       const std::string& regimeName,
                       std::size_t okPuts = static_cast<std::size_t>(-1)) {
  smr::records::MemoryFile calendarFile(9, "DIRAM.SCR");
  Load(calendarFile, lines);
  StringSink sink(okPuts);
  smr::records::Device printer(6, "LPT1", sink);
  Printed printed;
  printed.status = PrintMoistureCalendars(calendarFile, printer, "WESTHOLM STATION", "12/22/24",
                                          years, regimeName);
  printed.bytes = sink.bytes();
  return printed;
}

// The fixture must end in a single-byte line end, since just one character is dropped; the blanks
// that pad the regime name stay.
std::string Regime(const std::string& fixture) {
  std::string regime = ReadTestdata(fixture + ".regime");
  regime.pop_back();  // the line end
  return regime;
}

TEST(PrintMoistureCalendars, MatchesTheLayoutTables) {
  struct Case {
    const char* fixture;
    std::int32_t years;
    std::size_t pages;
  };
  const Case kCases[] = {
      {"calendars_1", 1, 1},  // one year alone, its own regime as classification
      {"calendars_2", 2, 1},  // one pair
      {"calendars_7", 7, 2},  // three pairs and a page footer, then year 7 alone
  };
  for (const Case& c : kCases) {
    const std::string fixture = c.fixture;
    const Printed printed =
        PrintCalendars(TestdataLines(fixture + ".scr"), c.years, Regime(fixture));
    ASSERT_TRUE(printed.status.ok()) << fixture << ": " << printed.status.Describe();
    EXPECT_EQ(printed.bytes, ReadTestdata(fixture + ".lpt")) << fixture;

    std::size_t pages = 0;
    for (const std::string& line : PrintedLines(printed.bytes)) {
      pages += line == "<page>" ? 1 : 0;
      EXPECT_LE(line.size(), 74u) << fixture << ": " << line;
    }
    EXPECT_EQ(pages, c.pages) << fixture;
  }
}

TEST(PrintMoistureCalendars, ReadsOnlyTheStationsYears) {
  // Records of an earlier, longer station after the first two are never read.
  const std::vector<std::string> lines = TestdataLines("calendars_7.scr");
  // Seven records are loaded but two years requested; the match needs the first two records to
  // print like those of calendars_2.
  const Printed printed = PrintCalendars(lines, 2, Regime("calendars_2"));
  ASSERT_TRUE(printed.status.ok());
  EXPECT_EQ(printed.bytes, ReadTestdata("calendars_2.lpt"));
}

TEST(PrintMoistureCalendars, FailuresEndTheReport) {
  const std::vector<std::string> lines = TestdataLines("calendars_2.scr");
  std::string bad = lines[1];
  // After the four year columns, index 100 is the state of day 97 (100 - 4 + 1). A point is no
  // digit, so the I1 field cannot be read.
  bad[100] = '.';
  struct Case {
    const char* label;
    std::vector<std::string> lines;
    std::size_t okPuts;
    smr::records::Failure failure;
  };
  const Case kCases[] = {
      {"one record short", {lines[0]}, static_cast<std::size_t>(-1), smr::records::Failure::End},
      {"bad day state", {lines[0], bad}, static_cast<std::size_t>(-1), smr::records::Failure::Read},
      {"printer fails", lines, 1, smr::records::Failure::Write},
  };
  for (const Case& c : kCases) {
    // Two years are requested in each case, so the single record of the first case runs out at the
    // second read.
    const Printed printed = PrintCalendars(c.lines, 2, "USTIC   ", c.okPuts);
    EXPECT_EQ(printed.status.failure, c.failure) << c.label;
    EXPECT_EQ(printed.bytes.find("CLASSIFICATION"), std::string::npos) << c.label;
  }
}

TEST(PrintMoistureCalendars, NoYearsPrintNothing) {
  const Printed printed = PrintCalendars({}, 0, "        ");
  EXPECT_TRUE(printed.status.ok());
  EXPECT_EQ(printed.bytes, "");
}

}  // namespace
}  // namespace reports
