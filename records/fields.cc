/*
 * Turns the items of a write statement into fixed-column text and fills the items of a read
 * statement from such text. Both directions walk the flat descriptor program once and pair the
 * next data descriptor with the next item. Writing shows a value that does not fit, or an item of
 * the wrong kind, as asterisks and carries on, while reading gives up at the first bad field.
 * Line, column and blank handling live in a reader made anew for each read. The comma-separated
 * read of reals stands apart and uses no edit list.
 */
#include "records/fields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace smr::records {
namespace {

// Digits after the point of "%.*f" for a float widened to double: every
// float is a multiple of 2^-149, so 160 places hold its exact value.
constexpr int kExactPlaces = 160;

std::string Asterisks(std::int32_t width) {
  return std::string(width > 0 ? static_cast<std::size_t>(width) : 0, '*');
}

// `text` right-justified in `width` columns, asterisks when it does not fit.
std::string RightJustify(const std::string& text, std::int32_t width) {
  if (width <= 0) return {};
  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) return Asterisks(width);
  return std::string(w - text.size(), ' ') + text;
}

// A wide field pads on the left and a narrow one keeps the leftmost characters: "AB" under A4
// gives "  AB", "ABCD" under A2 gives "AB". A negative width is a bare A and writes the text
// whole.
std::string FormatChars(std::string_view chars, std::int32_t width) {
  if (width < 0) return std::string(chars);
  const auto w = static_cast<std::size_t>(width);
  if (w >= chars.size()) return std::string(w - chars.size(), ' ').append(chars);
  return std::string(chars.substr(0, w));
}

std::string FormatLogical(bool value, std::int32_t width) {
  return RightJustify(value ? "T" : "F", width);
}

// Tells which descriptors consume an item. The switch has no default, so a compiler can warn when
// a new kind is not placed here.
bool IsData(DescriptorKind kind) {
  switch (kind) {
    case DescriptorKind::Chars:
    case DescriptorKind::Integer:
    case DescriptorKind::Fixed:
    case DescriptorKind::Logical:
      return true;
    case DescriptorKind::Skip:
    case DescriptorKind::Text:
    case DescriptorKind::NextRecord:
    case DescriptorKind::LeaveOpen:
    case DescriptorKind::BlankNull:
      return false;
  }
  return false;
}

// One data field; an item of the wrong kind is a slip in the calling code,
// shown as asterisks rather than guessed at.
std::string FormatField(const Descriptor& d, const OutItem& item) {
  const std::int32_t width = d.width < 0 ? 1 : d.width;
  switch (d.kind) {
    case DescriptorKind::Chars:
      if (item.kind() == OutItem::Kind::Chars) return FormatChars(item.chars(), d.width);
      break;
    case DescriptorKind::Integer:
      if (item.kind() == OutItem::Kind::Integer) return FormatInteger(item.integer(), d.width);
      break;
    case DescriptorKind::Fixed:
      if (item.kind() == OutItem::Kind::Real) return FormatFixed(item.real(), d.width, d.decimals);
      break;
    case DescriptorKind::Logical:
      if (item.kind() == OutItem::Kind::Logical) return FormatLogical(item.logical(), d.width);
      break;
    case DescriptorKind::Skip:
    case DescriptorKind::Text:
    case DescriptorKind::NextRecord:
    case DescriptorKind::LeaveOpen:
    case DescriptorKind::BlankNull:
      return {};
  }
  return Asterisks(width);
}

// The line of the current record of a read statement and the column reached.
// Columns past the line's end are filler: blank, but never counted as zeros.
class RecordReader {
 public:
  explicit RecordReader(LineSource& source) : source_(source) {}

  bool First() { return source_.NextLine(line_); }

  // The next line; after the end of the input every record is filler.
  void Next() {
    column_ = 0;
    if (exhausted_ || !source_.NextLine(line_)) {
      exhausted_ = true;
      line_.clear();
    }
  }

  void Skip(std::int32_t columns) { column_ += static_cast<std::size_t>(columns); }

  // The characters actually present in the next `width` columns.
  std::string_view Take(std::size_t width) {
    std::string_view present;
    // A skip or an earlier field may have moved the column past the line, and substr throws for a
    // start beyond the end.
    if (column_ < line_.size()) present = std::string_view(line_).substr(column_, width);
    // The column moves by the full width even when fewer characters were present, so the next
    // field starts where the list puts it.
    column_ += width;
    return present;
  }

  // Holds for the rest of the statement, not for one record: BN clears it and Next leaves it
  // alone.
  bool blanksAsZeros = true;

 private:
  LineSource& source_;
  std::string line_;
  std::size_t column_ = 0;
  bool exhausted_ = false;
};

std::size_t LeadingBlanks(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  return i;
}

// Reads an optional sign and digits after leading blanks. With blanksAsZeros "1 2 " gives 1020,
// without it 12; a field of blanks alone gives 0.
bool ReadInteger(std::string_view field, bool blanksAsZeros, std::int64_t& value) {
  std::size_t i = LeadingBlanks(field);
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1u : 0u);
  std::uint64_t magnitude = 0;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    std::uint64_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint64_t>(c - '0');
    } else if (c == ' ') {
      if (!blanksAsZeros) continue;
    } else {
      return false;
    }
    // Tests before multiplying, so magnitude * 10 + digit cannot pass the limit. With limit
    // 9223372036854775807 and digit 8, (limit - 8) / 10 is 922337203685477579, so a magnitude of
    // 922337203685477580 is refused. After a minus sign the limit is one higher and the same
    // digits pass.
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  if (negative) {
    // A magnitude of 2^63 does not fit in int64_t, so the value is built from magnitude - 1, which
    // does. Zero is split off because that subtraction would wrap.
    value = magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
  } else {
    value = static_cast<std::int64_t>(magnitude);
  }
  return true;
}

// Collects the digits on either side of the point as text, then converts them in one step. A point
// in the field overrides `decimals`; without one the last `decimals` digits are the fraction, so
// "1234" under F4.2 reads as 12.34. `value` is set only on success.
bool ReadFixed(std::string_view field, std::int32_t decimals, bool blanksAsZeros, float& value) {
  std::size_t i = LeadingBlanks(field);
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  std::string whole;
  std::string fraction;
  bool point = false;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    std::string& part = point ? fraction : whole;
    if (c >= '0' && c <= '9') {
      part.push_back(c);
    } else if (c == ' ') {
      // Blanks turned into zeros are digits like the others and move the implied point: "12  "
      // under F4.1 becomes 1200 and reads as 120.0.
      if (blanksAsZeros) part.push_back('0');
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;  // exponents included: the program's fields never carry one
    }
  }
  if (!point && decimals > 0) {
    const auto d = static_cast<std::size_t>(decimals);
    if (whole.size() < d) whole.insert(0, d - whole.size(), '0');
    fraction = whole.substr(whole.size() - d);
    // erase, not resize: gcc 12 -O3 cannot see that this resize only shortens
    // and warns of an overlapping copy on the path that lengthens (-Wrestrict).
    whole.erase(whole.size() - d);
  }
  // Up to 7 significant digits and 10 decimals, the digits and the power of
  // ten are exact floats, and one IEEE division rounds correctly: the same
  // value strtof gives, much sooner.
  static constexpr std::array<float, 11> kPowersOfTen = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                         1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  {
    // Leading zeros are not significant, so "0001.5" still takes the quick path. The break leaves
    // only the inner loop, so after eight whole digits the fraction can add one more; n stays
    // below 10^9 either way.
    std::int64_t n = 0;
    std::size_t significant = 0;
    for (const std::string* part : {&whole, &fraction}) {
      for (const char c : *part) {
        if (significant > 0 || c != '0') ++significant;
        n = n * 10 + (c - '0');
        if (significant > 7) break;
      }
    }
    if (significant <= 7 && fraction.size() < kPowersOfTen.size()) {
      const float magnitude = static_cast<float>(n) / kPowersOfTen[fraction.size()];
      value = negative ? -magnitude : magnitude;
      return true;
    }
  }
  // Decimal text to strtof: correctly rounded, unlike digit-by-digit arithmetic.
  std::string text = negative ? "-" : "";
  text += whole.empty() ? "0" : whole;
  text += '.';
  text += fraction.empty() ? "0" : fraction;
  const float parsed = std::strtof(text.c_str(), nullptr);
  if (std::isinf(parsed)) return false;
  value = parsed;
  return true;
}

// The first character after the blanks and an optional point decides, so "T" and ".TRUE." both
// read as true and the rest is not looked at. A blank field is false; a lone point is an error.
bool ReadLogical(std::string_view field, bool& value) {
  std::size_t i = LeadingBlanks(field);
  if (i == field.size()) {
    value = false;
    return true;
  }
  if (field[i] == '.') ++i;
  if (i == field.size()) return false;
  switch (field[i]) {
    case 'T':
    case 't':
      value = true;
      return true;
    case 'F':
    case 'f':
      value = false;
      return true;
    default:
      return false;
  }
}

// A field at least as wide as the item gives its rightmost characters: "ABCDE" under A5 into
// length 3 stores "CDE". A narrower one is stored at the left and padded. The field is filled to
// `width` first, so on a short line the columns still count from the field's true right edge.
void ReadChars(std::string_view present, std::size_t width, std::size_t length,
               std::string& target) {
  std::string field(present);
  field.resize(width, ' ');
  if (width >= length) {
    target = field.substr(width - length);
  } else {
    target = std::move(field);
    target.resize(length, ' ');
  }
}

// Reads one data field into `item`; false when the field cannot be read or
// the item is of a kind the descriptor cannot fill.
bool ReadField(const Descriptor& d, const InItem& item, RecordReader& reader) {
  // The kind must be checked before a cast: target() is a void pointer, and the kind is the only
  // record of the variable's real type.
  switch (d.kind) {
    case DescriptorKind::Chars: {
      if (item.kind() != InItem::Kind::Chars) return false;
      const std::size_t width = d.width < 0 ? item.length() : static_cast<std::size_t>(d.width);
      ReadChars(reader.Take(width), width, item.length(),
                *static_cast<std::string*>(item.target()));
      return true;
    }
    case DescriptorKind::Integer: {
      std::int64_t value = 0;
      if (!ReadInteger(reader.Take(static_cast<std::size_t>(d.width)), reader.blanksAsZeros,
                       value)) {
        return false;
      }
      // The field is parsed at 64 bits and then range-checked, so 40000 for a 16-bit item fails
      // and leaves the variable as it was.
      if (item.kind() == InItem::Kind::Int16) {
        if (value < std::numeric_limits<std::int16_t>::min() ||
            value > std::numeric_limits<std::int16_t>::max()) {
          return false;
        }
        *static_cast<std::int16_t*>(item.target()) = static_cast<std::int16_t>(value);
        return true;
      }
      if (item.kind() == InItem::Kind::Int32) {
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
          return false;
        }
        *static_cast<std::int32_t*>(item.target()) = static_cast<std::int32_t>(value);
        return true;
      }
      return false;
    }
    case DescriptorKind::Fixed: {
      if (item.kind() != InItem::Kind::Real) return false;
      float value = 0.0f;
      if (!ReadFixed(reader.Take(static_cast<std::size_t>(d.width)), d.decimals,
                     reader.blanksAsZeros, value)) {
        return false;
      }
      *static_cast<float*>(item.target()) = value;
      return true;
    }
    case DescriptorKind::Logical: {
      if (item.kind() != InItem::Kind::Logical) return false;
      bool value = false;
      if (!ReadLogical(reader.Take(static_cast<std::size_t>(d.width)), value)) return false;
      *static_cast<bool*>(item.target()) = value;
      return true;
    }
    case DescriptorKind::Skip:
    case DescriptorKind::Text:
    case DescriptorKind::NextRecord:
    case DescriptorKind::LeaveOpen:
    case DescriptorKind::BlankNull:
      return true;
  }
  return false;
}

bool IsFreeFormBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One free-form number: [sign] digits [. digits] [(E|D) [sign] digits], at
// least one digit in the mantissa.
bool ParseFreeFormReal(std::string_view text, float& value) {
  // The text is checked while it is copied, since strtof alone would also take "inf", "nan" or
  // hexadecimal and would stop quietly at trailing characters.
  std::string normalised;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) normalised.push_back(text[i++]);
  std::size_t mantissaDigits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++mantissaDigits) normalised.push_back(text[i]);
  if (i < text.size() && text[i] == '.') {
    normalised.push_back(text[i++]);
    for (; i < text.size() && IsDigit(text[i]); ++i, ++mantissaDigits)
      normalised.push_back(text[i]);
  }
  if (mantissaDigits == 0) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    // strtof does not know the D exponent, so either letter becomes E: "1.5D2" reads as 150.
    normalised.push_back('E');
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) normalised.push_back(text[i++]);
    std::size_t exponentDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++exponentDigits)
      normalised.push_back(text[i]);
    if (exponentDigits == 0) return false;
  }
  if (i != text.size()) return false;
  const float parsed = std::strtof(normalised.c_str(), nullptr);
  if (std::isinf(parsed)) return false;
  value = parsed;
  return true;
}

}  // namespace

std::string FormatInteger(std::int64_t value, std::int32_t width) {
  // The magnitude is taken in unsigned arithmetic because negating the smallest int64_t would
  // overflow. The sign needs a column too: -12 fits I3 but turns I2 into asterisks.
  const std::uint64_t magnitude =
      value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string text = std::to_string(magnitude);
  if (value < 0) text.insert(0, 1, '-');
  return RightJustify(text, width);
}

// Works on a string of digits without a point: the whole part, then exactly d decimals. The point
// goes back in after rounding, d places from the end. A whole part of zero is left out when there
// are decimals, so 0.5 under F5.1 gives "   .5".
std::string FormatFixed(float value, std::int32_t width, std::int32_t decimals) {
  if (width <= 0) return {};
  if (!std::isfinite(value)) return Asterisks(width);
  const auto d = static_cast<std::size_t>(decimals < 0 ? 0 : decimals);

  // The exact decimal expansion, rounded by hand: printf would round an exact
  // tie to even, the classic output rounds it away from zero.
  char buffer[64 + kExactPlaces];
  // The largest float has 39 whole digits, so with the point and 160 places the text takes at most
  // 200 of the 224 characters.
  const int length = std::snprintf(buffer, sizeof buffer, "%.*f", kExactPlaces,
                                   std::fabs(static_cast<double>(value)));
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return Asterisks(width);
  const std::string_view exact(buffer, static_cast<std::size_t>(length));
  const std::size_t point = exact.find('.');
  const std::string_view fraction = exact.substr(point + 1);

  std::string digits(exact.substr(0, point));
  const std::size_t kept = d < fraction.size() ? d : fraction.size();
  digits.append(fraction.substr(0, kept));
  digits.append(d - kept, '0');
  // The first dropped digit decides. 0.25 with one decimal keeps "02" and drops a 5, which gives
  // "03" and prints .3. Nines carry to the left: 9.96 with one decimal goes from "99" to "100".
  if (d < fraction.size() && fraction[d] >= '5') {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(0, 1, '1');
    } else {
      ++digits[i - 1];
    }
  }

  // Measured after rounding, because a carry may have added a digit: "100" with d = 1 has two
  // whole digits and prints as 10.0.
  const std::size_t wholeLength = digits.size() - d;
  const std::size_t firstNonZero = digits.find_first_not_of('0');
  const bool isZero = firstNonZero == std::string::npos;
  std::string text;
  // A negative value that rounds to zero loses its sign: -0.04 with one decimal prints as .0.
  if (value < 0.0f && !isZero) text.push_back('-');
  if (firstNonZero < wholeLength) {
    text.append(digits, firstNonZero, wholeLength - firstNonZero);
  } else if (d == 0) {
    text.push_back('0');  // "0." rather than a lone point
  }
  text.push_back('.');
  text.append(digits, wholeLength, d);
  return RightJustify(text, width);
}

FormattedRecords FormatRecords(const EditList& list, std::span<const OutItem> items) {
  FormattedRecords result;
  std::string record;
  std::size_t next = 0;
  for (const Descriptor& d : list.program()) {
    const bool itemsUsedUp = next == items.size();
    if (IsData(d.kind)) {
      // Stopping here, and not right after the last item, lets the texts, skips and slashes that
      // follow it take effect: "(I2,' m',I2)" with the single item 5 gives " 5 m".
      if (itemsUsedUp) break;
      record += FormatField(d, items[next++]);
      continue;
    }
    if (d.kind == DescriptorKind::LeaveOpen && itemsUsedUp) {
      result.leftOpen = true;
      break;
    }
    switch (d.kind) {
      case DescriptorKind::Skip:
        record.append(static_cast<std::size_t>(d.width), ' ');
        break;
      case DescriptorKind::Text:
        record += d.text;
        break;
      case DescriptorKind::NextRecord:
        result.records.push_back(std::move(record));
        // A moved-from string has an unspecified value, so it is cleared before the next record is
        // built in it.
        record.clear();
        break;
      case DescriptorKind::Chars:
      case DescriptorKind::Integer:
      case DescriptorKind::Fixed:
      case DescriptorKind::Logical:
      case DescriptorKind::LeaveOpen:  // passed while items remain: no effect
      case DescriptorKind::BlankNull:
        break;
    }
  }
  // The current record is pushed even when it is empty, so a closing slash adds an empty record:
  // "(A,/)" with one item gives two.
  result.records.push_back(std::move(record));
  return result;
}

smr::ReadOutcome ParseRecords(const EditList& list, LineSource& source,
                              std::span<const InItem> items) {
  RecordReader reader(source);
  if (!reader.First()) return smr::ReadOutcome::EndOfInput;
  std::size_t next = 0;
  for (const Descriptor& d : list.program()) {
    const bool itemsUsedUp = next == items.size();
    if (IsData(d.kind)) {
      if (itemsUsedUp) break;
      if (!ReadField(d, items[next++], reader)) return smr::ReadOutcome::BadRecord;
      continue;
    }
    switch (d.kind) {
      case DescriptorKind::Skip:
        reader.Skip(d.width);
        break;
      case DescriptorKind::NextRecord:
        // Used-up items are not checked here, so a slash after the last item still asks the source
        // for a line: "(I2,/)" asks for two.
        reader.Next();
        break;
      case DescriptorKind::BlankNull:
        reader.blanksAsZeros = false;
        break;
      case DescriptorKind::LeaveOpen:
        if (itemsUsedUp) return smr::ReadOutcome::Record;
        break;
      case DescriptorKind::Text:  // texts are output only
      case DescriptorKind::Chars:
      case DescriptorKind::Integer:
      case DescriptorKind::Fixed:
      case DescriptorKind::Logical:
        break;
    }
  }
  return smr::ReadOutcome::Record;
}

bool ParseFreeFormReals(std::string_view line, std::span<float> values) {
  // Parsing goes into a buffer that is copied at the end, so `values` stays untouched when a
  // number fails.
  std::vector<float> parsed(values.size());
  std::size_t start = 0;
  for (float& value : parsed) {
    if (start > line.size()) return false;  // fewer values than wanted
    const std::size_t comma = line.find(',', start);
    std::string_view field = line.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // A start of size + 1 means no field is left, while size itself still stands for an empty last
    // field. With two values wanted, "1" fails the start test and "1," fails on its empty second
    // value.
    start = comma == std::string_view::npos ? line.size() + 1 : comma + 1;
    while (!field.empty() && IsFreeFormBlank(field.front())) field.remove_prefix(1);
    while (!field.empty() && IsFreeFormBlank(field.back())) field.remove_suffix(1);
    if (!ParseFreeFormReal(field, value)) return false;
  }
  std::copy(parsed.begin(), parsed.end(), values.begin());
  return true;
}

}  // namespace smr::records
