// Climate records as CSV with a header row (RFC 4180): quoted fields with ""
// for a quote, separators and line ends inside quotes, LF, CR LF or CR-only
// line ends. The separator is a comma, a semicolon (numbers may then use a
// decimal comma) or a tab. The columns are found by name in the header; see
// batch/README.md for the schema.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/byte_input.h"
#include "batch/record_facts.h"
#include "run/station_year.h"
#include "smr/climate.h"

namespace batch {

// How the fields of a file are written.
struct CsvDialect {
  char separator = ',';
  bool decimalComma = false;  // with ';': "12,5" is 12.5 (no thousands separators)
  friend bool operator==(const CsvDialect&, const CsvDialect&) = default;
};

// The dialect of a separator: the decimal comma goes with ';' only.
CsvDialect DialectOf(char separator);

// The separator of a first line that is a plausible header: split on ',',
// ';' or tab (the one giving the most fields when several qualify), it has
// at least 3 fields and names `station` and at least one of `year`,
// `latitude`, `t01`, `p01` (any case, blanks and quotes around a name
// ignored). None for any other line.
std::optional<char> PlausibleHeaderSeparator(std::string_view firstLine);

// The separator of a file read as CSV: the plausible header's, else the one
// that splits the first line into the most fields (',' on a tie).
char GuessSeparator(std::string_view firstLine);

// "','", "';'", "tab", as messages name a separator.
std::string SeparatorName(char separator);

// One CSV record with the number of the line it starts on (from 1).
struct CsvRow {
  std::vector<std::string> fields;
  std::int64_t line = 0;
};

enum class CsvRead : std::uint8_t { Row, BadRow, End };

// Splits the input into records at `separator`. Empty lines are skipped. A
// bad record (an unterminated quote, text after a closing quote, a record
// longer than kMaxRecordBytes) is consumed whole and reported with its
// reason. A CR not followed by LF ends a line as LF does.
class CsvReader {
 public:
  explicit CsvReader(ByteInput& input, char separator = ',')
      : input_(input), separator_(separator) {}
  [[nodiscard]] CsvRead Next(CsvRow& row, std::string& reason);

  static constexpr std::size_t kMaxRecordBytes = 1 << 20;

 private:
  // Consumes the LF of a CR LF after the CR just read; counts the line.
  void EndLine(int c);

  ByteInput& input_;
  char separator_;
  std::int64_t line_ = 1;
};

// Where each column is; -1 for an optional column that is absent.
struct CsvSchema {
  int station = -1;
  int year = -1;
  int latitude = -1;
  int longitude = -1;
  int code = -1;
  int units = -1;
  std::array<int, 12> temperature{};    // t01 .. t12
  std::array<int, 12> precipitation{};  // p01 .. p12
  std::size_t fieldCount = 0;
};

// Finds the columns by name: case-insensitive, blanks around a name ignored,
// unknown names ignored. False with a message naming every missing required
// column, or a column named twice.
[[nodiscard]] bool ParseCsvHeader(const std::vector<std::string>& header, CsvSchema& schema,
                                  std::string& error);

// Builds the record as it would have been read from a classic line (English
// units not yet converted), and the facts as given: the whole code, the
// latitude and longitude as parsed. The record's name is cut or padded to 16
// characters, its code to 4; a negative latitude is southern, its minutes
// cut to the whole minute towards the equator so that the record falls in
// the day-length row of the latitude given. A year may be written as a real
// with no fraction ("1971.0"). False with the reason for a wrong field
// count, a bad number or a value out of range.
[[nodiscard]] bool CsvRowToStationYear(const CsvRow& row, const CsvSchema& schema,
                                       const CsvDialect& dialect, smr::StationYear& record,
                                       RecordFacts& facts, std::string& reason);

// The values of one row, read and within their ranges: a station name that
// is not empty, a year, a latitude of -90 to 90 and a longitude of -180 to
// 180 (none: missing), the monthly values in the row's units.
struct ClimateRowValues {
  std::string_view station;
  std::string_view code;  // blanks around it ignored
  std::int16_t year = 0;
  double latitude = 0.0;
  std::optional<double> longitude;
  bool english = false;
  std::array<float, 12> temperature{};
  std::array<float, 12> precipitation{};
};

// The record and facts of CsvRowToStationYear from values already read.
void ValuesToStationYear(const ClimateRowValues& values, smr::StationYear& record,
                         RecordFacts& facts);

}  // namespace batch
