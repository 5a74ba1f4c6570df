#include "input/csv_input.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "input/text.h"
#include "smr/model.h"

namespace smr::input {
namespace {

// Drops the rest of a record found bad, counting the lines consumed; true
// when the last byte consumed ends a line. Inside a quoted field the field
// goes on to its closing quote (a doubled quote stays in it); from there, as
// outside quotes, the record ends at the next line end (LF, CR LF or CR)
// and every quote is text: a record known to be bad opens no field, so one
// stray quote cannot take the rest of the input with it.
bool SkipRestOfRecord(ByteInput& input, std::int64_t& line, bool inQuotes) {
  bool lineEnd = false;
  while (inQuotes) {
    const int c = input.Get();
    if (c < 0) return lineEnd;
    if (c == '"') {
      if (input.Peek() != '"') break;  // the closing quote
      input.Get();
    }
    lineEnd = c == '\n' || (c == '\r' && input.Peek() != '\n');
    if (lineEnd) ++line;
  }
  for (int c = input.Get(); c >= 0; c = input.Get()) {
    if (c == '\r' && input.Peek() == '\n') c = input.Get();
    if (c == '\n' || c == '\r') {
      ++line;
      return true;
    }
  }
  return false;
}

// After a record too long to keep: its fields go, so that the memory it
// took is not held for the rest of the input.
void ReleaseFields(CsvRow& row) { std::vector<std::string>().swap(row.fields); }

std::string Quoted(std::string_view text) { return QuotedForMessage(text, 40); }

constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};

// The names of a header line split on `separator`, blanks and one pair of
// quotes around each removed, in lower case. The line ends at its first CR
// or LF (a file with CR-only line ends is peeked at as one long line).
std::vector<std::string> HeaderNames(std::string_view line, char separator) {
  line = line.substr(0, line.find_first_of("\r\n"));
  std::vector<std::string> names;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(line.find(separator, start), line.size());
    std::string_view name = Trim(line.substr(start, end - start));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
      name = Trim(name.substr(1, name.size() - 2));
    }
    names.push_back(ToLowerAscii(name));
    if (end == line.size()) return names;
    start = end + 1;
  }
}

bool IsPlausibleHeader(const std::vector<std::string>& names) {
  if (names.size() < 3) return false;
  bool station = false;
  bool other = false;
  for (const std::string& name : names) {
    station = station || name == "station";
    other = other || name == "year" || name == "latitude" || name == "t01" || name == "p01";
  }
  return station && other;
}

// A number in the file's dialect: with a decimal comma, one ',' stands for
// the point (a text holding both, or two commas, stays unreadable).
template <typename T>
bool ParseNumber(std::string_view text, const CsvDialect& dialect, T& value) {
  if (!dialect.decimalComma || text.find(',') == std::string_view::npos) {
    return ParseReal(text, value);
  }
  std::string pointed(text);
  pointed[pointed.find(',')] = '.';
  return pointed.find(',') == std::string::npos && ParseReal(pointed, value);
}

// A year as an integer, or as a real without a fraction ("1971.0", as
// pandas writes integers after a merge with missing values).
bool ParseYear(std::string_view text, const CsvDialect& dialect, std::int64_t& year) {
  if (ParseInteger(text, year)) return true;
  double real = 0.0;
  if (!ParseNumber(text, dialect, real) || real != std::floor(real) || std::fabs(real) > 1e9) {
    return false;
  }
  year = static_cast<std::int64_t>(real);
  return true;
}

// A required field that cannot be read: a missing-value mark is told as
// such, so that R's NA is not taken for a typing error; else `bad`.
std::string RequiredReason(std::string_view column, std::string_view text, std::string bad) {
  if (Trim(text).empty() || !IsMissingValue(text)) return bad;
  return Quoted(Trim(text)) + " stands for a missing value; " + std::string(column) +
         " is required";
}

// A numeric column that may be missing: a missing-value mark (IsMissingValue)
// leaves `value` empty; otherwise a number of `low` to `high`. False for any
// other text.
bool ReadOptionalNumber(std::string_view text, const CsvDialect& dialect, double low, double high,
                        std::optional<double>& value) {
  value.reset();
  if (IsMissingValue(text)) return true;
  double number = 0.0;
  if (!ParseNumber(text, dialect, number) || number < low || number > high) return false;
  value = number;
  return true;
}

}  // namespace

void CsvReader::EndLine(int c) {
  if (c == '\r' && input_.Peek() == '\n') input_.Get();
  ++line_;
}

ReadOutcome CsvReader::TooLong(CsvRow& row, std::string& reason, bool inQuotes) {
  Ended(row, SkipRestOfRecord(input_, line_, inQuotes));
  ReleaseFields(row);
  constexpr std::size_t kMiB = 1 << 20;
  reason = "record longer than " + (maxRecordBytes_ % kMiB == 0
                                        ? std::to_string(maxRecordBytes_ / kMiB) + " MiB"
                                        : std::to_string(maxRecordBytes_) + " bytes");
  return ReadOutcome::BadRecord;
}

ReadOutcome CsvReader::Next(CsvRow& row, std::string& reason) {
  while (true) {
    if (input_.Peek() < 0) return ReadOutcome::EndOfInput;
    row.line = line_;
    std::size_t count = 0;
    std::size_t bytes = 0;
    bool quotedAny = false;
    bool endOfRecord = false;
    bool lineEnd = false;  // the record's last byte ends a line
    while (!endOfRecord) {
      if (row.fields.size() <= count) row.fields.emplace_back();
      std::string& field = row.fields[count++];
      field.clear();
      if (input_.Peek() == '"') {
        input_.Get();
        quotedAny = true;
        while (true) {
          const int c = input_.Get();
          if (c < 0) {
            row.fields.resize(count);
            Ended(row, lineEnd);
            reason = "unterminated quoted field";
            return ReadOutcome::BadRecord;
          }
          if (c == '"') {
            if (input_.Peek() != '"') break;
            input_.Get();
          }
          lineEnd = c == '\n' || (c == '\r' && input_.Peek() != '\n');
          if (lineEnd) ++line_;  // a line end kept inside the field
          if (++bytes > maxRecordBytes_) return TooLong(row, reason, true);
          field.push_back(static_cast<char>(c));
        }
        lineEnd = false;
        const int after = input_.Get();
        if (after == '\r' || after == '\n') {
          EndLine(after);
          lineEnd = true;
          endOfRecord = true;
        } else if (after < 0) {
          endOfRecord = true;
        } else if (after == separator_ && ++bytes > maxRecordBytes_) {
          return TooLong(row, reason, false);
        } else if (after != separator_) {
          Ended(row, SkipRestOfRecord(input_, line_, false));
          reason = "text after the closing quote of field " + std::to_string(count);
          return ReadOutcome::BadRecord;
        }
      } else {
        while (true) {
          const int c = input_.Get();
          if (c < 0) {
            endOfRecord = true;
            break;
          }
          if (c == separator_) {
            // A separator costs a field: it counts toward the bound too.
            if (++bytes > maxRecordBytes_) return TooLong(row, reason, false);
            break;
          }
          if (c == '\n' || c == '\r') {
            EndLine(c);
            lineEnd = true;
            endOfRecord = true;
            break;
          }
          if (++bytes > maxRecordBytes_) return TooLong(row, reason, false);
          field.push_back(static_cast<char>(c));
        }
      }
    }
    row.fields.resize(count);
    if (count == 1 && !quotedAny && row.fields[0].empty()) continue;  // an empty line
    Ended(row, lineEnd);
    return ReadOutcome::Record;
  }
}

namespace {

// The next place, at or after a position, where one byte may be: memchr over
// a window at a time, the answer kept until it is passed. No such byte lies
// between the position and the place, which holds the byte or ends a window
// or the text. A window grows while the byte is not found, so that a byte
// the text lacks costs about as much as the text scanned for the others,
// not the whole text.
class NextByte {
 public:
  // `nearFirst`: the byte is mostly a few bytes on (a quote in quoted
  // fields), so that the first 16 bytes are best looked at a word at a time
  // before memchr is called.
  NextByte(std::string_view text, char byte, bool nearFirst)
      : text_(text),
        byte_(byte),
        nearFirst_(nearFirst),
        pattern_(kOnes * static_cast<unsigned char>(byte)) {}

  // The positions asked about never decrease.
  std::size_t From(std::size_t from) {
    if (from < at_ || (from == at_ && (at_ == text_.size() || text_[at_] == byte_))) return at_;
    const std::size_t end = std::min(text_.size(), from + window_);
    if (std::endian::native == std::endian::little && nearFirst_) {
      for (const std::size_t words = std::min(end, from + 16); from + 8 <= words; from += 8) {
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, text_.data() + from, 8);
        bytes ^= pattern_;
        // The lowest flag marks the first byte that matched exactly.
        const std::uint64_t zero = (bytes - kOnes) & ~bytes & (kOnes << 7);
        if (zero != 0) {
          at_ = from + static_cast<std::size_t>(std::countr_zero(zero)) / 8;
          window_ = kFirstWindow;
          return at_;
        }
      }
    }
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): searches bytes, not a C string.
    const void* hit = std::memchr(text_.data() + from, byte_, end - from);
    if (hit == nullptr) {
      at_ = end;
      window_ = std::min(2 * window_, kMaxWindow);
    } else {
      at_ = static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
      window_ = kFirstWindow;
    }
    return at_;
  }

 private:
  static constexpr std::uint64_t kOnes = 0x0101010101010101;
  static constexpr std::size_t kFirstWindow = 256;
  static constexpr std::size_t kMaxWindow = 1 << 20;
  std::string_view text_;
  char byte_;
  bool nearFirst_;
  std::uint64_t pattern_;  // the byte in every byte of a word
  std::size_t at_ = 0;
  std::size_t window_ = kFirstWindow;
};

constexpr std::size_t kUnknown = std::string_view::npos;

// Where the records of a text end as CsvReader reads them, found without
// keeping their fields: the reader's states and its count toward the bound,
// with jumps over the runs between the bytes that change them. Inside
// quotes only a quote does; outside, a quote, CR or LF (a separator matters
// only before a quote, which then opens a field).
class RecordEnds {
 public:
  RecordEnds(std::string_view text, char separator, bool atEnd, std::size_t maxRecordBytes)
      : text_(text),
        separator_(separator),
        atEnd_(atEnd),
        max_(maxRecordBytes),
        quotes_(text, '"', true),
        crs_(text, '\r', false),
        lfs_(text, '\n', false) {}

  // The end of the record at `p` (empty lines there skipped), as positions
  // that only grow; kUnknown when it depends on bytes past the text. With
  // only empty lines left, the text's end when at the end.
  std::size_t After(std::size_t p) {
    const std::size_t n = text_.size();
    while (p < n && (text_[p] == '\n' || text_[p] == '\r')) {
      p = LineEnd(p);
      if (p == kUnknown) return kUnknown;
    }
    if (p == n) return EndOfText();
    std::size_t bytes = 0;  // toward the bound, as the reader counts them
    while (true) {
      if (p < n && text_[p] == '"') {  // a quoted field
        ++p;
        while (true) {
          const std::size_t q = quotes_.From(p);
          if (bytes + (q - p) > max_) return SkipRest(p + (max_ - bytes) + 1, true);
          bytes += q - p;
          if (q == n) return EndOfText();  // unterminated at the end
          p = q;
          if (text_[q] != '"') continue;
          if (q + 1 == n) return EndOfText();
          const char after = text_[q + 1];
          p = q + 2;
          if (after == '"') {  // a doubled quote: one byte of the field
            if (++bytes > max_) return SkipRest(p, true);
            continue;
          }
          if (after == '\n') return p;
          if (after == '\r') return LineEnd(q + 1);
          if (!IsSeparator(after)) return SkipRest(p, false);  // text after the quote
          if (++bytes > max_) return SkipRest(p, false);
          break;
        }
        continue;
      }
      // Unquoted: every byte counts, separators too, up to a quote that
      // opens a field or the line end.
      while (true) {
        const std::size_t s = Special(p);
        if (bytes + (s - p) > max_) return SkipRest(p + (max_ - bytes) + 1, false);
        bytes += s - p;
        if (s == n) return EndOfText();
        p = s;
        const char c = text_[s];
        if (c == '\n') return s + 1;
        if (c == '\r') return LineEnd(s);
        if (c != '"') continue;  // a window's end
        // s - 1 is this record's: a field's first byte is no quote here, and
        // after a quote inside the text it is that quote.
        if (IsSeparator(text_[s - 1])) break;
        if (++bytes > max_) return SkipRest(s + 1, false);  // a quote inside the text
        p = s + 1;
      }
    }
  }

 private:
  bool IsSeparator(char byte) const {
    // As the reader compares a byte read (0 to 255) with its separator.
    return static_cast<unsigned char>(byte) == separator_;
  }

  std::size_t EndOfText() const { return atEnd_ ? text_.size() : kUnknown; }

  // After the line end at `p`, a CR or an LF.
  std::size_t LineEnd(std::size_t p) const {
    if (text_[p] == '\n') return p + 1;
    if (p + 1 < text_.size()) return text_[p + 1] == '\n' ? p + 2 : p + 1;
    return atEnd_ ? p + 1 : kUnknown;  // the LF of a CR LF may follow
  }

  // The first quote, CR or LF at or after `p`, or a window's end.
  std::size_t Special(std::size_t p) {
    return std::min({quotes_.From(p), crs_.From(p), lfs_.From(p)});
  }

  // SkipRestOfRecord from `p`: inside quotes to the closing quote, then to
  // the first line end, its quotes text. A search may stop at its window's
  // end, which can hold any byte, a line end too: only the byte it looks for
  // counts there.
  std::size_t SkipRest(std::size_t p, bool inQuotes) {
    const std::size_t n = text_.size();
    while (inQuotes) {
      const std::size_t q = quotes_.From(p);
      if (q == n) return EndOfText();
      p = q;
      if (text_[q] != '"') continue;
      if (q + 1 == n) return EndOfText();  // closing, or the first of a doubled quote
      p = q + 2;
      if (text_[q + 1] != '"') {
        p = q + 1;
        inQuotes = false;
      }
    }
    while (true) {
      const std::size_t s = std::min(crs_.From(p), lfs_.From(p));
      if (s == n) return EndOfText();
      if (text_[s] == '\n' || text_[s] == '\r') return LineEnd(s);
      p = s;
    }
  }

  std::string_view text_;
  int separator_;
  bool atEnd_;
  std::size_t max_;
  NextByte quotes_;
  NextByte crs_;
  NextByte lfs_;
};

}  // namespace

std::size_t CsvBlockEnd(std::string_view unread, std::size_t size, char separator, bool atEnd,
                        std::size_t maxRecordBytes) {
  RecordEnds ends(unread, separator, atEnd, maxRecordBytes);
  std::size_t last = std::string_view::npos;  // the last record end within `size`
  std::size_t p = 0;
  while (p < unread.size()) {
    const std::size_t end = ends.After(p);
    if (end == kUnknown) return last;
    if (end > size) return last != std::string_view::npos ? last : end;
    last = p = end;
  }
  return last;
}

CsvDialect DialectOf(char separator) { return {separator, separator == ';'}; }

std::optional<char> PlausibleHeaderSeparator(std::string_view firstLine) {
  std::optional<char> best;
  std::size_t bestFields = 0;
  for (const char separator : kSeparators) {
    const std::vector<std::string> names = HeaderNames(firstLine, separator);
    if (IsPlausibleHeader(names) && names.size() > bestFields) {
      best = separator;
      bestFields = names.size();
    }
  }
  return best;
}

bool HeaderNamesColumn(std::string_view firstLine, std::optional<char> separator,
                       std::string_view column) {
  const std::vector<std::string> names =
      HeaderNames(firstLine, separator.value_or(GuessSeparator(firstLine)));
  return std::find(names.begin(), names.end(), column) != names.end();
}

bool HeaderShaped(std::string_view firstLine) {
  constexpr std::size_t kMinFields = 5;
  const std::string_view line = firstLine.substr(0, firstLine.find_first_of("\r\n"));
  // Columns 21 to 24 (from 1) as a classic record has them: the latitude's
  // degrees and minutes, digits and blanks only. A header's names may hold
  // digits there too ("t01,t0"), never only those.
  if (line.size() >= 24) {
    const std::string_view latitude = line.substr(20, 4);
    if (std::all_of(latitude.begin(), latitude.end(),
                    [](char c) { return c == ' ' || (c >= '0' && c <= '9'); })) {
      return false;
    }
  }
  return std::any_of(kSeparators.begin(), kSeparators.end(), [&](char separator) {
    return HeaderNames(line, separator).size() >= kMinFields;
  });
}

char GuessSeparator(std::string_view firstLine) {
  if (const std::optional<char> plausible = PlausibleHeaderSeparator(firstLine)) return *plausible;
  char best = ',';
  std::size_t bestFields = 0;
  for (const char separator : kSeparators) {
    const std::size_t fields = HeaderNames(firstLine, separator).size();
    if (fields > bestFields) {
      best = separator;
      bestFields = fields;
    }
  }
  return best;
}

std::string SeparatorName(char separator) {
  if (separator == '\t') return "tab";
  return std::string("'") + separator + "'";
}

bool ParseCsvHeader(const std::vector<std::string>& header, CsvSchema& schema, std::string& error) {
  schema = CsvSchema{};
  schema.temperature.fill(-1);
  schema.precipitation.fill(-1);
  struct Column {
    std::string name;
    int* index;
    bool required;
  };
  std::vector<Column> columns = {
      {"station", &schema.station, true},   {"year", &schema.year, true},
      {"latitude", &schema.latitude, true}, {"longitude", &schema.longitude, false},
      {"code", &schema.code, false},        {"units", &schema.units, false},
      {"whc", &schema.whc, false},
  };
  for (int m = 0; m < 12; ++m) {
    char name[4];
    std::snprintf(name, sizeof name, "t%02d", m + 1);
    columns.push_back({name, &schema.temperature[static_cast<std::size_t>(m)], true});
  }
  for (int m = 0; m < 12; ++m) {
    char name[4];
    std::snprintf(name, sizeof name, "p%02d", m + 1);
    columns.push_back({name, &schema.precipitation[static_cast<std::size_t>(m)], true});
  }
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = ToLowerAscii(Trim(header[i]));
    for (Column& column : columns) {
      if (column.name != name) continue;
      if (*column.index >= 0) {
        error = "column " + Quoted(name) + " appears twice in the header";
        return false;
      }
      *column.index = static_cast<int>(i);
    }
  }
  std::string missing;
  for (const Column& column : columns) {
    if (column.required && *column.index < 0)
      missing += (missing.empty() ? "" : ", ") + column.name;
  }
  if (!missing.empty()) {
    error = "missing required column" +
            std::string(missing.find(',') == std::string::npos ? "" : "s") + ": " + missing;
    return false;
  }
  schema.fieldCount = header.size();
  return true;
}

void ValuesToStationYear(const ClimateRowValues& values, ClassicRecord& record,
                         RecordFacts& facts) {
  ClassicRecord r;
  RecordFacts f;
  r.stationName = std::string(values.station.substr(0, 16));
  r.stationName.resize(16, ' ');
  f.code = Trim(values.code);
  r.stationCode = f.code.substr(0, 4);
  r.stationCode.resize(4, ' ');
  r.year = values.year;
  const smr::Latitude latitude = smr::Latitude::FromDecimal(values.latitude);
  r.latitudeDegrees = latitude.degrees;
  r.latitudeMinutes = latitude.minutes;
  r.hemisphere = latitude.hemisphere == smr::Hemisphere::South ? 'S' : 'N';
  f.latitude = values.latitude == 0.0 ? 0.0 : values.latitude;  // no "-0"
  if (values.longitude) {
    bool west = false;
    smr::SplitDegrees(*values.longitude, r.longitudeDegrees, r.longitudeMinutes, west);
    r.longitudeLetter = west ? 'W' : 'E';
    f.longitude = *values.longitude == 0.0 ? 0.0 : *values.longitude;
  }
  f.whc = values.whc;
  r.unitsLetter = values.english ? ' ' : 'M';
  r.temperature = values.temperature;
  r.precipitation = values.precipitation;
  f.classicCode = r.stationCode;
  f.classicLongitudeDegrees = r.longitudeDegrees;
  f.classicLongitudeMinutes = r.longitudeMinutes;
  record = r;
  facts = std::move(f);
}

bool CsvRowToStationYear(const CsvRow& row, const CsvSchema& schema, const CsvDialect& dialect,
                         ClassicRecord& record, RecordFacts& facts, std::string& reason) {
  if (row.fields.size() != schema.fieldCount) {
    reason = std::to_string(row.fields.size()) + " fields where the header has " +
             std::to_string(schema.fieldCount);
    return false;
  }
  const auto field = [&](int index) -> const std::string& {
    return row.fields[static_cast<std::size_t>(index)];
  };
  ClimateRowValues v;
  v.station = field(schema.station);
  if (v.station.empty()) {
    reason = "empty station name";
    return false;
  }
  if (schema.code >= 0) v.code = field(schema.code);

  std::int64_t year = 0;
  if (!ParseYear(field(schema.year), dialect, year) || year < INT16_MIN || year > INT16_MAX) {
    reason = RequiredReason("year", field(schema.year), "bad year " + Quoted(field(schema.year)));
    return false;
  }
  v.year = static_cast<std::int16_t>(year);

  if (!ParseNumber(field(schema.latitude), dialect, v.latitude) || v.latitude < -90.0 ||
      v.latitude > 90.0) {
    reason = RequiredReason(
        "latitude", field(schema.latitude),
        "bad latitude " + Quoted(field(schema.latitude)) + " (decimal degrees, -90 to 90)");
    return false;
  }

  if (schema.longitude >= 0 &&
      !ReadOptionalNumber(field(schema.longitude), dialect, -180.0, 180.0, v.longitude)) {
    reason = "bad longitude " + Quoted(field(schema.longitude)) + " (decimal degrees, -180 to 180)";
    return false;
  }

  if (schema.whc >= 0) {
    const std::string text(Trim(field(schema.whc)));
    const std::string lower = ToLowerAscii(text);
    // Empty, NA or NaN: the run's WHC.
    if (!text.empty() && lower != "na" && lower != "nan") {
      smr::ModelConstants constants;
      if (!ParseNumber(text, dialect, constants.wtc) || smr::CheckConstants(constants)) {
        reason = "bad whc " + Quoted(field(schema.whc)) + " (mm, above 0)";
        return false;
      }
      v.whc = constants.wtc;
    }
  }

  if (schema.units >= 0) {
    const std::string units = ToLowerAscii(Trim(field(schema.units)));
    if (units == "english") {
      v.english = true;
    } else if (!units.empty() && units != "metric") {
      reason = "bad units " + Quoted(field(schema.units)) + " (metric or english)";
      return false;
    }
  }

  for (std::size_t m = 0; m < 12; ++m) {
    const std::string& t = field(schema.temperature[m]);
    if (!ParseNumber(t, dialect, v.temperature[m])) {
      char name[4];
      std::snprintf(name, sizeof name, "t%02d", static_cast<int>(m + 1));
      reason = RequiredReason(name, t, "bad number in " + std::string(name) + ": " + Quoted(t));
      return false;
    }
    const std::string& p = field(schema.precipitation[m]);
    if (!ParseNumber(p, dialect, v.precipitation[m])) {
      char name[4];
      std::snprintf(name, sizeof name, "p%02d", static_cast<int>(m + 1));
      reason = RequiredReason(name, p, "bad number in " + std::string(name) + ": " + Quoted(p));
      return false;
    }
  }
  ValuesToStationYear(v, record, facts);
  return true;
}

bool CsvRowToRecord(const CsvRow& row, const CsvSchema& schema, const CsvDialect& dialect,
                    InputRecord& record, std::string& reason) {
  ClassicRecord classic;
  if (!CsvRowToStationYear(row, schema, dialect, classic, record.facts, reason)) return false;
  if (const auto unusable = FindUnusableAsRead(classic)) {
    reason = Describe(*unusable);
    return false;
  }
  NormaliseClassicRecord(classic);
  record.stationKey = row.fields[static_cast<std::size_t>(schema.station)];
  record.stationName = NameAsUtf8(record.stationKey, record.nameRecoded);
  record.year = ToStationYear(classic, record.facts, record.stationName);
  return true;
}

std::int64_t ParseCsvBlock(std::string_view block, const CsvSchema& schema,
                           const CsvDialect& dialect, BlockSink& sink) {
  // The block is a whole input of its own: CsvBlockEnd cut it where the
  // reader of the whole file would have ended a record.
  ByteInput bytes{std::string(block)};
  CsvReader reader(bytes, dialect.separator, 0);
  CsvRow row;
  InputRecord record;
  std::string reason;
  while (true) {
    switch (reader.Next(row, reason)) {
      case ReadOutcome::EndOfInput:
        return reader.line();
      case ReadOutcome::BadRecord:
        sink.Bad(reason, row.line, row.lastLine);
        break;
      case ReadOutcome::Record:
        if (CsvRowToRecord(row, schema, dialect, record, reason)) {
          sink.Record(record, row.line);
        } else {
          sink.Bad(reason, row.line, row.lastLine);
        }
        break;
    }
  }
}

}  // namespace smr::input
