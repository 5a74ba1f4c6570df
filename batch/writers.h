// The tabular outputs of a batch run, as CSV (RFC 4180 quoting, LF line
// ends, a header row) or JSON Lines (one object per line, always valid
// UTF-8): one row per station-year, one per station, one calendar per
// station-year. Column names and value forms are listed in batch/README.md.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "batch/float_text.h"
#include "batch/record_facts.h"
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
// appended to `out` whole by Finish (rows are written by the million: the
// calls for numbers and booleans are inline, so that a column name's length
// is known where it is copied).
// Names are column names: at most 64 ASCII letters, digits and underscores.
class RowWriter {
 public:
  RowWriter(OutputFormat format, bool header, std::string& out);
  ~RowWriter();
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;
  void Text(std::string_view name, std::string_view value);
  void Integer(std::string_view name, std::int64_t value) {
    if (!Value(name)) return;
    constexpr std::size_t kDigits = 20;  // and a sign
    char* at = Room(kDigits);
    Advance(at, std::to_chars(at, at + kDigits, value).ptr);
  }
  // Non-finite values are empty in CSV and null in JSON.
  void Real(std::string_view name, float value) {
    if (!Value(name)) return;
    if (!std::isfinite(value)) return NoValue();
    if (value == 0.0f) value = 0.0f;  // no "-0"
    char* at = Room(kFloatTextRoom);
    Advance(at, WriteShortestFloat(at, value));
  }
  // At most `decimals` decimals, trailing zeros dropped.
  void Decimal(std::string_view name, double value, int decimals);
  // The shortest form that reads back as the same double; none: empty in
  // CSV, null in JSON.
  void Shortest(std::string_view name, std::optional<double> value);
  void Boolean(std::string_view name, bool value) {
    if (!Value(name)) return;
    static constexpr char kText[2][8] = {"false", "true"};
    std::memcpy(Room(8), kText[value ? 1 : 0], 8);
    used_ += value ? 4 : 5;
  }
  // No value: empty in CSV, null in JSON.
  void Null(std::string_view name) {
    if (Value(name)) NoValue();
  }
  // JSON: one array `jsonName`; CSV: one column per code, named
  // csvPrefix followed by the position from 001.
  void Codes(std::string_view jsonName, std::string_view csvPrefix,
             std::span<const std::int16_t> codes);
  void Finish();

 private:
  // Starts the value of column `name`: its separator and, in JSON, its key.
  // False in header mode, where the name is written instead and no value
  // follows.
  bool Value(std::string_view name) {
    if (header_) {
      HeaderName(name);
      return false;
    }
    const bool first = std::exchange(first_, false);
    if (format_ == OutputFormat::Csv) {
      if (!first) Put(',');
      return true;
    }
    // Column names need no escapes: `,"name":` in one go.
    char* at = Room(name.size() + 4);
    at[0] = first ? '{' : ',';
    at[1] = '"';
    CopyShort(at + 2, name.data(), name.size());
    std::memcpy(at + 2 + name.size(), "\":", 2);
    used_ += name.size() + 4;
    return true;
  }
  void HeaderName(std::string_view name);
  void NoValue() {
    if (format_ == OutputFormat::JsonLines) Put("null");
  }
  // Room for `count` bytes (at most kRoom) at the end of the buffer.
  char* Room(std::size_t count) {
    if (used_ + count > kRoom) Flush();
    return buffer_ + used_;
  }
  // The text written in the room from `at` ends at `end`.
  void Advance(const char* at, const char* end) { used_ += static_cast<std::size_t>(end - at); }
  void Put(char c) { *Room(1) = c, ++used_; }
  void Put(std::string_view text) {
    if (text.size() > kRoom) return PutLong(text);
    CopyShort(Room(text.size()), text.data(), text.size());
    used_ += text.size();
  }
  void PutLong(std::string_view text);
  void Flush();
  // Copies `size` bytes. A row's texts are a few bytes to a few dozen, their
  // lengths seldom known where they are compiled: overlapping moves of fixed
  // sizes cost less there than a call of memcpy.
  static void CopyShort(char* to, const char* from, std::size_t size) {
    if (size > 64) {
      std::memcpy(to, from, size);
    } else if (size > 32) {
      std::memcpy(to, from, 32);
      std::memcpy(to + size - 32, from + size - 32, 32);
    } else if (size >= 16) {
      std::memcpy(to, from, 16);
      std::memcpy(to + size - 16, from + size - 16, 16);
    } else if (size >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size > 0) {
      to[0] = from[0];
      to[size / 2] = from[size / 2];
      to[size - 1] = from[size - 1];
    }
  }

  static constexpr std::size_t kRoom = 2048;
  OutputFormat format_;
  bool header_;
  std::string& out_;
  bool first_ = true;
  std::size_t used_ = 0;
  char buffer_[kRoom];
};

// What a map shows of a station, as its table row gives it: the most
// frequent yearly temperature regime (plots::StationTemperatureRegime) and
// the means over the years of the year table's values (each year's float,
// summed in double, the mean as float; a year's precipitation and PET: every
// monthly float of the station summed in double, divided by the years).
// None and NaN for a station without years.
struct StationSummary {
  std::optional<smr::TemperatureRegime> temperatureRegime;
  float meanAnnualSoilTemperature = 0.0f;
  float summerSoilTemperature = 0.0f;
  float winterSoilTemperature = 0.0f;
  float annualPrecipitation = 0.0f;
  float annualPet = 0.0f;
};
StationSummary SummariseStation(const smr::StationResult& result);

// The CSV header line of an output; empty for JSON Lines.
std::string HeaderLine(OutputKind kind, OutputFormat format);

// Appends the rows of one simulated station: `stationName` as the input
// gave it, `facts` those of each year in `result` (or none at all: the
// codes and coordinates of the model's records are shown instead).
void AppendStationRows(OutputKind kind, OutputFormat format, std::string_view stationName,
                       std::span<const RecordFacts> facts, const smr::StationResult& result,
                       std::string& out);

}  // namespace batch
