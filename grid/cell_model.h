// The model over the cells of a window of a grid: every cell is one station
// whose years are the grid's years, and its results are small integer codes
// (smr/codes.h) and, when asked for, values. A cell with any missing month
// (NaN) or a value the model cannot use has every output missing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/cell_years.h"
#include "smr/model.h"
#include "smr/year_columns.h"

namespace grid {

// The quantities of one year in the values file, in this order: the year
// table's columns marked as value bands (smr/year_columns.h).
struct ValueField {
  std::string_view name;  // the year table's column name
  const smr::YearColumn* column = nullptr;
  // The value as the band holds it; a count of days as a float.
  float Get(const smr::YearResult& year) const {
    return column->kind == smr::ColumnKind::Count ? static_cast<float>(column->Count(year))
                                                  : column->Real(year);
  }
};

namespace detail {
constexpr std::size_t CountValueBands() {
  std::size_t n = 0;
  for (const smr::YearColumn& column : smr::kYearColumns) n += column.valueBand ? 1 : 0;
  return n;
}
constexpr std::array<ValueField, CountValueBands()> ValueFields() {
  std::array<ValueField, CountValueBands()> fields{};
  std::size_t f = 0;
  for (const smr::YearColumn& column : smr::kYearColumns) {
    if (column.valueBand) fields[f++] = {column.name, &column};
  }
  return fields;
}
}  // namespace detail

inline constexpr std::array<ValueField, detail::CountValueBands()> kValueFields =
    detail::ValueFields();
// Only reals and counts can be a band's values.
static_assert([] {
  for (const ValueField& field : kValueFields) {
    if (field.column->kind != smr::ColumnKind::Real &&
        field.column->kind != smr::ColumnKind::Count) {
      return false;
    }
  }
  return true;
}());

// The climate of a window of cells: cell c's month m of year y at
// [(c * years + y) * 12 + m], January first; degrees C and mm, NaN missing.
struct WindowClimate {
  std::size_t cells = 0;
  std::size_t years = 0;
  std::vector<float> temperature;
  std::vector<float> precipitation;
  std::vector<double> latitude;  // [cell], degrees north
  // [cell], mm, NaN where the soil has none; empty: the constants' WHC for
  // every cell.
  std::vector<float> whc;
};

// The WHC cell `cell` is simulated with, mm; NaN when it has none. Every
// check of a cell's WHC (the plausibility rules) looks at this one.
inline float WhcOf(const WindowClimate& climate, std::size_t cell,
                   const smr::ModelConstants& constants) {
  return climate.whc.empty() ? constants.wtc : climate.whc[cell];
}

// The outputs of the window, band by band: band b of cell c at [b * cells + c].
// Class bands: the station moisture regime, the station temperature regime,
// then each year's moisture regime (code 0 missing). Value bands, when
// wanted: each field of kValueFields for every year, field by field (NaN
// missing).
struct WindowResult {
  std::vector<std::uint8_t> classes;
  std::vector<float> values;
  std::size_t unusableCells = 0;  // cells left missing for a value the model cannot use
  std::optional<std::size_t> firstUnusableCell;
  std::string firstUnusableReason;  // "temperature of May is out of range (120.0)"
  std::size_t noWhcCells = 0;       // complete cells left missing for want of a WHC
  std::optional<std::size_t> firstNoWhcCell;
};

inline std::size_t ClassBandCount(std::size_t years) { return 2 + years; }
inline std::size_t ValueBandCount(std::size_t years) { return kValueFields.size() * years; }

// Simulates every cell of the window, each with its own WHC.
WindowResult SimulateWindow(const WindowClimate& climate, const smr::ModelConstants& constants,
                            bool withValues);

// The series of one cell of the window, as smr::input::ReadCell takes it.
smr::input::CellSeries CellOf(const WindowClimate& climate, std::size_t cell);

}  // namespace grid
