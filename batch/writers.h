// The tabular outputs of a batch run, as CSV (RFC 4180 quoting, LF line
// ends, a header row) or JSON Lines (one object per line, always valid
// UTF-8): one row per station-year, one per station, one calendar per
// station-year. Column names and value forms are listed in batch/README.md.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "smr/input.h"
#include "smr/model.h"

namespace batch {

enum class OutputFormat : std::uint8_t { Csv, JsonLines };
enum class OutputKind : std::uint8_t { Years, Stations, Calendars };

// Appends one CSV field, quoted when it holds a comma, quote, CR or LF
// (quotes doubled).
void AppendCsvField(std::string& out, std::string_view text);
// Appends a JSON string literal: quote and backslash escaped, control
// characters as \u00XX, bytes that are not valid UTF-8 replaced by U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);
// Appends the shortest decimal form that reads back as the same float
// ("8.42", "-1.5", "0"); negative zero is written as 0.
void AppendShortestFloat(std::string& out, float value);

// Lays out one row value by value. The same calls in header mode write the
// CSV header (and nothing for JSON Lines), so the header and the rows cannot
// disagree. A row is formatted into a buffer of the writer's own and
// appended to `out` whole by Finish. (The year rows, written by the million,
// are laid out by a faster cursor of writers.cc with the same calls.)
// Names are column names: at most 64 ASCII letters, digits and underscores.
class RowWriter {
 public:
  RowWriter(OutputFormat format, bool header, std::string& out);
  ~RowWriter();
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;
  void Text(std::string_view name, std::string_view value);
  void Integer(std::string_view name, std::int64_t value);
  // Non-finite values are empty in CSV and null in JSON.
  void Real(std::string_view name, float value);
  // At most `decimals` decimals, trailing zeros dropped.
  void Decimal(std::string_view name, double value, int decimals);
  // The shortest form that reads back as the same double; none: empty in
  // CSV, null in JSON.
  void Shortest(std::string_view name, std::optional<double> value);
  void Boolean(std::string_view name, bool value);
  // No value: empty in CSV, null in JSON.
  void Null(std::string_view name);
  // JSON: one array `jsonName`; CSV: one column per code, named
  // csvPrefix followed by the position from 001.
  void Codes(std::string_view jsonName, std::string_view csvPrefix,
             std::span<const std::int16_t> codes);
  void Finish();

 private:
  // Starts the value of column `name`: its separator and, in JSON, its key.
  // False in header mode, where the name is written instead and no value
  // follows.
  bool Value(std::string_view name);
  void NoValue();
  // Room for `count` bytes (at most kRoom) at the end of the buffer.
  char* Room(std::size_t count) {
    if (used_ + count > kRoom) Flush();
    return buffer_ + used_;
  }
  void Put(char c) { *Room(1) = c, ++used_; }
  void Put(std::string_view text);
  void Flush();

  static constexpr std::size_t kRoom = 2048;
  OutputFormat format_;
  bool header_;
  std::string& out_;
  bool first_ = true;
  std::size_t used_ = 0;
  char buffer_[kRoom];
};

// The CSV header line of an output; empty for JSON Lines. `withWhc`: the
// table has a whc column, after code (a sweep, or inputs that give each
// station's WHC).
std::string HeaderLine(OutputKind kind, OutputFormat format, bool withWhc = false);

// One value of a row as its table's column holds it.
struct RowValue {
  enum class Kind : std::uint8_t { Text, Integer, Real, Coordinate, Boolean, Null };
  Kind kind = Kind::Null;
  std::string text;          // Text: the bytes given
  std::int64_t integer = 0;  // Integer
  float real = 0.0f;         // Real: finite, never -0
  double coordinate = 0.0;   // Coordinate: decimal degrees as given, finite, never -0
  bool truth = false;        // Boolean
};

// A column of a table: its name and the kind of its values (never Null).
struct RowColumn {
  std::string name;
  RowValue::Kind kind = RowValue::Kind::Text;
};

// The columns of the station table (--stations), in order.
const std::vector<RowColumn>& StationColumns(bool withWhc = false);

// The station row of one simulated station as typed values, in the order
// of StationColumns; `facts` as for AppendStationRows.
std::vector<RowValue> StationValues(std::string_view stationName,
                                    std::span<const smr::input::RecordFacts> facts,
                                    const smr::StationResult& result,
                                    std::optional<float> whc = std::nullopt);

// Appends the row of `values` (in the order of `columns`) as RowWriter
// writes the same values, a line end included.
void AppendTypedRow(OutputFormat format, const std::vector<RowColumn>& columns,
                    std::span<const RowValue> values, std::string& out);

// `text` with every byte that starts no valid UTF-8 sequence replaced by
// U+FFFD, as AppendJsonString writes it.
std::string ValidUtf8(std::string_view text);

// Appends one Coordinate value as RowWriter::Shortest writes it.
void AppendShortestDouble(std::string& out, double value);

// Appends the rows of one simulated station: `stationName` as the input
// gave it, `facts` those of each year in `result` (or none at all: the
// codes and coordinates of the model's records are shown instead). `whc`:
// the WHC the station was simulated with, for a table that has the column.
void AppendStationRows(OutputKind kind, OutputFormat format, std::string_view stationName,
                       std::span<const smr::input::RecordFacts> facts,
                       const smr::StationResult& result, std::string& out,
                       std::optional<float> whc = std::nullopt);

}  // namespace batch
