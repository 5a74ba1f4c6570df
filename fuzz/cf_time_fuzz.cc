// Fuzz target: the CF time axis, as smr-grid decodes it. Input: a calendar
// name, a newline, a units text, a newline, then time values as 8-byte
// doubles. Every decoded month is a real month of its calendar, and the
// series rule never reads past the months it is given.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "grid/cf_time.h"

namespace {

std::string_view Line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view calendarName = Line(text);
  const std::string_view unitsText = Line(text);
  const std::optional<grid::Calendar> calendar = grid::ParseCalendar(calendarName);
  const std::optional<grid::TimeUnits> units =
      grid::ParseTimeUnits(unitsText, calendar.value_or(grid::Calendar::Standard));
  if (!units) return 0;
  Check(std::isfinite(units->secondsPerUnit) && units->secondsPerUnit > 0.0);
  std::vector<grid::YearMonth> months;
  while (text.size() >= sizeof(double) && months.size() < 4096) {
    double value = 0.0;
    std::memcpy(&value, text.data(), sizeof value);
    text.remove_prefix(sizeof value);
    const std::optional<grid::YearMonth> month = grid::MonthOf(value, *units);
    if (!month) continue;
    Check(std::isfinite(value));
    Check(month->month >= 1 && month->month <= 12);
    const int days = grid::DaysInMonth(month->year, month->month, units->calendar);
    // October 1582 of the standard calendar lost the ten days of the switch.
    const bool switchMonth =
        units->calendar == grid::Calendar::Standard && month->year == 1582 && month->month == 10;
    Check(switchMonth ? days == 21 : days >= 28 && days <= 31);
    months.push_back(*month);
  }
  std::string error;
  const std::optional<int> first = grid::FirstYearOfMonthlySeries(months, error);
  Check(first.has_value() == error.empty());
  if (first) Check(!months.empty() && months.size() % 12 == 0 && months.front().year == *first);
  return 0;
}
