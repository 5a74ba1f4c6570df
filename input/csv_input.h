// Climate records as CSV with a header row (RFC 4180): quoted fields with ""
// for a quote, separators and line ends inside quotes, LF, CR LF or CR-only
// line ends. The separator is a comma, a semicolon (numbers may then use a
// decimal comma) or a tab. The columns are found by name in the header; see
// batch/README.md for the schema. The records after the header may be cut
// into blocks on the reading thread (CsvBlockEnd) and parsed on others
// (ParseCsvBlock).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/blocks.h"
#include "input/byte_input.h"
#include "input/station_year.h"
#include "smr/climate.h"
#include "smr/input.h"

namespace smr::input {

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

// Whether a first line that is no plausible header still has a CSV
// header's shape, no classic record's: split on ',', ';' or tab it has at
// least 5 fields, and its columns 21 to 24 are not what a classic record
// has there, its latitude's degrees and minutes (digits and blanks only). A
// BOM is not skipped here.
bool HeaderShaped(std::string_view firstLine);

// The separator of a file read as CSV: the plausible header's, else the one
// that splits the first line into the most fields (',' on a tie).
char GuessSeparator(std::string_view firstLine);

// Whether a first line read as a CSV header (split on `separator`, else on
// GuessSeparator's) names `column` (lower case; any case, blanks and quotes
// around a name ignored).
bool HeaderNamesColumn(std::string_view firstLine, std::optional<char> separator,
                       std::string_view column);

// "','", "';'", "tab", as messages name a separator.
std::string SeparatorName(char separator);

// One CSV record with the numbers of the lines it starts and ends on (from
// 1): a record whose quotes hold line ends, or a bad one, may take several.
struct CsvRow {
  std::vector<std::string> fields;
  std::int64_t line = 0;
  std::int64_t lastLine = 0;
};

// Splits the input into records at `separator`. Empty lines are skipped. A
// quote opens a quoted field only as a field's first byte; elsewhere it is
// text. A bad record (an unterminated quote, text after a closing quote, a
// record longer than kMaxRecordBytes) is consumed whole and reported with
// its reason. It ends at the first line end after the byte that made it
// bad, every quote after that byte being text; only a quoted field that
// byte lies in goes on to its closing quote first. (An unterminated quote
// takes the rest of the input.) A CR not followed by LF ends a line as LF
// does. Next consumes no byte past the record it gives, so that the input
// may go on in blocks.
class CsvReader {
 public:
  static constexpr std::size_t kMaxRecordBytes = 1 << 20;

  // `firstLine`: the number of the input's first line, so that the rest of a
  // file read in blocks goes on with the lines of the blocks before it.
  // `maxRecordBytes` other than kMaxRecordBytes is for tests.
  explicit CsvReader(ByteInput& input, char separator = ',', std::int64_t firstLine = 1,
                     std::size_t maxRecordBytes = kMaxRecordBytes)
      : input_(input), separator_(separator), line_(firstLine), maxRecordBytes_(maxRecordBytes) {}
  [[nodiscard]] ReadOutcome Next(CsvRow& row, std::string& reason);

  // The line the reader is on: the first line plus the line ends consumed.
  std::int64_t line() const { return line_; }

 private:
  // Consumes the LF of a CR LF after the CR just read; counts the line.
  void EndLine(int c);
  // Sets the row's last line: `lineEnd`, its last byte ended the line before.
  void Ended(CsvRow& row, bool lineEnd) const { row.lastLine = lineEnd ? line_ - 1 : line_; }
  // Consumes the rest of a record past the bound.
  ReadOutcome TooLong(CsvRow& row, std::string& reason, bool inQuotes);

  ByteInput& input_;
  char separator_;
  std::int64_t line_;
  std::size_t maxRecordBytes_;
};

// The length of the longest prefix of `unread`, which starts where a record
// does, made of whole records as CsvReader consumes them (bad ones included)
// and of at most `size` bytes; when no record ends within `size` bytes, the
// shortest such prefix; npos when no record is known to end within `unread`.
// `atEnd`: nothing follows `unread`, so its end ends the last record; else a
// CR as its last byte is no known record end, as an LF may follow. Empty
// lines go with the record after them (at the end, with the last one). The
// separator is not a quote, CR or LF.
std::size_t CsvBlockEnd(std::string_view unread, std::size_t size, char separator, bool atEnd,
                        std::size_t maxRecordBytes = CsvReader::kMaxRecordBytes);

// Where each column is; -1 for an optional column that is absent.
struct CsvSchema {
  int station = -1;
  int year = -1;
  int latitude = -1;
  int longitude = -1;
  int code = -1;
  int units = -1;
  int whc = -1;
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
                                       const CsvDialect& dialect, ClassicRecord& record,
                                       RecordFacts& facts, std::string& reason);

// A row as a record of the input: CsvRowToStationYear's, usable (see
// FindUnusable) and normalised, its key and name the whole station
// field; its source and line are not set. False with the reason otherwise.
[[nodiscard]] bool CsvRowToRecord(const CsvRow& row, const CsvSchema& schema,
                                  const CsvDialect& dialect, InputRecord& record,
                                  std::string& reason);

// Parses a block of whole records as CsvBlockEnd cuts them, on any thread:
// each record goes to the sink, a good one through CsvRowToRecord, a bad one
// with the reason the sequential reader gives, its line counted from 0 at
// the block's first line. Returns the line ends the block holds, so that the
// next block's first line is this one's plus them.
std::int64_t ParseCsvBlock(std::string_view block, const CsvSchema& schema,
                           const CsvDialect& dialect, BlockSink& sink);

// The values of one row, read and within their ranges: a station name that
// is not empty, a year, a latitude of -90 to 90 and a longitude of -180 to
// 180 (none: missing), the monthly values in the row's units.
struct ClimateRowValues {
  std::string_view station;
  std::string_view code;  // blanks around it ignored
  std::int16_t year = 0;
  double latitude = 0.0;
  std::optional<double> longitude;
  std::optional<float> whc;
  bool english = false;
  std::array<float, 12> temperature{};
  std::array<float, 12> precipitation{};
};

// The record and facts of CsvRowToStationYear from values already read.
void ValuesToStationYear(const ClimateRowValues& values, ClassicRecord& record, RecordFacts& facts);

}  // namespace smr::input
