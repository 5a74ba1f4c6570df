// Golden runs: small climate files through smr with calendars and
// explanations asked for, whose whole printer stream must equal a file derived
// without the C++ code (tests/golden/make_golden.py; README.md beside it says
// how). A difference is reported as the first printer line that differs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/smr_process.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunSmr;
using testing_support::SourceFile;
using testing_support::TempDir;

// The answers that make_golden.py derives the expected streams for: its run
// date, the default constants, calendars and explanations.
const char kDialogue[] = "03/14/87\nY\nin.dat\nout.dat\nY\nY\n";

// The printer line around `at`, from its line feed to its carriage return,
// page-control bytes shown as '~'.
std::string LineAround(const std::string& bytes, std::size_t at) {
  const std::size_t lineFeed = at == 0 ? std::string::npos : bytes.rfind('\n', at - 1);
  const std::size_t from = lineFeed == std::string::npos ? 0 : lineFeed + 1;
  const std::size_t end = bytes.find_first_of("\r\n", at);
  std::string line = bytes.substr(from, end == std::string::npos ? std::string::npos : end - from);
  for (char& c : line)
    if (c == '\f' || c == '\b' || c == '\r') c = '~';
  return "\"" + line + "\"";
}

// Empty when both streams are equal; else where they part.
std::string FirstDifference(const std::string& printed, const std::string& expected) {
  if (printed == expected) return "";
  const auto parted =
      std::mismatch(printed.begin(), printed.end(), expected.begin(), expected.end());
  const std::size_t at = static_cast<std::size_t>(parted.first - printed.begin());
  const auto line = std::count(printed.begin(), parted.first, '\n') + 1;
  return "streams part at byte " + std::to_string(at) + " (printer line " + std::to_string(line) +
         ", " + std::to_string(printed.size()) + " bytes printed, " +
         std::to_string(expected.size()) + " expected)\n  printed:  " + LineAround(printed, at) +
         "\n  expected: " + LineAround(expected, at);
}

// Runs smr on tests/golden/RUN.dat and compares its LPT1 with RUN.lpt.
void ExpectGoldenRun(const std::string& run) {
  const std::string base = SourceFile("tests/golden/" + run);
  const std::string input = ReadFile(base + ".dat");
  const std::string expected = ReadFile(base + ".lpt");
  ASSERT_FALSE(input.empty()) << base << ".dat is missing";
  ASSERT_FALSE(expected.empty()) << base << ".lpt is missing";
  TempDir dir;
  dir.Write("in.dat", input);
  const auto result = RunSmr(dir, kDialogue);
  ASSERT_EQ(result.exitStatus, 0) << run << "\n" << result.output;
  EXPECT_EQ(FirstDifference(dir.Read("LPT1"), expected), "") << run;
}

// The golden checks pass exactly when this is empty, so it must not be empty
// for streams that differ, not even when one is a prefix of the other.
TEST(Golden, FirstDifferenceNamesThePrinterLine) {
  EXPECT_EQ(FirstDifference("\r\nAB\r\nCD", "\r\nAB\r\nCD"), "");
  EXPECT_EQ(FirstDifference("\r\nAB\r\nCX\r\n", "\r\nAB\r\nCD\r\n"),
            "streams part at byte 7 (printer line 3, 10 bytes printed, 10 expected)\n"
            "  printed:  \"CX\"\n  expected: \"CD\"");
  EXPECT_EQ(FirstDifference("\r\nAB", "\r\nAB\r\n"),
            "streams part at byte 4 (printer line 2, 4 bytes printed, 6 expected)\n"
            "  printed:  \"AB\"\n  expected: \"AB\"");
}

TEST(Golden, EachStationAloneMatchesItsDerivation) {
  struct Case {
    const char* run;
    const char* shows;
  };
  const Case kCases[] = {
      {"tundra_1",
       "one PERGELIC year: no statistics, no condition table, the year alone on page 1"},
      {"rainforest_2", "ISO HYPERTH.; wet in every month one year of two: PERUDIC at 50 %"},
      {"coast_6", "THERMIC, XERIC with condition 3 in four years of six; three pairs, no footer"},
      {"desert_7", "HYPERTH., ARIDIC; a page footer, then year 7 alone on page 2"},
      {"upland_13", "southern CRYIC and MESIC years, UDIC; year 13 alone on page 3"},
      {"savanna_30", "ISO THERMIC and ISO HYPERTH., USTIC; five full pages, footers on 1 to 4"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.run) + ": " + c.shows);
    ExpectGoldenRun(c.run);
  }
}

// Each input prints another report when the model breaks the rule it is
// named after (tools/find_witness.py found it so; README.md beside the files
// says what changes).
TEST(Golden, EachRuleWitnessMatchesItsDerivation) {
  struct Case {
    const char* run;
    const char* guards;
  };
  const Case kCases[] = {
      {"fahrenheit_order", "(F - 32) x (5 / 9), the quotient first: the period above 8 C"},
      {"heat_index_float", "the heat index summed in single precision: PERUDIC, not UDIC"},
      {"integer_powers", "I^2 and I^3 by multiplication: PERUDIC, not UDIC"},
      {"southern_interpolation", "the southern factor's order: UDIC, not PERUDIC"},
      {"statistics_double", "the summary statistics in double: a standard deviation"},
      {"power", "the correctly rounded power, not powf: UDIC, not PERUDIC"},
      {"half_month_days", "the day of a change in double: May's calendar"},
      {"coefficient_of_variation", "the coefficient of variation in double: days dry"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.run) + " guards " + c.guards);
    ExpectGoldenRun(c.run);
  }
}

TEST(Golden, SixStationsInOneRunPrintInInputOrderWithExplanationsLast) {
  // The 13-year station first, the 1-year one after the 30-year one: each
  // station's reports read only its own records from the rewound scratch files.
  ExpectGoldenRun("all_stations");
}

}  // namespace
