#include "batch/writers.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "batch/float_text.h"
#include "input/text.h"
#include "smr/year_columns.h"

namespace batch {
namespace {

// Length of the valid UTF-8 sequence at the start of `text`, 0 when the
// first byte does not start one (overlong forms, surrogates and code points
// past U+10FFFF are invalid).
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Read without a length check: the text must not be empty, which AppendJsonString ensures by
  // calling only while bytes remain.
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  // 0x80 to 0xC1 match no branch: they are continuation bytes, or the leads C0 and C1, which could
  // only start overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 followed by less than A0 would spell a code point below U+0800, which fits in two bytes;
    // ED followed by more than 9F would land in the surrogates from U+D800.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // F0 followed by less than 90 would spell a code point below U+10000. F4 followed by more than
    // 8F would pass U+10FFFF, so F4 90 80 80 is refused by its second byte.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before any later byte is read: E2 82 at the end of the text announces three bytes
  // and has two.
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// The facts of a record that came without them (a caller of the model that
// kept only its records): no code, and the record's coordinates.
smr::input::RecordFacts FactsOf(const smr::StationYear& r) {
  smr::input::RecordFacts facts;
  const double latitude = r.latitude.Decimal();
  facts.latitude = latitude == 0.0 ? 0.0 : latitude;  // no "-0"
  facts.longitude = r.longitude;
  return facts;
}

// The facts of year `i`: given, or made from its record into `made`.
const smr::input::RecordFacts& FactsAt(std::span<const smr::input::RecordFacts> facts,
                                       const smr::StationResult& result, std::size_t i,
                                       smr::input::RecordFacts& made) {
  if (i < facts.size()) return facts[i];
  made = i < result.years.size() ? FactsOf(result.years[i].record) : smr::input::RecordFacts{};
  return made;
}

// Column names with a number ("frequency_01" ... "frequency_14"), made once:
// the names are needed for every JSON value.
std::vector<std::string> Numbered(std::string_view prefix, std::size_t count, int digits) {
  std::vector<std::string> names;
  for (std::size_t number = 1; number <= count; ++number) {
    char text[32];
    // The digits are a least width, padded with zeros: 7 gives "07" with two digits and 360 gives
    // "360" with three.
    std::snprintf(text, sizeof text, "%0*zu", digits, number);
    names.push_back(std::string(prefix) + text);
  }
  return names;
}

const std::vector<std::string>& FrequencyNames() {
  static const std::vector<std::string> kNames = Numbered("frequency_", 14, 2);
  return kNames;
}
const std::vector<std::string>& FrequentNames() {
  static const std::vector<std::string> kNames = Numbered("frequent_", 14, 2);
  return kNames;
}

// Column `I` of the year table; its name and reader are constants here, so
// that a RowCursor lays the value out with neither a call nor a loop.
template <std::size_t I, typename Row>
[[gnu::always_inline]] inline void YearValue(Row& row, const smr::YearResult& y) {
  constexpr const smr::YearColumn& column = smr::kYearColumns[I];
  if constexpr (column.kind == smr::ColumnKind::Real) {
    row.Real(column.name, column.Real(y));
  } else if constexpr (column.kind == smr::ColumnKind::Count) {
    row.Integer(column.name, column.Count(y));
  } else if constexpr (column.kind == smr::ColumnKind::Flag) {
    row.Boolean(column.name, column.Flag(y));
  } else if constexpr (column.kind == smr::ColumnKind::TemperatureClass) {
    row.Text(column.name, smr::RegimeName(column.temperatureClass(y)));
  } else {
    static_assert(column.kind == smr::ColumnKind::MoistureRegime);
    row.Text(column.name, smr::RegimeName(column.moistureRegime(y)));
  }
}

template <typename Row, std::size_t... I>
[[gnu::always_inline]] inline void YearValues(Row& row, const smr::YearResult& y,
                                              std::index_sequence<I...>) {
  (YearValue<I>(row, y), ...);
}

// Row: a RowWriter (for the header) or a RowCursor.
template <typename Row>
void YearRow(Row& row, std::string_view stationName, const smr::input::RecordFacts& facts,
             const smr::YearResult& y, std::size_t position, std::optional<float> whc) {
  const smr::StationYear& r = y.record;
  row.Text("station", stationName);
  row.Text("code", facts.code);
  if (whc) row.Real("whc", *whc);
  row.Integer("year", r.year);
  row.Integer("position", static_cast<std::int64_t>(position));
  row.Shortest("latitude", facts.latitude);
  row.Shortest("longitude", facts.longitude);
  row.Text("hemisphere", r.latitude.hemisphere == smr::Hemisphere::South ? "S" : "N");
  YearValues(row, y, std::make_index_sequence<smr::kYearColumns.size()>());
  row.Finish();
}

template <typename Row>
void StationMeans(Row& row, const smr::StationResult& result) {
  const smr::StationSummary& summary = result.summary;
  if (summary.temperatureRegime) {
    row.Text("temperature_regime", smr::RegimeName(summary.temperatureRegime->kind));
    row.Boolean("temperature_regime_iso", summary.temperatureRegime->iso);
  } else {
    row.Text("temperature_regime", {});
    row.Null("temperature_regime_iso");
  }
  // NaN, without years, is written as no value.
  row.Real("mean_annual_soil_temperature", summary.meanAnnualSoilTemperature);
  row.Real("summer_soil_temperature", summary.summerSoilTemperature);
  row.Real("winter_soil_temperature", summary.winterSoilTemperature);
  row.Real("annual_precipitation", summary.annualPrecipitation);
  row.Real("annual_pet", summary.annualPet);
}

// Row: a RowWriter or a TypedRow.
template <typename Row>
void StationRow(Row& row, std::string_view stationName, const smr::input::RecordFacts& firstFacts,
                const smr::StationResult& result, std::optional<float> whc) {
  static const smr::YearResult kNoYear;
  const smr::YearResult& first = result.years.empty() ? kNoYear : result.years.front();
  const smr::YearResult& last = result.years.empty() ? kNoYear : result.years.back();
  row.Text("station", stationName);
  row.Text("code", firstFacts.code);
  if (whc) row.Real("whc", *whc);
  row.Shortest("latitude", firstFacts.latitude);
  row.Shortest("longitude", firstFacts.longitude);
  row.Integer("first_year", first.record.year);
  row.Integer("last_year", last.record.year);
  row.Integer("years", static_cast<std::int64_t>(result.years.size()));
  StationMeans(row, result);
  // The frequencies are counted only over two years or more; a one-year
  // station keeps its year's regime and has none.
  const bool counted = result.years.size() >= 2;
  for (std::size_t c = 0; c < 14; ++c) {
    const std::string& name = FrequencyNames()[c];
    if (counted) {
      row.Real(name, result.conditionFrequencies[c]);
    } else {
      row.Null(name);
    }
  }
  for (std::size_t c = 0; c < 14; ++c) {
    const std::string& name = FrequentNames()[c];
    if (counted) {
      row.Boolean(name, result.frequentConditions[c]);
    } else {
      row.Null(name);
    }
  }
  row.Text("moisture_regime",
           result.years.empty() ? std::string_view{} : smr::RegimeName(result.stationRegime));
  row.Finish();
}

// Takes a row's values, as a RowWriter takes them, as typed values (with
// `columns`, the names and kinds of their columns too).
class TypedRow {
 public:
  TypedRow(std::vector<RowValue>& values, std::vector<RowColumn>* columns)
      : values_(values), columns_(columns) {}
  void Text(std::string_view name, std::string_view value) {
    RowValue& v = Add(name, RowValue::Kind::Text);
    v.text = std::string(value);
  }
  void Integer(std::string_view name, std::int64_t value) {
    Add(name, RowValue::Kind::Integer).integer = value;
  }
  void Real(std::string_view name, float value) {
    RowValue& v = Add(name, RowValue::Kind::Real);
    if (!std::isfinite(value)) {
      v.kind = RowValue::Kind::Null;
    } else {
      v.real = value == 0.0f ? 0.0f : value;  // no "-0"
    }
  }
  void Shortest(std::string_view name, std::optional<double> value) {
    RowValue& v = Add(name, RowValue::Kind::Coordinate);
    if (!value || !std::isfinite(*value)) {
      v.kind = RowValue::Kind::Null;
    } else {
      v.coordinate = *value == 0.0 ? 0.0 : *value;  // no "-0"
    }
  }
  void Boolean(std::string_view name, bool value) {
    Add(name, RowValue::Kind::Boolean).truth = value;
  }
  void Null(std::string_view name) { Add(name, RowValue::Kind::Null); }
  void Finish() {}

 private:
  RowValue& Add(std::string_view name, RowValue::Kind kind) {
    if (columns_ != nullptr) columns_->push_back({std::string(name), kind});
    RowValue& value = values_.emplace_back();
    value.kind = kind;
    return value;
  }
  std::vector<RowValue>& values_;
  std::vector<RowColumn>* columns_;
};

// A station whose row calls every column by its kind: two years, so that
// the frequencies are counted, with a longitude.
smr::StationResult TwoYears() {
  smr::StationResult result;
  result.years.resize(2);
  result.summary = {smr::TemperatureRegime{}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  return result;
}

void CalendarRow(RowWriter& row, std::string_view stationName, const smr::input::RecordFacts& facts,
                 const smr::YearResult& y, std::size_t position, std::optional<float> whc) {
  row.Text("station", stationName);
  row.Text("code", facts.code);
  if (whc) row.Real("whc", *whc);
  row.Integer("year", y.record.year);
  row.Integer("position", static_cast<std::int64_t>(position));
  row.Text("moisture_regime", smr::RegimeName(y.moistureRegime));
  std::array<std::int16_t, smr::kDaysPerYear> codes;
  for (std::size_t d = 0; d < codes.size(); ++d)
    codes[d] = static_cast<std::int16_t>(y.calendar[d]);
  row.Codes("days", "day_", codes);
  row.Finish();
}

// Text that AppendJsonString would write unchanged between its quotes.
bool PlainJson(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count as not plain even in valid UTF-8. They take the slower way through
    // AppendJsonString, which checks the sequence and copies it unchanged if it is valid.
    if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\') return false;
  }
  return true;
}

// Text that AppendCsvField would write unquoted.
bool PlainCsv(std::string_view text) {
  for (const char c : text) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return false;
  }
  return true;
}

// Copies `size` bytes. A row's texts are a few bytes to a few dozen, their
// lengths seldom known where they are compiled: overlapping moves of fixed
// sizes cost less there than a call of memcpy.
inline void CopyShort(char* to, const char* from, std::size_t size) {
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

// Appends `buffer` up to `end` to `out`; the buffer's start, where writing
// goes on. Seldom called, and a free function: the cursor's address is never
// taken, which would have its position read back after every byte stored.
[[gnu::noinline]] char* Drain(std::string& out, char* buffer, const char* end) {
  out.append(buffer, static_cast<std::size_t>(end - buffer));
  return buffer;
}

// The year rows, by the million, are laid out by a RowCursor, with the calls
// of a RowWriter and the same bytes. Its position is a local that stays in a
// register (a RowWriter's member is read back after every byte stored
// through a char pointer), its format is fixed where it is compiled, and its
// calls are inline, so that a column name's length is a constant where it is
// copied. Whole rows gather in the buffer it is given; it is drained into
// the output when a value might not fit.
template <OutputFormat kFormat>
class RowCursor {
 public:
  static constexpr std::size_t kBuffer = 16384;

  // `buffer`: kBuffer bytes.
  RowCursor(std::string& out, char* buffer)
      : out_(out), begin_(buffer), limit_(buffer + kBuffer - kKey - kField - 2), at_(buffer) {}
  RowCursor(const RowCursor&) = delete;
  RowCursor& operator=(const RowCursor&) = delete;

  [[gnu::always_inline]] void Text(std::string_view name, std::string_view value) {
    Key(name);
    if constexpr (kFormat == OutputFormat::Csv) {
      if (value.size() <= kField && PlainCsv(value)) return Copy(value);
      at_ = Drain(out_, begin_, at_);
      AppendCsvField(out_, value);
    } else {
      if (value.size() <= kField - 2 && PlainJson(value)) {
        *at_++ = '"';
        Copy(value);
        *at_++ = '"';
        return;
      }
      at_ = Drain(out_, begin_, at_);
      AppendJsonString(out_, value);
    }
  }
  [[gnu::always_inline]] void Integer(std::string_view name, std::int64_t value) {
    Key(name);
    at_ = std::to_chars(at_, at_ + kField, value).ptr;
  }
  [[gnu::always_inline]] void Real(std::string_view name, float value) {
    Key(name);
    if (!std::isfinite(value)) return NoValue();
    if (value == 0.0f) value = 0.0f;  // no "-0"
    at_ = WriteShortestFloat(at_, value);
  }
  // A station's rows nearly always have the same coordinates: the texts of
  // the last two values are kept (to_chars of a double costs as much as
  // several other values).
  [[gnu::always_inline]] void Shortest(std::string_view name, std::optional<double> value) {
    Key(name);
    if (!value || !std::isfinite(*value)) return NoValue();
    const double shown = *value == 0.0 ? 0.0 : *value;  // no "-0"
    const auto bits = std::bit_cast<std::uint64_t>(shown);
    Shown* known = shown_[0].bits == bits ? &shown_[0] : &shown_[1];
    if (known->bits != bits || known->size == 0) {
      known = &shown_[older_];
      older_ ^= 1;
      known->bits = bits;
      known->size = static_cast<std::size_t>(
          std::to_chars(known->text, known->text + 32, shown).ptr - known->text);
    }
    std::memcpy(at_, known->text, sizeof known->text);
    at_ += known->size;
  }
  [[gnu::always_inline]] void Boolean(std::string_view name, bool value) {
    Key(name);
    static constexpr char kText[2][8] = {"false", "true"};
    std::memcpy(at_, kText[value ? 1 : 0], 8);
    at_ += value ? 4 : 5;
  }
  [[gnu::always_inline]] void Null(std::string_view name) {
    Key(name);
    NoValue();
  }
  [[gnu::always_inline]] void Finish() {
    if constexpr (kFormat == OutputFormat::JsonLines) *at_++ = '}';
    *at_++ = '\n';
    first_ = true;
  }
  // Appends what is left in the buffer.
  void Close() { at_ = Drain(out_, begin_, at_); }

 private:
  // Room for a separator and key (names have at most 64 bytes), for a
  // value (a longer text is appended to the output directly), and for the
  // end of a row.
  static constexpr std::size_t kKey = 64 + 4;
  static constexpr std::size_t kField = 128;

  // The separator and, in JSON, the key: `,"name":` in one go (column
  // names need no escapes). Leaves room for a value of kField bytes.
  [[gnu::always_inline]] void Key(std::string_view name) {
    if (at_ > limit_) at_ = Drain(out_, begin_, at_);
    const bool first = std::exchange(first_, false);
    if constexpr (kFormat == OutputFormat::Csv) {
      if (!first) *at_++ = ',';
    } else {
      at_[0] = first ? '{' : ',';
      at_[1] = '"';
      CopyShort(at_ + 2, name.data(), name.size());
      at_ += name.size() + 4;
      at_[-2] = '"';
      at_[-1] = ':';
    }
  }
  [[gnu::always_inline]] void Copy(std::string_view text) {
    CopyShort(at_, text.data(), text.size());
    at_ += text.size();
  }
  [[gnu::always_inline]] void NoValue() {
    if constexpr (kFormat == OutputFormat::JsonLines) {
      static constexpr char kNull[4] = {'n', 'u', 'l', 'l'};
      std::memcpy(at_, kNull, 4);
      at_ += 4;
    }
  }

  struct Shown {
    std::uint64_t bits = 0;
    std::size_t size = 0;  // none yet
    char text[32];
  };

  std::string& out_;
  char* begin_;
  char* limit_;
  char* at_;
  bool first_ = true;
  Shown shown_[2];
  int older_ = 0;
};

template <OutputFormat kFormat>
void AppendYearRows(std::string_view stationName, std::span<const smr::input::RecordFacts> facts,
                    const smr::StationResult& result, std::optional<float> whc, std::string& out) {
  std::array<char, RowCursor<kFormat>::kBuffer> buffer;
  RowCursor<kFormat> row(out, buffer.data());
  smr::input::RecordFacts made;
  for (std::size_t i = 0; i < result.years.size(); ++i) {
    YearRow(row, stationName, FactsAt(facts, result, i, made), result.years[i], i + 1, whc);
  }
  row.Close();
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view text) {
  // These four characters must stay the same as in PlainCsv, which RowWriter::Text uses to skip
  // this function. A character added only here would go out unquoted from the table rows.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(text);
    return;
  }
  out.push_back('"');
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void AppendJsonString(std::string& out, std::string_view text) {
  out.push_back('"');
  // Each pass takes at least one byte off the front, so the loop ends on malformed input too.
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (c < 0x80) {
      if (c == '"' || c == '\\') {
        out.push_back('\\');
        out.push_back(static_cast<char>(c));
      } else if (c < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out.append(escape);
      } else {
        out.push_back(static_cast<char>(c));
      }
      text.remove_prefix(1);
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      out.append("\xEF\xBF\xBD");  // U+FFFD for one stray byte
      // Only one byte is dropped, so the next is judged afresh. The cut sequence E2 82 gives two
      // replacement characters, and a letter after a stray lead byte is kept.
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  out.push_back('"');
}

void AppendShortestFloat(std::string& out, float value) {
  if (value == 0.0f) value = 0.0f;  // no "-0"
  char text[kFloatTextRoom];
  out.append(text, WriteShortestFloat(text, value));
}

// The string is held by reference and must outlive the writer, whose destructor still appends what
// is left in the buffer.
RowWriter::RowWriter(OutputFormat format, bool header, std::string& out)
    : format_(format), header_(header), out_(out) {}

RowWriter::~RowWriter() { Flush(); }

// Whatever is appended to out_ directly needs a Flush before it, or it would overtake bytes still
// waiting in the buffer.
void RowWriter::Flush() {
  out_.append(buffer_, used_);
  used_ = 0;
}

void RowWriter::Put(std::string_view text) {
  if (text.size() > kRoom) {
    Flush();
    out_.append(text);
    return;
  }
  CopyShort(Room(text.size()), text.data(), text.size());
  used_ += text.size();
}

bool RowWriter::Value(std::string_view name) {
  const bool first = std::exchange(first_, false);
  if (header_) {
    if (format_ == OutputFormat::Csv) {
      if (!first) Put(',');
      Flush();
      AppendCsvField(out_, name);
    }
    return false;
  }
  if (format_ == OutputFormat::Csv) {
    if (!first) Put(',');
    return true;
  }
  // Column names need no escapes: `,"name":` in one go.
  char* at = Room(name.size() + 4);
  at[0] = first ? '{' : ',';
  at[1] = '"';
  CopyShort(at + 2, name.data(), name.size());
  at[name.size() + 2] = '"';
  at[name.size() + 3] = ':';
  used_ += name.size() + 4;
  return true;
}

void RowWriter::NoValue() {
  if (format_ == OutputFormat::JsonLines) Put("null");
}

void RowWriter::Text(std::string_view name, std::string_view value) {
  if (!Value(name)) return;
  if (format_ == OutputFormat::Csv) {
    if (PlainCsv(value)) {
      Put(value);
      return;
    }
    Flush();
    AppendCsvField(out_, value);
  } else {
    if (PlainJson(value)) {
      Put('"');
      Put(value);
      Put('"');
      return;
    }
    Flush();
    AppendJsonString(out_, value);
  }
}

void RowWriter::Integer(std::string_view name, std::int64_t value) {
  if (!Value(name)) return;
  char* at = Room(24);
  used_ += static_cast<std::size_t>(std::to_chars(at, at + 24, value).ptr - at);
}

void RowWriter::Real(std::string_view name, float value) {
  if (!Value(name)) return;
  if (!std::isfinite(value)) return NoValue();
  if (value == 0.0f) value = 0.0f;  // no "-0"
  char* at = Room(kFloatTextRoom);
  used_ += static_cast<std::size_t>(WriteShortestFloat(at, value) - at);
}

void RowWriter::Decimal(std::string_view name, double value, int decimals) {
  if (!Value(name)) return;
  char text[400];  // room for any double in fixed notation
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  std::string_view shown(text, static_cast<std::size_t>(result.ptr - text));
  if (shown.find('.') != std::string_view::npos) {
    while (shown.back() == '0') shown.remove_suffix(1);
    if (shown.back() == '.') shown.remove_suffix(1);
  }
  if (shown == "-0") shown = "0";
  Put(shown);
}

void RowWriter::Shortest(std::string_view name, std::optional<double> value) {
  if (!Value(name)) return;
  if (!value || !std::isfinite(*value)) return NoValue();
  const double shown = *value == 0.0 ? 0.0 : *value;  // no "-0"
  char* at = Room(32);
  used_ += static_cast<std::size_t>(std::to_chars(at, at + 32, shown).ptr - at);
}

void RowWriter::Boolean(std::string_view name, bool value) {
  if (Value(name)) Put(value ? std::string_view("true") : std::string_view("false"));
}

void RowWriter::Null(std::string_view name) {
  if (Value(name)) NoValue();
}

void RowWriter::Codes(std::string_view jsonName, std::string_view csvPrefix,
                      std::span<const std::int16_t> codes) {
  const auto code = [&](std::int16_t value) {
    char* at = Room(8);
    used_ += static_cast<std::size_t>(std::to_chars(at, at + 8, value).ptr - at);
  };
  if (format_ == OutputFormat::Csv) {
    if (header_) {
      const std::vector<std::string> names = Numbered(csvPrefix, codes.size(), 3);
      for (const std::string& name : names) Value(name);
      return;
    }
    for (const std::int16_t value : codes) {
      if (!first_) Put(',');
      first_ = false;
      code(value);
    }
    return;
  }
  if (!Value(jsonName)) return;
  Put('[');
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i > 0) Put(',');
    code(codes[i]);
  }
  Put(']');
}

void RowWriter::Finish() {
  if (format_ == OutputFormat::JsonLines) {
    // JSON Lines has no header, so not even a line end may be written.
    if (header_) return;
    Put('}');
  }
  Put('\n');
  first_ = true;
  // The row must be in the output now and not only when the writer goes: HeaderLine returns its
  // string while its writer still exists.
  Flush();
}

std::string HeaderLine(OutputKind kind, OutputFormat format, bool withWhc) {
  std::string out;
  if (format == OutputFormat::JsonLines) return out;
  RowWriter row(format, true, out);
  const std::optional<float> whc = withWhc ? std::optional<float>(0.0f) : std::nullopt;
  // One year is enough to name every column.
  smr::StationResult oneYear;
  oneYear.years.resize(1);
  switch (kind) {
    case OutputKind::Years:
      YearRow(row, {}, {}, oneYear.years[0], 1, whc);
      break;
    case OutputKind::Stations:
      StationRow(row, {}, {}, oneYear, whc);
      break;
    case OutputKind::Calendars:
      CalendarRow(row, {}, {}, oneYear.years[0], 1, whc);
      break;
  }
  return out;
}

void AppendStationRows(OutputKind kind, OutputFormat format, std::string_view stationName,
                       std::span<const smr::input::RecordFacts> facts,
                       const smr::StationResult& result, std::string& out,
                       std::optional<float> whc) {
  smr::input::RecordFacts made;
  switch (kind) {
    case OutputKind::Years:
      if (format == OutputFormat::Csv) {
        AppendYearRows<OutputFormat::Csv>(stationName, facts, result, whc, out);
      } else {
        AppendYearRows<OutputFormat::JsonLines>(stationName, facts, result, whc, out);
      }
      return;
    case OutputKind::Stations: {
      RowWriter row(format, false, out);
      StationRow(row, stationName, FactsAt(facts, result, 0, made), result, whc);
      return;
    }
    case OutputKind::Calendars: {
      RowWriter row(format, false, out);
      for (std::size_t i = 0; i < result.years.size(); ++i) {
        CalendarRow(row, stationName, FactsAt(facts, result, i, made), result.years[i], i + 1, whc);
      }
      return;
    }
  }
}

const std::vector<RowColumn>& StationColumns(bool withWhc) {
  static const auto kMake = [](bool whc) {
    std::vector<RowColumn> columns;
    std::vector<RowValue> values;
    TypedRow row(values, &columns);
    smr::input::RecordFacts facts;
    facts.longitude = 0.0;
    StationRow(row, {}, facts, TwoYears(), whc ? std::optional<float>(1.0f) : std::nullopt);
    return columns;
  };
  static const std::vector<RowColumn> kColumns = kMake(false);
  static const std::vector<RowColumn> kWithWhc = kMake(true);
  return withWhc ? kWithWhc : kColumns;
}

std::vector<RowValue> StationValues(std::string_view stationName,
                                    std::span<const smr::input::RecordFacts> facts,
                                    const smr::StationResult& result, std::optional<float> whc) {
  std::vector<RowValue> values;
  values.reserve(StationColumns(whc.has_value()).size());
  TypedRow row(values, nullptr);
  smr::input::RecordFacts made;
  StationRow(row, stationName, FactsAt(facts, result, 0, made), result, whc);
  return values;
}

void AppendTypedRow(OutputFormat format, const std::vector<RowColumn>& columns,
                    std::span<const RowValue> values, std::string& out) {
  RowWriter row(format, false, out);
  for (std::size_t i = 0; i < values.size() && i < columns.size(); ++i) {
    const std::string& name = columns[i].name;
    const RowValue& value = values[i];
    switch (value.kind) {
      case RowValue::Kind::Text:
        row.Text(name, value.text);
        break;
      case RowValue::Kind::Integer:
        row.Integer(name, value.integer);
        break;
      case RowValue::Kind::Real:
        row.Real(name, value.real);
        break;
      case RowValue::Kind::Coordinate:
        row.Shortest(name, value.coordinate);
        break;
      case RowValue::Kind::Boolean:
        row.Boolean(name, value.truth);
        break;
      case RowValue::Kind::Null:
        row.Null(name);
        break;
    }
  }
  row.Finish();
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    if (static_cast<unsigned char>(text[0]) < 0x80) {
      out.push_back(text[0]);
      text.remove_prefix(1);
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      out.append("\xEF\xBF\xBD");  // U+FFFD for one stray byte
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return out;
}

void AppendShortestDouble(std::string& out, double value) {
  if (value == 0.0) value = 0.0;  // no "-0"
  char text[32];
  out.append(text,
             static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text));
}

}  // namespace batch
