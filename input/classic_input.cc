#include "input/classic_input.h"

#include <cstdint>
#include <string>

#include "input/classic_fast.h"
#include "input/text.h"
#include "records/edit_list.h"
#include "records/fields.h"

namespace smr::input {
namespace {

// The last column of the last monthly value, December's temperature.
constexpr std::size_t kLastMonthlyColumn = LayoutOf(ClimateField::Temperature).End();
static_assert(kLastMonthlyColumn == 155);

// The columns of one value, clipped to the line.
std::string_view Columns(std::string_view line, const FieldLayout& field, std::size_t month) {
  const std::size_t at = field.At(month);
  if (line.size() <= at) return {};
  return line.substr(at, field.width);
}

std::string ColumnRange(const FieldLayout& field, std::size_t month) {
  const std::size_t first = field.At(month) + 1;
  return "columns " + std::to_string(first) + "-" + std::to_string(first + field.width - 1);
}

// Reads one value alone by its edit descriptor; false when it does not fit.
template <typename T>
bool ReadField(std::string_view text, std::string_view edit, T& value) {
  value = T{};
  if (text.empty()) return true;
  std::string parenthesised = "(";
  parenthesised.append(edit).append(")");
  const smr::records::EditList list(parenthesised);
  smr::records::SingleLine source(text);
  const smr::records::InItem items[] = {smr::records::InItem(value)};
  return smr::records::ParseRecords(list, source, items) == smr::ReadOutcome::Record;
}

// The values of a line that the reader rejected, read one by one to find
// which one does not fit its descriptor, then the usability rules. The
// integers are tried before the reals, so that a line with several bad
// fields is reported as it always has been.
std::string DescribeBadLine(std::string_view line) {
  if (Trim(line).empty()) return "blank line";
  for (const ClimateValue& v : kClimateValues) {
    const FieldLayout& field = LayoutOf(v.field);
    if (field.kind() != EditKind::Integer) continue;
    std::int32_t value = 0;
    const std::string_view text = Columns(line, field, v.month);
    if (!ReadField(text, field.edit, value)) {
      return ColumnRange(field, v.month) + " (" + ValueName(v.field, v.month) +
             ") do not hold an integer: " + QuotedForMessage(text, text.size());
    }
  }
  ClassicRecord asRead;
  for (const ClimateValue& v : kClimateValues) {
    const FieldLayout& field = LayoutOf(v.field);
    if (field.kind() != EditKind::Real) continue;
    float value = 0.0f;
    const std::string_view text = Columns(line, field, v.month);
    if (!ReadField(text, field.edit, value)) {
      return ColumnRange(field, v.month) + " (" + ValueName(v.field, v.month) +
             ") do not hold a number: " + QuotedForMessage(text, text.size());
    }
    if (v.field == ClimateField::Precipitation) asRead.precipitation[v.month] = value;
    if (v.field == ClimateField::Temperature) asRead.temperature[v.month] = value;
  }
  const auto letter = [&](ClimateField f) {
    const std::string_view text = Columns(line, LayoutOf(f), 0);
    return text.empty() ? ' ' : text[0];
  };
  asRead.hemisphere = letter(ClimateField::Hemisphere);
  asRead.unitsLetter = letter(ClimateField::UnitsLetter);
  if (const auto unusable = FindUnusableAsRead(asRead)) return Describe(*unusable);
  return "unreadable record";
}

}  // namespace

RecordFacts ClassicFacts(std::string_view line, const ClassicRecord& record) {
  RecordFacts facts = FactsOf(record);
  const auto blank = [&](ClimateField f) { return Trim(Columns(line, LayoutOf(f), 0)).empty(); };
  if (blank(ClimateField::LongitudeDegrees) && blank(ClimateField::LongitudeMinutes)) {
    facts.longitude.reset();
  }
  return facts;
}

bool ClassicLineToRecord(std::string_view line, ClassicRecord& record, std::string& reason) {
  // The last line of a file cut short, or still being written, would read
  // its missing columns as blanks, which count as zeros: a year of 0 degrees
  // and no rain. The classic program keeps that reading; here it is a bad
  // record.
  if (line.size() < kLastMonthlyColumn && !Trim(line).empty()) {
    reason = "line ends at column " + std::to_string(line.size()) + "; a classic record has " +
             std::to_string(kClimateRecordColumns) + " columns";
    return false;
  }
  // The generic reader stays the judge of every line the fast one declines.
  if (FastParseClassicRecord(line, record)) {
    NormaliseClassicRecord(record);
    return true;
  }
  if (ParseClassicRecord(line, record) != smr::ReadOutcome::Record) {
    reason = DescribeBadLine(line);
    return false;
  }
  NormaliseClassicRecord(record);
  return true;
}

}  // namespace smr::input
