// CF time coordinates: "UNIT since DATE" in one of the CF calendars, decoded
// to the year and month of each time step, and the rule that a monthly
// series is whole years from January without a gap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grid {

enum class Calendar : std::uint8_t {
  Standard,  // Julian before 1582-10-15, Gregorian from then on
  ProlepticGregorian,
  Julian,
  NoLeap,   // 365 days every year
  AllLeap,  // 366 days every year
  Day360,   // twelve 30-day months
};

// The calendar named by a CF "calendar" attribute (case-blind); an empty
// name is the standard calendar. Nothing for an unknown name.
std::optional<Calendar> ParseCalendar(std::string_view name);

struct TimeUnits {
  double secondsPerUnit = 86400.0;
  std::int64_t referenceDay = 0;  // day number of DATE in the calendar
  double referenceSeconds = 0.0;  // time of day of DATE
  Calendar calendar = Calendar::Standard;
};

// "days since 1990-01-01", "hours since 1850-1-1 00:00:00" (seconds,
// minutes, hours or days; a time of day and a "Z" or "UTC" are optional).
// Nothing for other texts.
std::optional<TimeUnits> ParseTimeUnits(std::string_view text, Calendar calendar);

struct YearMonth {
  int year = 0;
  int month = 1;  // 1 to 12
  friend bool operator==(const YearMonth&, const YearMonth&) = default;
};

// The month in which the instant `value` (in `units`) lies; nothing for a
// value that is no instant of the calendar: not a number, or more than about a
// million years from its reference date (a step never written holds the
// netCDF fill value, 9.97e36).
std::optional<YearMonth> MonthOf(double value, const TimeUnits& units);

// Days of a month in a calendar.
int DaysInMonth(int year, int month, Calendar calendar);

// The first year of a series of months that runs from January to December
// of whole years, one step a month; otherwise the error saying where it
// does not ("starts in March 1990", "goes from 05/1991 to 07/1991").
std::optional<int> FirstYearOfMonthlySeries(const std::vector<YearMonth>& months,
                                            std::string& error);

}  // namespace grid
