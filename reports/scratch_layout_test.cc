/*
 * Writes the two scratch records with their layouts and reads them back, so that the edit list,
 * the item order and the reader are tested against one another. FormatSummary turns a YearSummary
 * into one line of text, a MemoryFile is loaded with that line, and the reader fills a fresh
 * record that must equal the written one. Checks at fixed columns are needed as well, because a
 * round trip alone would pass if writer and reader were shifted in the same way. The last test is
 * a table of inputs that end, break or fall short.
 */
#include "reports/scratch_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/edit_list.h"
#include "records/fields.h"
#include "reports/report_test_util.h"

namespace reports {
namespace {

using testing::Load;

// Every field differs from its neighbours, so a field read from the wrong
// columns cannot pass.
YearSummary SampleSummary() {
  // The texts have exactly the lengths of their fields, 16, 4, 8, 8 and 4 characters, and some
  // begin or end with blanks or hold two in a row. A reader that trimmed or squeezed blanks would
  // fail the comparison.
  YearSummary s;
  s.yearIndex = 17;
  s.stationName = "NORTH RIDGE  N-3";
  s.meanAnnualSoilTemperature = -0.4f;
  s.summerSoilTemperature = 21.7f;
  s.isoPrefix = " ISO";
  s.temperatureRegimeName = "HYPERTH.";
  s.daysDry = 101;
  s.daysPartlyDry = 2;
  s.daysMoist = 257;
  s.warmDaysDry = 94;
  s.warmDaysPartlyDry = 5;
  s.warmDaysMoist = 196;
  s.longestMoistRunYear = 359;
  s.longestMoistRunAbove8 = 188;
  s.longestDryRunAfterSummerSolstice = 47;
  s.longestMoistRunAfterWinterSolstice = 120;
  s.moistureRegimeName = " USTIC  ";
  s.summerHalfNotDryRun = 111;
  s.winterHalfNotDryRun = 180;
  s.summerHalfMoistRun = 0;
  s.winterHalfMoistRun = 9;
  s.summerHalfStateDays = {60, 3, 117};
  s.winterHalfStateDays = {41, 0, 139};
  s.stationCode = "A7Z ";
  s.winterSoilTemperature = -12.3f;
  s.latitudeDegrees = 64;
  s.latitudeMinutes = 59;
  s.longitudeDegrees = 147;
  s.longitudeMinutes = 1;
  s.daysAbove5 = 295;
  s.daysAbove8 = 212;
  s.recordValid = true;
  return s;
}

// EXPECT is used because a gtest ASSERT can only return from a void function; at(0) throws when
// there is no record. The items may refer to the strings of s, which outlives them.
std::string FormatSummary(const YearSummary& s) {
  const smr::records::EditList layout(kYearSummaryLayout);
  const std::vector<smr::records::OutItem> items = YearSummaryItems(s);
  const smr::records::FormattedRecords formatted = smr::records::FormatRecords(layout, items);
  EXPECT_EQ(formatted.records.size(), 1u);
  return formatted.records.at(0);
}

TEST(ReadYearSummary, ReadsBackWhatTheLayoutWrote) {
  const YearSummary written = SampleSummary();
  const std::string line = FormatSummary(written);
  ASSERT_EQ(line.size(), 137u);
  EXPECT_EQ(line.substr(0, 19), " 17NORTH RIDGE  N-3");
  // F5.1 drops the zero before the point: -0.4 becomes "  -.4" and 21.7 becomes " 21.7".
  EXPECT_EQ(line.substr(19, 10), "  -.4 21.7");
  // Two neighbouring I3 fields, 359 and 188, with no blank between them: only the column position
  // separates them.
  EXPECT_EQ(line.substr(59, 6), "359188");
  EXPECT_EQ(line.back(), 'T');

  smr::records::MemoryFile file(7, "STORE.SCR");
  Load(file, {line});
  YearSummary read;
  // Starts as the opposite of the written flag, so that true can only have come from the record.
  read.recordValid = false;
  const smr::records::ReadResult result = ReadYearSummary(file, read);
  ASSERT_EQ(result.outcome, smr::ReadOutcome::Record);
  EXPECT_EQ(read.yearIndex, written.yearIndex);
  EXPECT_EQ(read.stationName, written.stationName);
  // Exact float comparison works here because the value has one decimal and F5.1 loses nothing:
  // -0.4f is written as -.4 and read as the same float.
  EXPECT_EQ(read.meanAnnualSoilTemperature, written.meanAnnualSoilTemperature);
  EXPECT_EQ(read.summerSoilTemperature, written.summerSoilTemperature);
  EXPECT_EQ(read.isoPrefix, written.isoPrefix);
  EXPECT_EQ(read.temperatureRegimeName, written.temperatureRegimeName);
  EXPECT_EQ(read.daysDry, written.daysDry);
  EXPECT_EQ(read.daysPartlyDry, written.daysPartlyDry);
  EXPECT_EQ(read.daysMoist, written.daysMoist);
  EXPECT_EQ(read.warmDaysDry, written.warmDaysDry);
  EXPECT_EQ(read.warmDaysPartlyDry, written.warmDaysPartlyDry);
  EXPECT_EQ(read.warmDaysMoist, written.warmDaysMoist);
  EXPECT_EQ(read.longestMoistRunYear, written.longestMoistRunYear);
  EXPECT_EQ(read.longestMoistRunAbove8, written.longestMoistRunAbove8);
  EXPECT_EQ(read.longestDryRunAfterSummerSolstice, written.longestDryRunAfterSummerSolstice);
  EXPECT_EQ(read.longestMoistRunAfterWinterSolstice, written.longestMoistRunAfterWinterSolstice);
  EXPECT_EQ(read.moistureRegimeName, written.moistureRegimeName);
  EXPECT_EQ(read.summerHalfNotDryRun, written.summerHalfNotDryRun);
  EXPECT_EQ(read.winterHalfNotDryRun, written.winterHalfNotDryRun);
  EXPECT_EQ(read.summerHalfMoistRun, written.summerHalfMoistRun);
  EXPECT_EQ(read.winterHalfMoistRun, written.winterHalfMoistRun);
  EXPECT_EQ(read.summerHalfStateDays, written.summerHalfStateDays);
  EXPECT_EQ(read.winterHalfStateDays, written.winterHalfStateDays);
  EXPECT_EQ(read.stationCode, written.stationCode);
  EXPECT_EQ(read.winterSoilTemperature, written.winterSoilTemperature);
  EXPECT_EQ(read.latitudeDegrees, written.latitudeDegrees);
  EXPECT_EQ(read.latitudeMinutes, written.latitudeMinutes);
  EXPECT_EQ(read.longitudeDegrees, written.longitudeDegrees);
  EXPECT_EQ(read.longitudeMinutes, written.longitudeMinutes);
  EXPECT_EQ(read.daysAbove5, written.daysAbove5);
  EXPECT_EQ(read.daysAbove8, written.daysAbove8);
  EXPECT_TRUE(read.recordValid);

  // One record, one read.
  EXPECT_EQ(ReadYearSummary(file, read).outcome, smr::ReadOutcome::EndOfInput);
}

TEST(ReadCalendarRecord, ReadsBackWhatTheLayoutWrote) {
  CalendarRecord written;
  written.year = 87;
  for (std::size_t d = 0; d < written.code.size(); ++d) {
    // Codes run from 1 to 3. Squares alone would repeat every 3 days; d / 7 shifts the pattern
    // each week, so a displaced day shows. Day 0 gives 1, day 1 gives 2, and day 7 gives 1 + 50 %
    // 3 = 3.
    written.code[d] = static_cast<std::int16_t>(1 + (d * d + d / 7) % 3);
  }
  written.moistureRegimeName = "XERIC   ";
  const smr::records::FormattedRecords formatted = smr::records::FormatRecords(
      smr::records::EditList(kCalendarLayout), CalendarRecordItems(written));
  ASSERT_EQ(formatted.records.size(), 1u);
  const std::string& line = formatted.records[0];
  ASSERT_EQ(line.size(), 372u);
  EXPECT_EQ(line.substr(0, 6), "  8712");

  smr::records::MemoryFile file(9, "DIRAM.SCR");
  Load(file, {line});
  CalendarRecord read;
  ASSERT_EQ(ReadCalendarRecord(file, read).outcome, smr::ReadOutcome::Record);
  EXPECT_EQ(read.year, written.year);
  EXPECT_EQ(read.code, written.code);
  EXPECT_EQ(read.moistureRegimeName, written.moistureRegimeName);
}

TEST(ScratchReaders, EndAndErrorOutcomes) {
  const std::string summary = FormatSummary(SampleSummary());
  std::string badSummary = summary;
  badSummary[45] = 'x';  // in daysPartlyDry
  std::string badCalendar = "  87" + std::string(360, '2') + "UDIC    ";
  // Past the 4 columns of the year, offset 200 is the 201st day; a letter there cannot be read as
  // a code.
  badCalendar[4 + 200] = 'U';

  struct Case {
    const char* label;
    std::vector<std::string> lines;
    bool calendar;
    smr::ReadOutcome expected;
  };
  const Case kCases[] = {
      {"empty summary file", {}, false, smr::ReadOutcome::EndOfInput},
      {"letter in a count", {badSummary}, false, smr::ReadOutcome::BadRecord},
      {"empty calendar file", {}, true, smr::ReadOutcome::EndOfInput},
      {"letter as a day state", {badCalendar}, true, smr::ReadOutcome::BadRecord},
      {"short calendar line reads blanks", {"  87"}, true, smr::ReadOutcome::Record},
  };
  for (const Case& c : kCases) {
    smr::records::MemoryFile file(7, "SCRATCH");
    Load(file, c.lines);
    YearSummary summaryRecord;
    CalendarRecord calendarRecord;
    // Both readers return the same type, so the flag can choose between them; file and records are
    // new for each case and nothing carries over.
    const smr::records::ReadResult result = c.calendar ? ReadCalendarRecord(file, calendarRecord)
                                                       : ReadYearSummary(file, summaryRecord);
    EXPECT_EQ(result.outcome, c.expected) << c.label;
  }
}

}  // namespace
}  // namespace reports
