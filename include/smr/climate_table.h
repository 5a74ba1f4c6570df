// Station-years as a table of columns, the way a binding of the model into
// another language holds them: the input smr-batch reads turned into such
// columns, one row of them made into a record as smr-batch's CSV reader
// makes one, and the rows grouped into stations with smr-batch's row-order
// warnings. Rows are named by their position in the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "smr/climate.h"

namespace smr::input {

// smr-batch's CSV input columns, one row a station-year, English units
// already converted.
struct ClimateColumns {
  std::vector<std::string> station;  // the whole text, as smr-batch's tables show it
  std::vector<std::string> code;     // the whole id, blanks around it removed
  std::vector<std::int16_t> year;
  std::vector<double> latitude;      // decimal degrees as given, negative in the south
  std::vector<double> longitude;     // as given, negative in the west; NaN: missing
  std::vector<float> temperature;    // 12 a row, January first, degrees C
  std::vector<float> precipitation;  // 12 a row, mm
};

// What smr-batch tells on standard error while it reads, in input order.
struct ClimateMessage {
  bool badRecord = false;  // a skipped record, "FILE:LINE: reason"; else a note on the input
  std::string text;        // "FILE:LINE: warning: ..." for a note
};

enum class TableFailure : std::uint8_t {
  None,
  File,    // a file that cannot be opened or read
  Header,  // a CSV header without its required columns
};

struct ClimateTable {
  ClimateColumns columns;
  std::vector<ClimateMessage> messages;
  TableFailure failure = TableFailure::None;
  std::string fatal;     // smr-batch's whole message, with `failure`
  bool stopped = false;  // by the caller, before the end of the input
};

// Reads the files in order as one sequence of station-years, as smr-batch
// reads them (each file classic or CSV by its first line). Stops after the
// first bad record when `strict`. Runs on the caller's thread alone;
// `between`, when given, is called there after every kTableBlock records,
// and stops the reading (the columns hold what was read) by returning false.
inline constexpr std::size_t kTableBlock = 1 << 16;
ClimateTable ReadClimateTable(const std::vector<std::string>& paths, bool strict,
                              const std::function<bool()>& between = {});

// One row of the columns as a caller holds it, before any check.
struct ClimateRow {
  std::string_view station;  // whole text; the model keeps the first 16 bytes
  std::string_view code;     // blanks around it ignored
  std::string_view units;    // "metric" (also empty) or "english", in any case
  double year = 0.0;         // a whole number, -32768 to 32767
  double latitude = 0.0;     // -90 to 90
  double longitude = 0.0;    // -180 to 180; NaN: none given
  std::array<double, 12> temperature{};
  std::array<double, 12> precipitation{};
};

// The record of `row` as smr-batch's CSV reader makes it (the latitude cut
// to the whole minute towards the equator, the values rounded to single
// precision), checked by the rules that make a CSV record bad and that the
// model's records must pass, then normalised to degrees C and mm; `code` is
// the id the tables show. None when the row can be simulated; else the
// reason, naming the column or the field ("latitude: 91 is outside -90 to
// 90 degrees", "precipitation of May is negative (-99.9), a missing value?").
[[nodiscard]] std::optional<std::string> RowToStationYear(const ClimateRow& row,
                                                          smr::StationYear& record,
                                                          std::string& code);

// How a binding's warnings name rows: "climate row 12: ..." and "(from row
// 11)", counted from `firstRow` (0 in Python, 1 in R); `remedy` ends the
// warning of a station whose rows are apart.
struct RowNaming {
  std::int64_t firstRow = 0;
  std::string_view remedy;
};

// The rows grouped into stations as smr-batch groups its records:
// consecutive rows with the same station text form one station; with
// `byStation` every row of a text does, wherever it stands (--group-by
// station: stations in the order of their first row, each one's years
// sorted stably). `code` is the tables' id of each row, for the warnings.
struct RowGroups {
  std::vector<std::size_t> order;         // the rows in the order simulated
  std::vector<std::size_t> stationStart;  // where each station starts in `order`
  std::vector<std::string> warnings;      // smr-batch's row-order warnings
};
RowGroups GroupRows(std::span<const std::string> station, std::span<const std::int16_t> year,
                    std::span<const std::string> code, bool byStation, const RowNaming& naming);

}  // namespace smr::input
