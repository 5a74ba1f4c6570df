/*
 * Describes the columns of the year, station and calendar tables as lists of a name, a kind and a
 * way to get the value. A column either has a getter, which turns a source row into a double, or
 * points to one of the model's own quantities, for which QuantityKind and QuantityValue give the
 * kind and the number. The order in which entries are appended is the order of the columns. Each
 * list exists with and without a whc column; both are built once and then shared by reference.
 */
#include "columns.h"

#include <cmath>
#include <cstdio>

#include "smr/codes.h"

namespace smr_r {
namespace {

// `digits` is the least width, filled with zeros: prefix "day_", number 7 and 3 digits give
// "day_007". The text is cut at 31 characters, far more than the prefixes used here need.
std::string Numbered(const char* prefix, std::size_t number, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%0*zu", prefix, digits, number);
  return text;
}

using Year = YearSource;
using Station = StationSource;

// The station's own columns of a year row, which the year table and the
// calendar table share.
std::vector<YearColumn> YearHead(bool withWhc) {
  // These two have no getter, since their values are text and a getter can return only a number.
  std::vector<YearColumn> c = {{"station", Kind::Station}, {"code", Kind::Code}};
  if (withWhc) {
    c.push_back({"whc", Kind::Real, [](const Year& y, std::size_t) -> double { return y.whc; }});
  }
  c.insert(c.end(), {
                        {"year", Kind::Integer,
                         [](const Year& y, std::size_t) -> double { return y.year.record.year; }},
                        {"position", Kind::Integer,
                         [](const Year& y, std::size_t) -> double { return y.position; }},
                    });
  return c;
}

// Puts the shared head first, then the coordinates, then every quantity of the model's table in
// its own order, so a quantity added there appears here without a change.
std::vector<YearColumn> MakeYearColumns(bool withWhc) {
  std::vector<YearColumn> c = YearHead(withWhc);
  c.push_back({"latitude", Kind::Degrees, [](const Year& y, std::size_t) { return y.latitude; }});
  c.push_back({"longitude", Kind::Degrees, [](const Year& y, std::size_t) { return y.longitude; }});
  c.push_back({"hemisphere", Kind::Hemisphere, [](const Year& y, std::size_t) {
                 // A code rather than a letter, because getters return doubles: 1 is north and 2
                 // is south.
                 return y.year.record.latitude.hemisphere == smr::Hemisphere::South ? 2.0 : 1.0;
               }});
  for (const smr::YearColumn& quantity : smr::kYearColumns) {
    // No getter here; the address of the quantity stands in for it. The loop variable has to be a
    // reference: the address of a copy would dangle after the turn, while the elements of
    // kYearColumns last as long as the program.
    c.push_back({std::string(quantity.name), QuantityKind(quantity), nullptr, 0, &quantity});
  }
  return c;
}

// Every getter expects a station with at least one year, as the first and last year and the
// temperature regime are read without a check.
std::vector<StationColumn> MakeStationColumns(bool withWhc) {
  std::vector<StationColumn> c = {{"station", Kind::Station}, {"code", Kind::Code}};
  if (withWhc) {
    c.push_back({"whc", Kind::Real, [](const Station& s, std::size_t) -> double { return s.whc; }});
  }
  // A station here has years, so its summary has a temperature regime.
  c.insert(
      c.end(),
      {
          {"latitude", Kind::Degrees, [](const Station& s, std::size_t) { return s.latitude; }},
          {"longitude", Kind::Degrees, [](const Station& s, std::size_t) { return s.longitude; }},
          {"first_year", Kind::Integer,
           [](const Station& s, std::size_t) -> double {
             // First in the order of the simulated years, just as last_year is the last in it;
             // neither is searched for as a minimum or maximum.
             return s.station.years.front().record.year;
           }},
          {"last_year", Kind::Integer,
           [](const Station& s, std::size_t) -> double {
             return s.station.years.back().record.year;
           }},
          {"years", Kind::Integer,
           [](const Station& s, std::size_t) {
             return static_cast<double>(s.station.years.size());
           }},
          {"temperature_regime", Kind::Temperature,
           [](const Station& s, std::size_t) -> double {
             // Only the class goes into this code; the iso variant is told by the logical column
             // that follows.
             return smr::TemperatureClassCode(s.station.summary.temperatureRegime->kind);
           }},
          {"temperature_regime_iso", Kind::Logical,
           [](const Station& s, std::size_t) -> double {
             return s.station.summary.temperatureRegime->iso;
           }},
          {"mean_annual_soil_temperature", Kind::Real,
           [](const Station& s, std::size_t) -> double {
             return s.station.summary.meanAnnualSoilTemperature;
           }},
          {"summer_soil_temperature", Kind::Real,
           [](const Station& s, std::size_t) -> double {
             return s.station.summary.summerSoilTemperature;
           }},
          {"winter_soil_temperature", Kind::Real,
           [](const Station& s, std::size_t) -> double {
             return s.station.summary.winterSoilTemperature;
           }},
          {"annual_precipitation", Kind::Real,
           [](const Station& s, std::size_t) -> double {
             return s.station.summary.annualPrecipitation;
           }},
          {"annual_pet", Kind::Real,
           [](const Station& s, std::size_t) -> double { return s.station.summary.annualPet; }},
      });
  // The frequencies are counted over two years or more only, as smr-batch
  // counts them: a one-year station has none.
  for (std::size_t k = 0; k < smr::kConditionCount; ++k) {
    // The getter captures nothing, so one function serves all conditions: k is stored beside it
    // and is meant to come back as `i`. Names count from 1 and the array from 0, so "frequency_01"
    // reads element 0.
    c.push_back({Numbered("frequency_", k + 1, 2), Kind::Real,
                 [](const Station& s, std::size_t i) -> double {
                   return s.station.years.size() < 2 ? std::nan("")
                                                     : s.station.conditionFrequencies[i];
                 },
                 k});
  }
  // A second loop rather than one shared with the frequencies, so that all frequency columns come
  // before the first frequent column.
  for (std::size_t k = 0; k < smr::kConditionCount; ++k) {
    c.push_back({Numbered("frequent_", k + 1, 2), Kind::Logical,
                 [](const Station& s, std::size_t i) -> double {
                   // -1 stands for no value, because 0 and 1 already mean false and true.
                   return s.station.years.size() < 2 ? -1.0 : s.station.frequentConditions[i];
                 },
                 k});
  }
  c.push_back({"moisture_regime", Kind::Moisture, [](const Station& s, std::size_t) -> double {
                 return smr::MoistureCode(s.station.stationRegime);
               }});
  return c;
}

// The calendar table repeats the head of the year table, adds only those quantities that are
// moisture regimes, and ends with one column per day.
std::vector<YearColumn> MakeCalendarColumns(bool withWhc) {
  std::vector<YearColumn> c = YearHead(withWhc);
  for (const smr::YearColumn& quantity : smr::kYearColumns) {
    // Tests the kind, not the name, so any moisture regime added to the model's table is picked up
    // here too.
    if (quantity.kind == smr::ColumnKind::MoistureRegime) {
      c.push_back({std::string(quantity.name), Kind::Moisture, nullptr, 0, &quantity});
    }
  }
  for (std::size_t d = 0; d < smr::kDaysPerYear; ++d) {
    // Three digits keep the day names equally long and in order when sorted as text; "day_001"
    // reads calendar element 0.
    c.push_back({Numbered("day_", d + 1, 3), Kind::Integer,
                 [](const Year& y, std::size_t i) -> double {
                   return static_cast<double>(y.year.calendar[i]);
                 },
                 d});
  }
  return c;
}

}  // namespace

// Maps the model's kinds to this table's kinds. The switch has no default, so a compiler that
// warns about unhandled enumerators can point out a new kind; the return after it serves only
// values outside the cases.
Kind QuantityKind(const smr::YearColumn& quantity) {
  switch (quantity.kind) {
    case smr::ColumnKind::Real:
      return Kind::Real;
    case smr::ColumnKind::Count:
      return Kind::Integer;
    case smr::ColumnKind::Flag:
      return Kind::Logical;
    case smr::ColumnKind::TemperatureClass:
      return Kind::Temperature;
    case smr::ColumnKind::MoistureRegime:
      return Kind::Moisture;
  }
  return Kind::Real;
}

// Must stay in step with QuantityKind: the number returned here is read according to the kind
// given there, such as 1.0 for a true Logical or a class code for a Temperature.
double QuantityValue(const smr::YearColumn& quantity, const smr::YearResult& year) {
  switch (quantity.kind) {
    case smr::ColumnKind::Real:
      return quantity.Real(year);
    case smr::ColumnKind::Count:
      return quantity.Count(year);
    case smr::ColumnKind::Flag:
      return quantity.Flag(year) ? 1.0 : 0.0;
    case smr::ColumnKind::TemperatureClass:
      return smr::TemperatureClassCode(quantity.temperatureClass(year));
    case smr::ColumnKind::MoistureRegime:
      return smr::MoistureCode(quantity.moistureRegime(year));
  }
  // Reached only for a kind without a case, where QuantityKind answers Real, so NaN fits as no
  // value.
  return std::nan("");
}

// Both lists are built on the first call, whichever is asked for. C++ guarantees that the
// initialisation of function statics happens once even with several threads, and the returned
// reference stays valid until the program ends.
const std::vector<YearColumn>& YearColumns(bool withWhc) {
  static const std::vector<YearColumn> kColumns = MakeYearColumns(false);
  static const std::vector<YearColumn> kWithWhc = MakeYearColumns(true);
  return withWhc ? kWithWhc : kColumns;
}

// Kept in the same way as the year columns; callers share the lists and cannot change them through
// the const reference.
const std::vector<StationColumn>& StationColumns(bool withWhc) {
  static const std::vector<StationColumn> kColumns = MakeStationColumns(false);
  static const std::vector<StationColumn> kWithWhc = MakeStationColumns(true);
  return withWhc ? kWithWhc : kColumns;
}

// The elements are of the year table's type, since a calendar row comes from the same source as a
// year row.
const std::vector<YearColumn>& CalendarColumns(bool withWhc) {
  static const std::vector<YearColumn> kColumns = MakeCalendarColumns(false);
  static const std::vector<YearColumn> kWithWhc = MakeCalendarColumns(true);
  return withWhc ? kWithWhc : kColumns;
}

}  // namespace smr_r
