/*
 * Simulates one extreme year, all moist or all dry, and checks the columns of the summary and
 * calendar records written from it. SimulateAndWrite runs the station model, converts the first
 * year's result and returns both lines as text. The tests then compare fixed column ranges, so
 * they cover the conversion as well as the layouts.
 */
#include "reports/scratch_records.h"

#include <gtest/gtest.h>

#include <string>

#include "reports/scratch_layout.h"
#include "smr/model.h"

namespace reports {
namespace {

// One year of a station simulated from scratch and written as both records.
struct Written {
  std::string summary;
  std::string calendar;
};

Written SimulateAndWrite(const std::array<float, 12>& precipitation,
                         const std::array<float, 12>& temperature) {
  smr::StationYear record;
  record.name = "TEST STATION";
  record.latitude = {40, 30, smr::Hemisphere::North};
  record.precipitation = precipitation;
  record.temperature = temperature;
  record.year = 75;
  // The code and the 88 15 come back in the summary line, while the latitude there comes from the
  // station record.
  const ClassicStation classic{"T001", 88, 15};
  const smr::StationResult station = smr::SimulateStation({record}, smr::ModelConstants{});
  smr::records::MemoryFile summaryFile(7, "STORE.SCR"), calendarFile(9, "DIRAM.SCR");
  EXPECT_TRUE(WriteYearSummary(summaryFile, MakeYearSummary(station.years[0], classic, 1)).ok());
  EXPECT_TRUE(WriteCalendarRecord(calendarFile, MakeCalendarRecord(station.years[0])).ok());
  return {summaryFile.lines().at(0), calendarFile.lines().at(0)};
}

TEST(ScratchRecords, AllMoistYearFillsTheHalfYearColumns) {
  // Frozen all year with plenty of rain: no evapotranspiration, MCS moist every day.
  std::array<float, 12> rain, cold;
  rain.fill(50.0f);
  cold.fill(-10.0f);
  const Written w = SimulateAndWrite(rain, cold);
  ASSERT_EQ(w.summary.size(), 137u);
  ASSERT_EQ(w.calendar.size(), 372u);
  EXPECT_EQ(w.summary.substr(0, 19), "  1TEST STATION    ");
  EXPECT_EQ(w.summary.substr(41, 9), "  0  0360");  // days dry, partly dry, moist
  EXPECT_EQ(w.summary.substr(79, 30),
            "180180180180  0  0180  0  0180");  // columns 80 to 109
  EXPECT_EQ(w.summary.substr(109, 4), "T001");
  EXPECT_EQ(w.summary.substr(118, 12), " 40 30 88 15");
  EXPECT_EQ(w.summary.back(), 'T');
  EXPECT_EQ(w.calendar.substr(0, 4), "  75");
  EXPECT_EQ(w.calendar.substr(4, 360), std::string(360, '3'));
  // Both records carry the same regime name: columns 72 to 79 of the summary, the last 8 of the
  // calendar.
  EXPECT_EQ(w.calendar.substr(364), w.summary.substr(71, 8));
}

TEST(ScratchRecords, AllDryYearLeavesTheHalfYearColumnsZero) {
  std::array<float, 12> none{}, hot;
  hot.fill(25.0f);
  const Written w = SimulateAndWrite(none, hot);
  ASSERT_EQ(w.summary.size(), 137u);
  EXPECT_EQ(w.summary.substr(41, 9), "360  0  0");
  // None of the 360 dry days shows up here: all ten I3 fields are 0, where the all-moist year has
  // 180 in six of them.
  EXPECT_EQ(w.summary.substr(79, 30), "  0  0  0  0  0  0  0  0  0  0");
  EXPECT_EQ(w.calendar.substr(4, 360), std::string(360, '1'));
}

}  // namespace
}  // namespace reports
