// Climate records as CSV with a header row (RFC 4180): quoted fields with ""
// for a quote, commas and line ends inside quotes, CRLF or LF line ends. The
// columns are found by name in the header; see batch/README.md for the schema.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/byte_input.h"
#include "run/station_year.h"

namespace batch {

// One CSV record with the number of the line it starts on (from 1).
struct CsvRow {
  std::vector<std::string> fields;
  std::int64_t line = 0;
};

enum class CsvRead : std::uint8_t { Row, BadRow, End };

// Splits the input into records. Empty lines are skipped. A bad record (an
// unterminated quote, text after a closing quote, a record longer than
// kMaxRecordBytes) is consumed whole and reported with its reason.
class CsvReader {
 public:
  explicit CsvReader(ByteInput& input) : input_(input) {}
  [[nodiscard]] CsvRead Next(CsvRow& row, std::string& reason);

  static constexpr std::size_t kMaxRecordBytes = 1 << 20;

 private:
  ByteInput& input_;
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
// units not yet converted). The name is cut or padded to 16 characters, the
// code to 4; a negative latitude is southern, its minutes rounded (60 carries
// into the degrees). False with the reason for a wrong field count, a bad
// number or a value out of range.
[[nodiscard]] bool CsvRowToStationYear(const CsvRow& row, const CsvSchema& schema,
                                       smr::StationYear& record, std::string& reason);

// A signed decimal angle as whole degrees and rounded minutes (both
// non-negative); `negative` tells the sign. Minutes that round to 60 carry.
void SplitDegrees(double angle, std::int32_t& degrees, std::int32_t& minutes, bool& negative);

}  // namespace batch
