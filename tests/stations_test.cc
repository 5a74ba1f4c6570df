// Runs of small input files through smr: the console marks of each step, and
// the scratch files that the reports read back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/smr_process.h"

namespace {

using testing_support::ClimateRecord;
using testing_support::ReadFile;
using testing_support::RunSmr;
using testing_support::SourceFile;
using testing_support::TempDir;

const std::vector<float> kPrecipitation = {40, 35, 45, 55, 70, 80, 75, 65, 50, 45, 50, 45};
const std::vector<float> kTemperature = {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3};
const std::vector<float> kSouthPrecipitation = {60, 55, 65, 70, 90, 85, 80, 75, 60, 65, 55, 60};
const std::vector<float> kSouthTemperature = {20, 18, 12, 6, 2, 0, -1, 1, 4, 9, 14, 19};

std::string A(int year) {
  return ClimateRecord("STATION A", 40, 30, 'N', kPrecipitation, kTemperature, year) + "\r\n";
}
std::string B(int year) {
  return ClimateRecord("STATION B", 41, 0, 'S', kSouthPrecipitation, kSouthTemperature, year) +
         "\r\n";
}

// The part of the console between the calendar answer and the explanations question.
std::string Marks(const std::string& console) {
  const std::string start = "    ANSWER by entering Y or N: \r\n";
  const std::string end = " \r\n\r\n\r\n        DO YOU WANT";
  const auto from = console.find(start);
  const auto to = console.find(end);
  if (from == std::string::npos || to == std::string::npos) return "(marks not found)";
  return console.substr(from + start.size(), to - from - start.size());
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < bytes.size()) {
    const auto end = bytes.find("\r\n", from);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(from) + "(no line end)");
      break;
    }
    lines.push_back(bytes.substr(from, end - from));
    from = end + 2;
  }
  return lines;
}

std::string Dialogue(char calendars) {
  return std::string("12/22/26\nY\nin.dat\nout.dat\n") + calendars + "\nN\n";
}

TEST(Stations, MarksOfTwoYearsOfOneStation) {
  TempDir dir;
  dir.Write("in.dat", A(71) + A(72));
  auto result = RunSmr(dir, Dialogue('N'));
  ASSERT_EQ(result.exitStatus, 0);
  EXPECT_EQ(Marks(result.output), "1 > 2 3 4 . 6 1 > 2 3 4 . 6 1 E  C>  C>");

  TempDir withCalendars;
  withCalendars.Write("in.dat", A(71) + A(72));
  result = RunSmr(withCalendars, Dialogue('Y'));
  ASSERT_EQ(result.exitStatus, 0);
  EXPECT_EQ(Marks(result.output), "1 > 2 3 4 . 6 7 1 > 2 3 4 . 6 7 1 E  C>  C>");
}

TEST(Stations, RecordInHandStartsTheNextStation) {
  TempDir dir;
  dir.Write("in.dat", A(71) + B(72));
  const auto result = RunSmr(dir, Dialogue('N'));
  ASSERT_EQ(result.exitStatus, 0);
  // B's record is read and its evapotranspiration computed before the change
  // of name is seen; it is then simulated without being read again.
  EXPECT_EQ(Marks(result.output), "1 > 2 3 4 . 6 1 > 2 3 E  C> 1 3 4 . 6 1 E  C>");
}

TEST(Stations, EachStationStartsFromTheFirstScratchRecordAndItsOwnWarmUp) {
  TempDir both, alone;
  both.Write("in.dat", A(71) + A(72) + B(73));
  alone.Write("in.dat", B(73));
  ASSERT_EQ(RunSmr(both, Dialogue('Y')).exitStatus, 0);
  ASSERT_EQ(RunSmr(alone, Dialogue('Y')).exitStatus, 0);
  const auto store = Lines(both.Read("STORE.SCR"));
  const auto calendar = Lines(both.Read("DIRAM.SCR"));
  ASSERT_EQ(store.size(), 1u);  // B's record only: nothing of A is left behind
  ASSERT_EQ(calendar.size(), 1u);
  EXPECT_EQ(store[0].size(), 137u);
  EXPECT_EQ(calendar[0].size(), 372u);
  EXPECT_EQ(store[0].substr(0, 19), "  1STATION B       ");
  EXPECT_EQ(calendar[0].substr(0, 4), "  73");
  // The same results as a run of B alone: empty profile and warm-up again.
  EXPECT_EQ(both.Read("STORE.SCR"), alone.Read("STORE.SCR"));
  EXPECT_EQ(both.Read("DIRAM.SCR"), alone.Read("DIRAM.SCR"));
}

TEST(Stations, ScratchRecordsOfAStationInInputOrder) {
  TempDir dir;
  dir.Write("in.dat", A(71) + A(72) + A(73));
  ASSERT_EQ(RunSmr(dir, Dialogue('Y')).exitStatus, 0);
  const auto store = Lines(dir.Read("STORE.SCR"));
  const auto calendar = Lines(dir.Read("DIRAM.SCR"));
  ASSERT_EQ(store.size(), 3u);
  ASSERT_EQ(calendar.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(store[i].substr(0, 3), "  " + std::to_string(i + 1));
    EXPECT_EQ(store[i].back(), 'T');
    EXPECT_EQ(calendar[i].substr(0, 4), "  7" + std::to_string(i + 1));
    // The calendar record ends with the same regime name as the summary record.
    EXPECT_EQ(calendar[i].substr(364), store[i].substr(71, 8));
  }
}

TEST(Stations, BadRecordsAreSkippedAndReported) {
  TempDir dir;
  std::string bad = A(72);
  bad[40] = 'x';
  dir.Write("in.dat", A(71) + bad + A(73) + bad);
  const auto result = RunSmr(dir, Dialogue('N'));
  ASSERT_EQ(result.exitStatus, 0);
  EXPECT_EQ(Marks(result.output),
            "1 > 2 3 4 . 6 1 ERROR IN INPUT > 2 3 4 . 6 1 ERROR IN INPUT E  C>  C>");
}

TEST(Stations, InputWithoutReadableRecordsEndsNormally) {
  for (const char* input : {"", "not a record\r\n"}) {
    TempDir dir;
    dir.Write("in.dat", input);
    const auto result = RunSmr(dir, Dialogue('Y'));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.output.find("Stop - Program terminated."), std::string::npos);
    EXPECT_EQ(dir.Read("STORE.SCR"), "");
    EXPECT_EQ(dir.Read("LPT1"), "\r\n");  // no station report, only the printer's last line end
  }
}

TEST(Stations, YearsBeyondTheThirtiethAreSkippedWithOneMessage) {
  TempDir dir;
  std::string input;
  for (int year = 1; year <= 32; ++year) input += A(year);
  input += B(40);
  dir.Write("in.dat", input);
  const auto result = RunSmr(dir, Dialogue('N'));
  ASSERT_EQ(result.exitStatus, 0);
  const std::string message = " STATION STATION A HAS MORE THAN 30 YEARS; LATER YEARS SKIPPED";
  const auto first = result.output.find(message);
  ASSERT_NE(first, std::string::npos) << result.output;
  EXPECT_EQ(result.output.find(message, first + 1), std::string::npos);
  // A's summary table has 30 year rows; B follows as a station of its own.
  const std::string lpt = dir.Read("LPT1");
  EXPECT_NE(lpt.find("\r\n*   1930     *"), std::string::npos);
  EXPECT_EQ(lpt.find("\r\n*   1931     *"), std::string::npos);
  EXPECT_EQ(Lines(dir.Read("STORE.SCR")).size(), 1u);
}

// The second year's 5 °C periods add up to 1094 days, past the summary
// record's three digits (the historic program wrote *** and ended the run on
// reading it back); counted once each, the days above 5 °C fit, and the run
// goes on to its end.
TEST(Stations, BriefWarmSpellsCountEachWarmDayOnce) {
  TempDir dir;
  const std::string input = ReadFile(SourceFile("tests/fixtures/brief_warm_spells.dat"));
  ASSERT_FALSE(input.empty()) << "tests/fixtures/brief_warm_spells.dat is missing";
  dir.Write("in.dat", input);
  const auto result = RunSmr(dir, Dialogue('Y'));
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_NE(result.output.find("Stop - Program terminated."), std::string::npos) << result.output;
  const auto store = Lines(dir.Read("STORE.SCR"));
  ASSERT_EQ(store.size(), 2u);
  ASSERT_EQ(store[1].size(), 137u);
  EXPECT_EQ(store[1].substr(41, 9), "  0109251");  // days dry, partly dry, moist
  EXPECT_EQ(store[1].substr(50, 9), "  0109251");  // the same days, all above 5 °C
  EXPECT_EQ(store[1].substr(130, 3), "360");       // days above 5 °C
}

// Two brief warm spells and a winter: 5 °C periods of 361, 357 and 219 days,
// summed as the classic program summed them (937 days above 5 °C), written in
// the summary record and read back by the reports of the station's two years.
TEST(Stations, OverlappingWarmPeriodsAreSummedUpTo999Days) {
  const std::vector<float> spells = {10.4f, 5.6f, 9.9f, 2.8f, 5.5f,  2.9f,
                                     5.1f,  4.6f, 12,   12,   10.2f, 6.6f};
  TempDir dir;
  dir.Write("in.dat", ClimateRecord("SPELLS", 40, 30, 'N', kPrecipitation, spells, 71) + "\r\n" +
                          ClimateRecord("SPELLS", 40, 30, 'N', kPrecipitation, kTemperature, 72) +
                          "\r\n");
  const auto result = RunSmr(dir, Dialogue('N'));
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_NE(result.output.find("Stop - Program terminated."), std::string::npos) << result.output;
  const auto store = Lines(dir.Read("STORE.SCR"));
  ASSERT_EQ(store.size(), 2u);
  ASSERT_EQ(store[0].size(), 137u);
  EXPECT_EQ(store[0].substr(130, 3), "937");  // days above 5 °C
  const int warm = std::stoi(store[0].substr(50, 3)) + std::stoi(store[0].substr(53, 3)) +
                   std::stoi(store[0].substr(56, 3));
  EXPECT_EQ(warm, 937);  // the warm days in each state, summed period by period
  EXPECT_NE(dir.Read("LPT1").find("SPELLS"), std::string::npos);
}

}  // namespace
