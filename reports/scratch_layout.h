// The two scratch records that carry each simulated year to the reports of
// its station: the year summary record (137 columns, "STORE.SCR") and the
// calendar record (372 columns, "DIRAM.SCR"). The year sequence writes them;
// the reports read them back with the same edit lists.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/unit.h"
#include "smr/model.h"

namespace reports {

inline constexpr std::string_view kYearSummaryLayout =
    "(I3,A16,2F5.1,A4,A8,10I3,A8,10I3,A4,F5.1,6I3,L1)";
inline constexpr std::string_view kCalendarLayout = "(I4,360I1,A8)";

// One station-year's results, in record order.
struct YearSummary {
  std::int32_t yearIndex = 0;  // position of the year in its station, from 1
  std::string stationName = std::string(16, ' ');
  float meanAnnualSoilTemperature = 0.0f;  // degrees C
  float summerSoilTemperature = 0.0f;      // degrees C
  std::string isoPrefix = std::string(4, ' ');
  std::string temperatureRegimeName = std::string(8, ' ');
  std::int32_t daysDry = 0;
  std::int32_t daysPartlyDry = 0;
  std::int32_t daysMoist = 0;
  std::int32_t warmDaysDry = 0;
  std::int32_t warmDaysPartlyDry = 0;
  std::int32_t warmDaysMoist = 0;
  std::int32_t longestMoistRunYear = 0;
  std::int32_t longestMoistRunAbove8 = 0;
  std::int32_t longestDryRunAfterSummerSolstice = 0;
  std::int32_t longestMoistRunAfterWinterSolstice = 0;
  std::string moistureRegimeName = std::string(8, ' ');
  std::int32_t summerHalfNotDryRun = 0;
  std::int32_t winterHalfNotDryRun = 0;
  std::int32_t summerHalfMoistRun = 0;
  std::int32_t winterHalfMoistRun = 0;
  std::array<std::int32_t, 3> summerHalfStateDays{};
  std::array<std::int32_t, 3> winterHalfStateDays{};
  std::string stationCode = std::string(4, ' ');
  float winterSoilTemperature = 0.0f;  // degrees C
  std::int32_t latitudeDegrees = 0;
  std::int32_t latitudeMinutes = 0;
  std::int32_t longitudeDegrees = 0;
  std::int32_t longitudeMinutes = 0;
  std::int32_t daysAbove5 = 0;
  std::int32_t daysAbove8 = 0;
  bool recordValid = true;
};

// One station-year's daily MCS states (1, 2, 3; day 1 is code[0]).
struct CalendarRecord {
  std::int16_t year = 0;
  std::array<std::int16_t, 360> code{};
  std::string moistureRegimeName = std::string(8, ' ');
};

// What the year summary record holds of the station beyond the model's
// station-year: the code and the longitude as the classic layouts hold them
// (4 columns; whole degrees and minutes).
struct ClassicStation {
  std::string code = std::string(4, ' ');
  std::int32_t longitudeDegrees = 0;
  std::int32_t longitudeMinutes = 0;
};

// The records of one simulated year, `yearIndex` being its position in the
// station from 1; the texts are the classic fixed-width ones, the name the
// first 16 bytes of the year's (padded with blanks).
YearSummary MakeYearSummary(const smr::YearResult& year, const ClassicStation& station,
                            std::int32_t yearIndex);
CalendarRecord MakeCalendarRecord(const smr::YearResult& year);

// The items of a write statement that lays a record out by its edit list,
// in record order. They refer to the record's strings, which must outlive them.
std::vector<smr::records::OutItem> YearSummaryItems(const YearSummary& summary);
std::vector<smr::records::OutItem> CalendarRecordItems(const CalendarRecord& record);

// Read the next record of each kind. Outcome Error for an unreadable record,
// End when the file holds no further record.
[[nodiscard]] smr::records::ReadResult ReadYearSummary(smr::records::InputUnit& unit,
                                                       YearSummary& summary);
[[nodiscard]] smr::records::ReadResult ReadCalendarRecord(smr::records::InputUnit& unit,
                                                          CalendarRecord& record);

}  // namespace reports
