// The three tables of smr-batch (years, stations, calendars) as columns of
// plain values, simulated station by station on a few threads, the rows
// grouped into stations as smr-batch groups them (smr::input::GroupRows).
// The column order and meaning are those of batch/README.md.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "python/blocks.h"
#include "smr/climate_table.h"
#include "smr/model.h"
#include "smr/year_columns.h"

namespace smr_python {

// Regime codes shared with the grids: 0 is missing, then the enum order.
std::int8_t MoistureCode(smr::MoistureRegime regime);
std::int8_t TemperatureCode(smr::TemperatureClass kind);

// The year table's quantities (smr/year_columns.h) by kind: the values of
// the columns of one kind, row by row, in the table's order.
inline constexpr std::size_t kRealColumns = smr::ColumnsOfKind(smr::ColumnKind::Real);
inline constexpr std::size_t kCountColumns = smr::ColumnsOfKind(smr::ColumnKind::Count);
inline constexpr std::size_t kFlagColumns = smr::ColumnsOfKind(smr::ColumnKind::Flag);
inline constexpr std::size_t kTemperatureColumns =
    smr::ColumnsOfKind(smr::ColumnKind::TemperatureClass);
inline constexpr std::size_t kMoistureColumns = smr::ColumnsOfKind(smr::ColumnKind::MoistureRegime);

// The day counts of one year, in the table's order.
std::array<std::int16_t, kCountColumns> YearCounts(const smr::YearResult& year);

struct YearColumns {  // one row per station-year (and WHC of a sweep)
  std::vector<std::size_t> input;  // the row of the input it comes from
  std::vector<std::string> code;
  std::vector<float> whc;  // the WHC it was simulated with
  std::vector<std::int16_t> year;
  std::vector<std::int32_t> position;       // from 1 within the station
  std::vector<double> latitude, longitude;  // as given; NaN: no longitude
  std::vector<char> hemisphere;
  std::vector<float> reals;                     // kRealColumns per row; NaN: no value
  std::vector<std::int16_t> counts;             // kCountColumns per row
  std::vector<std::uint8_t> flags;              // kFlagColumns per row
  std::vector<std::int8_t> temperatureClasses;  // kTemperatureColumns per row, as codes
  std::vector<std::int8_t> moistureRegimes;     // kMoistureColumns per row, as codes
  std::vector<std::int8_t> days;                // 360 per row: the calendar
};

struct StationColumns {  // one row per station (and WHC of a sweep)
  std::vector<std::size_t> input;  // the station's first row of the input
  std::vector<std::string> code;
  std::vector<float> whc;
  std::vector<double> latitude, longitude;
  std::vector<std::int16_t> firstYear, lastYear;
  std::vector<std::int32_t> years;
  std::vector<std::int8_t> temperatureRegime;  // the most frequent one
  std::vector<std::uint8_t> temperatureRegimeIso;
  std::vector<float> meanAnnualSoilTemperature, summerSoilTemperature, winterSoilTemperature,
      annualPrecipitation, annualPet;
  std::vector<float> frequency;        // 14 per row; NaN for a one-year station
  std::vector<std::uint8_t> frequent;  // 14 per row; meaningless for a one-year station
  std::vector<std::int8_t> moistureRegime;
};

// The rows of a table as the model runs them: each one's record
// (normalised and usable), and what the tables show of it beside.
struct Rows {
  std::span<const smr::StationYear> records;
  std::span<const std::string> code;  // the tables' id
  std::span<const double> latitude;   // as given
  std::span<const double> longitude;  // as given; NaN: none
  // The row's own WHC (its station's rows agree: smr::input::GroupRows);
  // empty, or none: the run's.
  std::span<const std::optional<float>> whc;
};

struct Tables {
  YearColumns years;  // in the groups' order
  StationColumns stations;
};

// Simulates the rows grouped into stations as `groups` says, with
// `threads` threads (0: one per core), calling `between` after each block
// of stations. Each station with its own WHC, else the constants'; with a
// `sweep`, each station once for each of its WHCs, its rows for each in
// turn in every table, whatever the rows' own.
Tables SimulateTables(const smr::input::RowGroups& groups, const Rows& rows,
                      const smr::ModelConstants& constants, std::span<const float> sweep,
                      int threads, const BetweenBlocks& between);

}  // namespace smr_python
