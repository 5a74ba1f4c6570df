// The year table: every quantity that one simulated year gives, as the
// columns of a table, in the order of smr-batch's --years columns after the
// station's own (station, code, year, position, latitude, longitude,
// hemisphere). Each column has its name, its unit, its kind and how to read
// it from a YearResult. Every front end's year columns are made from this
// one table: smr-batch's CSV and JSON Lines, the Python tables, the day
// counts of the Python grids and smr-grid's value bands.
//
//   for (const smr::YearColumn& column : smr::kYearColumns) {
//     if (column.kind == smr::ColumnKind::Count) use(column.name, column.Count(year));
//   }
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "smr/model.h"

namespace smr {

enum class ColumnKind : std::uint8_t {
  Real,              // a float in the column's unit; a NaN or infinity is no value
  Count,             // whole days
  Flag,              // true or false
  TemperatureClass,  // the class of the year's temperature regime (RegimeName, codes.h)
  MoistureRegime,    // the year's moisture regime (RegimeName, codes.h)
};

struct YearColumn {
  // Lower-case ASCII letters, digits and underscores, at most 64 of them.
  std::string_view name;
  std::string_view unit;  // "mm", "°C" (UTF-8), "days"; empty for the other kinds
  ColumnKind kind = ColumnKind::Real;
  // A quantity of several values (the months of pet_01 to pet_12, the
  // conditions of condition_01 to condition_14) is one column per value:
  // this one is value `element` (from 0) of `elements`. 0 of 1 otherwise.
  std::uint8_t element = 0;
  std::uint8_t elements = 1;
  bool valueBand = false;  // one of smr-grid's value bands (--bands)
  // The reader of the column's kind; those of the other kinds are null.
  float (*real)(const YearResult& year, std::size_t element) = nullptr;
  std::int32_t (*count)(const YearResult& year, std::size_t element) = nullptr;
  bool (*flag)(const YearResult& year, std::size_t element) = nullptr;
  smr::TemperatureClass (*temperatureClass)(const YearResult& year) = nullptr;
  smr::MoistureRegime (*moistureRegime)(const YearResult& year) = nullptr;

  constexpr float Real(const YearResult& year) const { return real(year, element); }
  constexpr std::int32_t Count(const YearResult& year) const { return count(year, element); }
  constexpr bool Flag(const YearResult& year) const { return flag(year, element); }
};

namespace detail {

using RealReader = float (*)(const YearResult&, std::size_t);
using CountReader = std::int32_t (*)(const YearResult&, std::size_t);
using FlagReader = bool (*)(const YearResult&, std::size_t);

// The names of a numbered quantity, "pet_01" to "pet_12": the characters
// live here, the table's names point at them.
template <std::size_t N>
struct NumberedNames {
  std::array<std::array<char, 24>, N> text{};
  std::size_t size = 0;
};

template <std::size_t N>
constexpr NumberedNames<N> Numbered(std::string_view prefix) {
  NumberedNames<N> names;
  names.size = prefix.size() + 2;
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t k = 0; k < prefix.size(); ++k) names.text[i][k] = prefix[k];
    names.text[i][prefix.size()] = static_cast<char>('0' + (i + 1) / 10);
    names.text[i][prefix.size() + 1] = static_cast<char>('0' + (i + 1) % 10);
  }
  return names;
}

inline constexpr NumberedNames<12> kPetNames = Numbered<12>("pet_");
inline constexpr NumberedNames<kConditionCount> kConditionNames =
    Numbered<kConditionCount>("condition_");

template <std::size_t N>
constexpr std::array<YearColumn, N> EachColumn(const NumberedNames<N>& names, std::string_view unit,
                                               ColumnKind kind, RealReader real, FlagReader flag) {
  std::array<YearColumn, N> columns{};
  for (std::size_t i = 0; i < N; ++i) {
    columns[i] = {std::string_view(names.text[i].data(), names.size),
                  unit,
                  kind,
                  static_cast<std::uint8_t>(i),
                  static_cast<std::uint8_t>(N),
                  false,
                  real,
                  nullptr,
                  flag};
  }
  return columns;
}

constexpr std::array<YearColumn, 1> RealColumn(std::string_view name, std::string_view unit,
                                               bool valueBand, RealReader real) {
  return {{{name, unit, ColumnKind::Real, 0, 1, valueBand, real}}};
}
constexpr std::array<YearColumn, 1> CountColumn(std::string_view name, bool valueBand,
                                                CountReader count) {
  return {{{name, "days", ColumnKind::Count, 0, 1, valueBand, nullptr, count}}};
}
constexpr std::array<YearColumn, 1> FlagColumn(std::string_view name, FlagReader flag) {
  return {{{name, "", ColumnKind::Flag, 0, 1, false, nullptr, nullptr, flag}}};
}

template <std::size_t... N>
constexpr std::array<YearColumn, (N + ...)> Join(const std::array<YearColumn, N>&... parts) {
  std::array<YearColumn, (N + ...)> all{};
  std::size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), all.begin() + static_cast<std::ptrdiff_t>(at)), at += N),
   ...);
  return all;
}

// The table, in column order: a new quantity is one more line here.
constexpr auto MakeYearColumns() {
  using Y = const YearResult&;
  using S = std::size_t;
  YearColumn temperatureClass{"temperature_regime", "", ColumnKind::TemperatureClass};
  temperatureClass.temperatureClass = [](Y y) { return y.temperatureRegime.kind; };
  YearColumn moistureRegime{"moisture_regime", "", ColumnKind::MoistureRegime};
  moistureRegime.moistureRegime = [](Y y) { return y.moistureRegime; };
  return Join(
      EachColumn(
          kPetNames, "mm", ColumnKind::Real, [](Y y, S m) { return y.pet[m]; }, nullptr),
      RealColumn("mean_annual_soil_temperature", "°C", true,
                 [](Y y, S) { return y.meanAnnualSoilTemperature; }),
      RealColumn("summer_soil_temperature", "°C", true,
                 [](Y y, S) { return y.summerSoilTemperature; }),
      RealColumn("winter_soil_temperature", "°C", true,
                 [](Y y, S) { return y.winterSoilTemperature; }),
      RealColumn("summer_winter_difference", "°C", true,
                 [](Y y, S) { return y.summerWinterDifference; }),
      std::array<YearColumn, 1>{temperatureClass},
      FlagColumn("temperature_regime_iso", [](Y y, S) { return y.temperatureRegime.iso; }),
      CountColumn("days_dry", true, [](Y y, S) { return y.stateDays[0]; }),
      CountColumn("days_partly_dry", true, [](Y y, S) { return y.stateDays[1]; }),
      CountColumn("days_moist", true, [](Y y, S) { return y.stateDays[2]; }),
      CountColumn("warm_days_dry", true, [](Y y, S) { return y.counts.warmDaysDry; }),
      CountColumn("warm_days_partly_dry", true, [](Y y, S) { return y.counts.warmDaysPartlyDry; }),
      CountColumn("warm_days_moist", true, [](Y y, S) { return y.counts.warmDaysMoist; }),
      CountColumn("longest_moist_run_year", true,
                  [](Y y, S) { return y.counts.longestMoistRunYear; }),
      CountColumn("longest_moist_run_above_8", true,
                  [](Y y, S) { return y.counts.longestMoistRunAbove8; }),
      CountColumn("longest_dry_run_after_summer_solstice", true,
                  [](Y y, S) { return y.counts.longestDryRunAfterSummerSolstice; }),
      CountColumn("longest_moist_run_after_winter_solstice", true,
                  [](Y y, S) { return y.counts.longestMoistRunAfterWinterSolstice; }),
      CountColumn("summer_half_not_dry_run", false,
                  [](Y y, S) { return y.counts.summerHalfNotDryRun; }),
      CountColumn("winter_half_not_dry_run", false,
                  [](Y y, S) { return y.counts.winterHalfNotDryRun; }),
      CountColumn("summer_half_moist_run", false,
                  [](Y y, S) { return y.counts.summerHalfMoistRun; }),
      CountColumn("winter_half_moist_run", false,
                  [](Y y, S) { return y.counts.winterHalfMoistRun; }),
      CountColumn("summer_half_days_dry", false,
                  [](Y y, S) { return y.counts.summerHalfStateDays[0]; }),
      CountColumn("summer_half_days_partly_dry", false,
                  [](Y y, S) { return y.counts.summerHalfStateDays[1]; }),
      CountColumn("summer_half_days_moist", false,
                  [](Y y, S) { return y.counts.summerHalfStateDays[2]; }),
      CountColumn("winter_half_days_dry", false,
                  [](Y y, S) { return y.counts.winterHalfStateDays[0]; }),
      CountColumn("winter_half_days_partly_dry", false,
                  [](Y y, S) { return y.counts.winterHalfStateDays[1]; }),
      CountColumn("winter_half_days_moist", false,
                  [](Y y, S) { return y.counts.winterHalfStateDays[2]; }),
      CountColumn("days_above_5", true, [](Y y, S) { return y.counts.daysAbove5; }),
      CountColumn("days_above_8", true, [](Y y, S) { return y.counts.daysAbove8; }),
      FlagColumn("all_months_wet", [](Y y, S) { return y.allMonthsWet; }),
      std::array<YearColumn, 1>{moistureRegime},
      EachColumn(kConditionNames, "", ColumnKind::Flag, nullptr,
                 [](Y y, S c) { return y.conditions[c]; }));
}

}  // namespace detail

inline constexpr auto kYearColumns = detail::MakeYearColumns();

// The columns of one kind, and the place of column `index` among them.
constexpr std::size_t ColumnsOfKind(ColumnKind kind) {
  std::size_t n = 0;
  for (const YearColumn& column : kYearColumns) n += column.kind == kind ? 1 : 0;
  return n;
}
constexpr std::size_t PlaceInKind(std::size_t index) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < index; ++i) n += kYearColumns[i].kind == kYearColumns[index].kind;
  return n;
}

namespace detail {
constexpr bool NamesAreColumnNames() {
  for (std::size_t i = 0; i < kYearColumns.size(); ++i) {
    const std::string_view name = kYearColumns[i].name;
    if (name.empty() || name.size() > 64) return false;
    for (const char c : name) {
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    for (std::size_t k = 0; k < i; ++k) {
      if (kYearColumns[k].name == name) return false;
    }
  }
  return true;
}
}  // namespace detail

static_assert(detail::NamesAreColumnNames(), "names unique, lower case, at most 64 characters");
static_assert(kYearColumns.front().name == "pet_01" && kYearColumns[11].name == "pet_12");
static_assert(kYearColumns.back().name == "condition_14");

}  // namespace smr
