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

#include "smr/model.h"

namespace grid {

// The quantities of one year in the values file, in this order.
struct ValueField {
  std::string_view name;  // the year table's column name
  float (*get)(const smr::YearResult& year);
};
extern const std::array<ValueField, 16> kValueFields;

// The climate of a window of cells: cell c's month m of year y at
// [(c * years + y) * 12 + m], January first; degrees C and mm, NaN missing.
struct WindowClimate {
  std::size_t cells = 0;
  std::size_t years = 0;
  std::vector<float> temperature;
  std::vector<float> precipitation;
  std::vector<double> latitude;  // [cell], degrees north
};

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
};

inline std::size_t ClassBandCount(std::size_t years) { return 2 + years; }
inline std::size_t ValueBandCount(std::size_t years) { return kValueFields.size() * years; }

// Simulates every cell of the window.
WindowResult SimulateWindow(const WindowClimate& climate, const smr::ModelConstants& constants,
                            bool withValues);

// The station-years of one cell as the model takes them: metric, the
// latitude split into degrees and whole minutes as smr-batch's CSV reader
// does, years numbered from 1.
std::vector<smr::StationYear> CellYears(const WindowClimate& climate, std::size_t cell);

}  // namespace grid
