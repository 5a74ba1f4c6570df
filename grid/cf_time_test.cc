/*
 * Pins how CF time text and numbers become calendar months, and when a list of months counts as
 * whole years. The decoding cases run the full chain: the calendar name is parsed first, because
 * the units text is read in that calendar, and the resulting units then turn a value into a year
 * and month. Later cases cover refused values and texts, month lengths and the wording of the
 * series errors.
 */
#include "grid/cf_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace grid {
namespace {

TEST(CfTime, DecodesInstantsInEachCalendar) {
  struct Case {
    const char* units;
    const char* calendar;
    double value;
    YearMonth expected;
  };
  // Many values sit on or just beside a month boundary, so an error of one day changes the answer.
  // January 1990 holds days 0 to 30: 30.9 is still January, 31.0 is February. From a reference at
  // 12:00, 30.5 days end exactly at midnight of 1 February.
  const Case kCases[] = {
      {"days since 1990-01-01", "standard", 0.0, {1990, 1}},
      {"days since 1990-01-01", "gregorian", 30.9, {1990, 1}},
      {"days since 1990-01-01", "standard", 31.0, {1990, 2}},
      {"days since 1990-01-01", "standard", 365.0, {1991, 1}},
      {"days since 1992-01-01", "standard", 59.5, {1992, 2}},  // 29 February of a leap year
      {"days since 1900-01-01", "proleptic_gregorian", 59.5, {1900, 3}},  // 1900 is common
      {"days since 1900-01-01", "julian", 59.5, {1900, 2}},               // but Julian leap
      {"days since 1582-10-04", "standard", 1.0, {1582, 10}},  // the 15th follows the 4th
      {"days since 1582-10-04", "standard", 17.5, {1582, 10}},
      {"days since 1582-10-04", "standard", 18.0, {1582, 11}},
      {"days since 2000-01-01", "noleap", 59.0, {2000, 3}},
      {"days since 2000-01-01", "365_day", 365.0 * 3 + 31.0, {2003, 2}},
      {"days since 2000-01-01", "all_leap", 59.0, {2000, 2}},
      {"days since 2000-01-01", "360_day", 359.9, {2000, 12}},
      {"days since 2000-01-01", "360_day", 360.0 * 2 + 45.0, {2002, 2}},
      {"hours since 1850-01-01 00:00:00", "noleap", 24.0 * 31.0, {1850, 2}},
      {"seconds since 1970-01-01T00:00:00Z", "standard", 86400.0 * 59.0, {1970, 3}},
      {"days since 1990-01-01 12:00", "standard", 30.5, {1990, 2}},
      {"days since 1990-01-01", "standard", -1.0, {1989, 12}},
  };
  for (const Case& c : kCases) {
    const std::optional<Calendar> calendar = ParseCalendar(c.calendar);
    ASSERT_TRUE(calendar) << c.calendar;
    const std::optional<TimeUnits> units = ParseTimeUnits(c.units, *calendar);
    ASSERT_TRUE(units) << c.units;
    const std::optional<YearMonth> month = MonthOf(c.value, *units);
    ASSERT_TRUE(month) << c.units << " " << c.value;
    EXPECT_EQ(month->year, c.expected.year) << c.units << " " << c.calendar << " " << c.value;
    EXPECT_EQ(month->month, c.expected.month) << c.units << " " << c.calendar << " " << c.value;
  }
}

TEST(CfTime, AValueThatIsNoInstantHasNoMonth) {
  const std::optional<TimeUnits> days = ParseTimeUnits("days since 1990-01-01", Calendar::Standard);
  const std::optional<TimeUnits> seconds =
      ParseTimeUnits("seconds since 1970-01-01", Calendar::NoLeap);
  ASSERT_TRUE(days && seconds);
  // 4.1e8 days are about 1.12 million years and must be refused, while 4e8 days, about 1.10
  // million, must still decode further down, so the cutoff has to fall between the two.
  for (const double value : {std::nan(""), 9.969209968386869e36, 1e30, -1e18, 4.1e8,
                             std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(MonthOf(value, *days)) << value;
  }
  // A million years either way are still instants, in seconds as in days.
  const std::optional<YearMonth> far = MonthOf(366.0 * 1e6, *days);
  ASSERT_TRUE(far);
  EXPECT_GT(far->year, 1990 + 1000000);
  // This is exactly a million NoLeap years, so the instant is 1 January of year -998030 and the
  // year can be compared for equality.
  const std::optional<YearMonth> past = MonthOf(-86400.0 * 365.0 * 1e6, *seconds);
  ASSERT_TRUE(past);
  EXPECT_EQ(past->year, 1970 - 1000000);
  // The same 4.1e8 days written in seconds: the limit must apply to the elapsed time, not to the
  // bare number.
  EXPECT_FALSE(MonthOf(86400.0 * 4.1e8, *seconds));
  // The farthest reference year and time still give the year they mean.
  const std::optional<TimeUnits> farthest =
      ParseTimeUnits("days since 9999999-01-01", Calendar::ProlepticGregorian);
  ASSERT_TRUE(farthest);
  const std::optional<YearMonth> beyond = MonthOf(4e8, *farthest);
  ASSERT_TRUE(beyond);
  EXPECT_GT(beyond->year, 9999999 + 1000000);
  EXPECT_LT(beyond->year, 9999999 + 1100000);
}

TEST(CfTime, RefusesWhatIsNotCfTime) {
  EXPECT_FALSE(ParseCalendar("lunar"));
  // 4294967297 is 2^32 + 1 and 4294967296 is 2^32. Cut to 32 bits they would become month 1, day 1
  // and hour 0, all valid, so the texts must be refused before such a cut.
  for (const char* text :
       {"days", "months since 1990-01-01", "days since yesterday", "days since 1990-02-30",
        "days since 1990-01-01 25:00",
        // Numbers that would overflow when read.
        "days since 99999999999-01-01", "days since 1990-4294967297-01",
        "days since 1990-01-4294967297", "days since 1990-01-01 4294967296:00"}) {
    EXPECT_FALSE(ParseTimeUnits(text, Calendar::Standard)) << text;
  }
}

TEST(CfTime, MonthDaysFollowTheCalendar) {
  EXPECT_EQ(DaysInMonth(2000, 2, Calendar::Standard), 29);
  EXPECT_EQ(DaysInMonth(1900, 2, Calendar::Standard), 28);
  EXPECT_EQ(DaysInMonth(1900, 2, Calendar::Julian), 29);
  EXPECT_EQ(DaysInMonth(2000, 2, Calendar::NoLeap), 28);
  EXPECT_EQ(DaysInMonth(2001, 2, Calendar::AllLeap), 29);
  EXPECT_EQ(DaysInMonth(2001, 1, Calendar::Day360), 30);
  // Days 5 to 14 do not exist in this month: 1 to 4 and 15 to 31 leave 4 + 17 = 21.
  EXPECT_EQ(DaysInMonth(1582, 10, Calendar::Standard), 21);
}

TEST(CfTime, MonthlySeriesMustBeWholeYearsFromJanuary) {
  const auto years = [](int first, int startMonth, int count) {
    std::vector<YearMonth> months;
    for (int i = 0; i < count; ++i) {
      const int index = startMonth - 1 + i;
      months.push_back({first + index / 12, index % 12 + 1});
    }
    return months;
  };
  std::string error;
  EXPECT_EQ(FirstYearOfMonthlySeries(years(1991, 1, 36), error), 1991);
  struct Case {
    std::vector<YearMonth> months;
    const char* error;
  };
  std::vector<YearMonth> gap = years(1991, 1, 24);
  // Index 5 is June 1991, so July becomes the sixth step, counted from 1. January 1993 brings the
  // length back to 24, so the count alone cannot reveal the gap.
  gap.erase(gap.begin() + 5);
  gap.push_back({1993, 1});
  std::vector<YearMonth> repeated = years(1991, 1, 24);
  // 24 steps from January to December remain, with March standing in April's place: start, end and
  // length all look right.
  repeated[3] = repeated[2];
  const Case kCases[] = {
      {years(1991, 3, 24), "starts in March 1991, not January"},
      {years(1991, 1, 18), "ends in June 1992, not December"},
      {gap, "step 6 goes from 05/1991 to 07/1991"},
      {repeated, "step 4 goes from 03/1991 to 03/1991"},
      {{}, "has no time steps"},
  };
  for (const Case& c : kCases) {
    error.clear();
    EXPECT_FALSE(FirstYearOfMonthlySeries(c.months, error)) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace grid
