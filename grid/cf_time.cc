/*
 * Turns time values such as "days since 2000-01-01" into calendar months and checks that a series
 * of months makes up whole years. ParseTimeUnits stores the reference date as a day number;
 * MonthOf adds a value's whole days to it and converts the sum back. Both directions must use the
 * same calendar, because day numbers differ in origin: Julian day numbers for Standard,
 * ProlepticGregorian and Julian, a count from the start of year 0 for the calendars of fixed year
 * length. FirstYearOfMonthlySeries works on the months alone.
 */
#include "grid/cf_time.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "input/text.h"

namespace grid {
namespace {

constexpr std::array<int, 12> kCommonDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Rounds down where C++ division rounds towards zero: -1 / 365 is 0, but day -1 belongs to year
// -1. The date formulas need this for negative years and days.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

bool GregorianLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Julian day numbers, from the classic integer formulas.
std::int64_t GregorianDay(std::int64_t y, std::int64_t m, std::int64_t d) {
  // The year is taken to start in March, so that a leap day comes last: January gives a = 1 and mm
  // = 10 of the year before, March gives a = 0 and mm = 0.
  const std::int64_t a = FloorDiv(14 - m, 12);
  const std::int64_t yy = y + 4800 - a;
  const std::int64_t mm = m + 12 * a - 3;
  // (153 * mm + 2) / 5 is the number of days before month mm: 0 for March, 31 for April, 61 for
  // May.
  return d + FloorDiv(153 * mm + 2, 5) + 365 * yy + FloorDiv(yy, 4) - FloorDiv(yy, 100) +
         FloorDiv(yy, 400) - 32045;
}

// The same count without the century rule, and with its own offset, so that 4 October 1582 here is
// 2299160, the day before the first Gregorian one.
std::int64_t JulianDay(std::int64_t y, std::int64_t m, std::int64_t d) {
  const std::int64_t a = FloorDiv(14 - m, 12);
  const std::int64_t yy = y + 4800 - a;
  const std::int64_t mm = m + 12 * a - 3;
  return d + FloorDiv(153 * mm + 2, 5) + 365 * yy + FloorDiv(yy, 4) - 32083;
}

// Undoes GregorianDay by taking off centuries (146097 days in 400 years), then years (1461 days in
// 4), then months counted from March. A month number of 10 or 11 is January or February and moves
// the year on by one.
YearMonth FromGregorianDay(std::int64_t j) {
  const std::int64_t a = j + 32044;
  const std::int64_t b = FloorDiv(4 * a + 3, 146097);
  const std::int64_t c = a - FloorDiv(146097 * b, 4);
  const std::int64_t d = FloorDiv(4 * c + 3, 1461);
  const std::int64_t e = c - FloorDiv(1461 * d, 4);
  const std::int64_t m = FloorDiv(5 * e + 2, 153);
  return {static_cast<int>(100 * b + d - 4800 + FloorDiv(m, 10)),
          static_cast<int>(m + 3 - 12 * FloorDiv(m, 10))};
}

// As above without the step for centuries, since every fourth year is a leap year here.
YearMonth FromJulianDay(std::int64_t j) {
  const std::int64_t c = j + 32082;
  const std::int64_t d = FloorDiv(4 * c + 3, 1461);
  const std::int64_t e = c - FloorDiv(1461 * d, 4);
  const std::int64_t m = FloorDiv(5 * e + 2, 153);
  return {static_cast<int>(d - 4800 + FloorDiv(m, 10)),
          static_cast<int>(m + 3 - 12 * FloorDiv(m, 10))};
}

constexpr std::int64_t kFirstGregorianDay = 2299161;  // 1582-10-15

// Days before month m in a year of fixed length.
std::int64_t DaysBefore(int month, bool leap) {
  std::int64_t days = 0;
  for (int m = 1; m < month; ++m) days += kCommonDays[static_cast<std::size_t>(m - 1)];
  // The leap day counts only from March on.
  return days + (leap && month > 2 ? 1 : 0);
}

std::int64_t DayNumber(std::int64_t y, int m, int d, Calendar calendar) {
  switch (calendar) {
    case Calendar::Standard: {
      const std::int64_t gregorian = GregorianDay(y, m, d);
      // The Gregorian number decides which calendar holds: 4 October 1582 gives 2299150, below the
      // switch, so its Julian number 2299160 is used.
      return gregorian >= kFirstGregorianDay ? gregorian : JulianDay(y, m, d);
    }
    case Calendar::ProlepticGregorian:
      return GregorianDay(y, m, d);
    case Calendar::Julian:
      return JulianDay(y, m, d);
    case Calendar::NoLeap:
      // Day 0 is 1 January of year 0, hence the - 1; FixedYearMonth counts from the same day.
      return y * 365 + DaysBefore(m, false) + d - 1;
    case Calendar::AllLeap:
      return y * 366 + DaysBefore(m, true) + d - 1;
    case Calendar::Day360:
      return y * 360 + std::int64_t{m - 1} * 30 + d - 1;
  }
  return 0;
}

YearMonth FixedYearMonth(std::int64_t day, std::int64_t yearLength, bool leap) {
  const std::int64_t year = FloorDiv(day, yearLength);
  const std::int64_t within = day - year * yearLength;
  // The day within the year counts from 0: 30 is still January, while 31 equals DaysBefore(2) and
  // so is February.
  int month = 1;
  while (month < 12 && DaysBefore(month + 1, leap) <= within) ++month;
  return {static_cast<int>(year), month};
}

YearMonth FromDayNumber(std::int64_t day, Calendar calendar) {
  switch (calendar) {
    case Calendar::Standard:
      return day >= kFirstGregorianDay ? FromGregorianDay(day) : FromJulianDay(day);
    case Calendar::ProlepticGregorian:
      return FromGregorianDay(day);
    case Calendar::Julian:
      return FromJulianDay(day);
    case Calendar::NoLeap:
      return FixedYearMonth(day, 365, false);
    case Calendar::AllLeap:
      return FixedYearMonth(day, 366, true);
    case Calendar::Day360: {
      const std::int64_t year = FloorDiv(day, 360);
      return {static_cast<int>(year), static_cast<int>((day - year * 360) / 30 + 1)};
    }
  }
  return {};
}

std::string Lower(std::string_view text) {
  return smr::input::ToLowerAscii(smr::input::Trim(text));
}

std::string MonthText(const YearMonth& m) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%d", m.month, m.year);
  return text;
}

}  // namespace

// Case and outer blanks do not matter. An empty name means the standard calendar; an unknown one
// gives nothing, so the caller can tell the two apart.
std::optional<Calendar> ParseCalendar(std::string_view name) {
  const std::string key = Lower(name);
  if (key.empty() || key == "standard" || key == "gregorian") return Calendar::Standard;
  if (key == "proleptic_gregorian") return Calendar::ProlepticGregorian;
  if (key == "julian") return Calendar::Julian;
  if (key == "noleap" || key == "365_day") return Calendar::NoLeap;
  if (key == "all_leap" || key == "366_day") return Calendar::AllLeap;
  if (key == "360_day") return Calendar::Day360;
  return std::nullopt;
}

std::optional<TimeUnits> ParseTimeUnits(std::string_view text, Calendar calendar) {
  const std::string key = Lower(text);
  TimeUnits units;
  units.calendar = calendar;
  // The text is trimmed already, so "days since" with no date after it lacks the last blank and is
  // refused here.
  const std::size_t since = key.find(" since ");
  if (since == std::string::npos) return std::nullopt;
  const std::string unit = key.substr(0, since);
  if (unit == "days" || unit == "day" || unit == "d") {
    units.secondsPerUnit = 86400.0;
  } else if (unit == "hours" || unit == "hour" || unit == "h" || unit == "hr") {
    units.secondsPerUnit = 3600.0;
  } else if (unit == "minutes" || unit == "minute" || unit == "min") {
    units.secondsPerUnit = 60.0;
  } else if (unit == "seconds" || unit == "second" || unit == "s" || unit == "sec") {
    units.secondsPerUnit = 1.0;
  } else {
    // Months and years end here too: they have no fixed number of seconds.
    return std::nullopt;
  }
  const std::string date = key.substr(since + 7);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double second = 0.0;
  int consumed = 0;
  // Bounded widths: a year beyond seven digits is no date, and would
  // overflow the reading and the months counted from it.
  if (std::sscanf(date.c_str(), "%7d-%2d-%2d%n", &year, &month, &day, &consumed) != 3) {
    return std::nullopt;
  }
  // %n gave the number of characters read: for "2000-01-01 06:00" it is 10, which leaves " 06:00".
  std::string_view rest = std::string_view(date).substr(static_cast<std::size_t>(consumed));
  if (!rest.empty() && (rest[0] == 't' || rest[0] == ' ')) {
    rest.remove_prefix(1);
    int timeConsumed = 0;
    const std::string time(rest);
    // The form with seconds is tried first; "06:30" does not complete it and is read by the
    // shorter one. With no time at all the hour and the minute stay 0, midnight.
    if (std::sscanf(time.c_str(), "%2d:%2d:%lf%n", &hour, &minute, &second, &timeConsumed) == 3 ||
        std::sscanf(time.c_str(), "%2d:%2d%n", &hour, &minute, &timeConsumed) == 2) {
      rest.remove_prefix(static_cast<std::size_t>(timeConsumed));
    }
  }
  rest = smr::input::Trim(rest);
  // What is left may only say UTC. Another offset is refused rather than ignored, as it could move
  // a value into the next month.
  if (!rest.empty() && rest != "z" && rest != "utc" && rest != "00:00" && rest != "+00:00") {
    return std::nullopt;
  }
  // DaysInMonth uses the month as an index, so the month is checked first; a bad one gets 0 days,
  // which no day can meet. 30 February passes with 360_day only.
  const int monthDays = month >= 1 && month <= 12 ? DaysInMonth(year, month, calendar) : 0;
  // Seconds may reach 60, as in a leap second.
  if (day < 1 || day > monthDays || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0.0 || second >= 61.0) {
    return std::nullopt;
  }
  units.referenceDay = DayNumber(year, month, day, calendar);
  units.referenceSeconds = hour * 3600.0 + minute * 60.0 + second;
  return units;
}

std::optional<YearMonth> MonthOf(double value, const TimeUnits& units) {
  // Within this many days the day number and the year stay far inside their types.
  constexpr double kFarthestDays = 4e8;
  // Rounded down, not towards zero: -1 hours since 2000-01-01 is day -1, in December 1999.
  const double days = std::floor((value * units.secondsPerUnit + units.referenceSeconds) / 86400.0);
  if (!(std::fabs(days) <= kFarthestDays)) return std::nullopt;  // NaN too
  // The bound has to be checked before this cast, as a double too large for the integer type has
  // no defined result.
  return FromDayNumber(units.referenceDay + static_cast<std::int64_t>(days), units.calendar);
}

int DaysInMonth(int year, int month, Calendar calendar) {
  // The month must be 1 to 12; it is not checked here.
  const std::size_t m = static_cast<std::size_t>(month - 1);
  const bool february = month == 2;
  switch (calendar) {
    case Calendar::Standard:
      // Before the switch in October 1582 the Julian leap rule holds: February 1500 has 29 days
      // here, but 28 in ProlepticGregorian.
      if (year < 1582 || (year == 1582 && month < 10)) {
        return kCommonDays[m] + (february && year % 4 == 0 ? 1 : 0);
      }
      if (year == 1582 && month == 10) return 21;  // the 5th to the 14th never were
      return kCommonDays[m] + (february && GregorianLeap(year) ? 1 : 0);
    case Calendar::ProlepticGregorian:
      return kCommonDays[m] + (february && GregorianLeap(year) ? 1 : 0);
    case Calendar::Julian:
      return kCommonDays[m] + (february && year % 4 == 0 ? 1 : 0);
    case Calendar::NoLeap:
      return kCommonDays[m];
    case Calendar::AllLeap:
      return kCommonDays[m] + (february ? 1 : 0);
    case Calendar::Day360:
      return 30;
  }
  return 30;
}

// Returns the first year if the months run from a January to a December without a break. Otherwise
// error gets a text that starts with a verb, to follow the name of the thing checked.
std::optional<int> FirstYearOfMonthlySeries(const std::vector<YearMonth>& months,
                                            std::string& error) {
  if (months.empty()) {
    error = "has no time steps";
    return std::nullopt;
  }
  if (months.front().month != 1) {
    error = "starts in " +
            std::string(kMonthNames[static_cast<std::size_t>(months.front().month - 1)]) + " " +
            std::to_string(months.front().year) + ", not January";
    return std::nullopt;
  }
  for (std::size_t i = 1; i < months.size(); ++i) {
    const YearMonth& a = months[i - 1];
    // Each step is compared with the month after its neighbour, so a gap, a repeated month and a
    // step back are all caught.
    const YearMonth expected =
        a.month == 12 ? YearMonth{a.year + 1, 1} : YearMonth{a.year, a.month + 1};
    if (!(months[i] == expected)) {
      // Steps are told counting from 1: January followed by March 2000 reads "step 2 goes from
      // 01/2000 to 03/2000".
      error = "is not monthly: step " + std::to_string(i + 1) + " goes from " + MonthText(a) +
              " to " + MonthText(months[i]);
      return std::nullopt;
    }
  }
  // With the steps known to be consecutive, a December at the end makes the count a multiple of
  // 12.
  if (months.back().month != 12) {
    error = "ends in " +
            std::string(kMonthNames[static_cast<std::size_t>(months.back().month - 1)]) + " " +
            std::to_string(months.back().year) + ", not December (whole years are needed)";
    return std::nullopt;
  }
  return months.front().year;
}

}  // namespace grid
