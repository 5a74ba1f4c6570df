// The layout of the classic climate record: the fields of the 163-column
// line, each with its first column, width and edit descriptor. This table is
// the record's only definition: the edit list the record layer reads it with
// is derived from it, and the fast fixed-column reader and the messages that
// name a bad column take their columns from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace smr::input {

// The fields in record order.
enum class ClimateField : std::uint8_t {
  StationName,
  StationCode,
  LatitudeDegrees,
  LatitudeMinutes,
  Hemisphere,
  LongitudeDegrees,
  LongitudeMinutes,
  LongitudeLetter,
  Elevation,
  Precipitation,  // twelve values, January first
  Temperature,    // twelve values, January first
  Year,
  SpareNumber,
  UnitsLetter,
  SpareLetter,
};

// How a field's columns are read: Aw, Iw or Fw.d.
enum class EditKind : std::uint8_t { Chars, Integer, Real };

struct FieldLayout {
  ClimateField field;
  std::string_view name;  // as messages show it; a monthly value adds " of <month>"
  std::size_t first;      // first column, counted from 1
  std::size_t width;      // columns of one value
  std::string_view edit;  // the edit descriptor of one value
  std::size_t count;      // values: 12 for the monthly fields, else 1

  // Offset from 0 of the first column of value `month` (January 0).
  constexpr std::size_t At(std::size_t month = 0) const { return first - 1 + width * month; }
  // One past the offset of the field's last column.
  constexpr std::size_t End() const { return At(count); }
  constexpr EditKind kind() const {
    return edit[0] == 'I' ? EditKind::Integer : edit[0] == 'F' ? EditKind::Real : EditKind::Chars;
  }
  // d of Fw.d; 0 for the other descriptors.
  constexpr std::size_t decimals() const {
    const std::size_t point = edit.find('.');
    std::size_t d = 0;
    if (point == std::string_view::npos) return d;
    for (std::size_t i = point + 1; i < edit.size(); ++i) {
      d = d * 10 + static_cast<std::size_t>(edit[i] - '0');
    }
    return d;
  }
};

inline constexpr std::size_t kClimateRecordColumns = 163;

// The first columns follow from the widths before them; they are written out
// so that the table reads like the record's description, and checked below.
inline constexpr std::array<FieldLayout, 15> kClimateRecordLayout = {{
    {ClimateField::StationName, "station name", 1, 16, "A16", 1},
    {ClimateField::StationCode, "station code", 17, 4, "A4", 1},
    {ClimateField::LatitudeDegrees, "latitude degrees", 21, 2, "I2", 1},
    {ClimateField::LatitudeMinutes, "latitude minutes", 23, 2, "I2", 1},
    {ClimateField::Hemisphere, "hemisphere", 25, 1, "A1", 1},
    {ClimateField::LongitudeDegrees, "longitude degrees", 26, 2, "I2", 1},
    {ClimateField::LongitudeMinutes, "longitude minutes", 28, 2, "I2", 1},
    {ClimateField::LongitudeLetter, "longitude letter", 30, 1, "A1", 1},
    {ClimateField::Elevation, "elevation", 31, 5, "F5.1", 1},
    {ClimateField::Precipitation, "precipitation", 36, 5, "F5.1", 12},
    {ClimateField::Temperature, "temperature", 96, 5, "F5.1", 12},
    {ClimateField::Year, "year", 156, 3, "I3", 1},
    {ClimateField::SpareNumber, "spare number", 159, 3, "I3", 1},
    {ClimateField::UnitsLetter, "units letter", 162, 1, "A1", 1},
    {ClimateField::SpareLetter, "spare letter", 163, 1, "A1", 1},
}};

constexpr const FieldLayout& LayoutOf(ClimateField field) {
  return kClimateRecordLayout[static_cast<std::size_t>(field)];
}

inline constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// The name of one value as messages show it: "year", "temperature of July".
std::string ValueName(ClimateField field, std::size_t month);

namespace detail {

// The width that an edit descriptor gives, the digits after its letter.
constexpr std::size_t DescriptorWidth(std::string_view edit) {
  std::size_t width = 0;
  for (std::size_t i = 1; i < edit.size() && edit[i] != '.'; ++i) {
    if (edit[i] < '0' || edit[i] > '9') return 0;
    width = width * 10 + static_cast<std::size_t>(edit[i] - '0');
  }
  return width;
}

constexpr bool IsWellFormed() {
  std::size_t next = 0;
  for (std::size_t i = 0; i < kClimateRecordLayout.size(); ++i) {
    const FieldLayout& f = kClimateRecordLayout[i];
    if (static_cast<std::size_t>(f.field) != i) return false;  // LayoutOf indexes by field
    if (f.At() != next || f.count == 0) return false;          // no gap, no overlap
    if (f.edit.empty() || (f.edit[0] != 'A' && f.edit[0] != 'I' && f.edit[0] != 'F')) return false;
    if (DescriptorWidth(f.edit) != f.width) return false;
    if ((f.kind() == EditKind::Real) != (f.edit.find('.') != std::string_view::npos)) return false;
    next = f.End();
  }
  return next == kClimateRecordColumns;
}
static_assert(IsWellFormed(), "the fields must cover the record's columns in order");

// Writes the edit list into `out` (when not null) and returns its length:
// the descriptors in record order, each run of equal ones under one repeat
// count.
constexpr std::size_t WriteEditList(char* out) {
  std::size_t n = 0;
  const auto put = [&](char c) {
    if (out != nullptr) out[n] = c;
    ++n;
  };
  const auto putNumber = [&](std::size_t value) {
    std::size_t scale = 1;
    while (value / scale >= 10) scale *= 10;
    for (; scale > 0; scale /= 10) put(static_cast<char>('0' + value / scale % 10));
  };
  put('(');
  for (std::size_t i = 0; i < kClimateRecordLayout.size();) {
    const std::string_view edit = kClimateRecordLayout[i].edit;
    std::size_t repeat = 0;
    for (; i < kClimateRecordLayout.size() && kClimateRecordLayout[i].edit == edit; ++i) {
      repeat += kClimateRecordLayout[i].count;
    }
    if (n > 1) put(',');
    if (repeat > 1) putNumber(repeat);
    for (const char c : edit) put(c);
  }
  put(')');
  return n;
}

inline constexpr auto kEditListText = [] {
  std::array<char, WriteEditList(nullptr)> text{};
  WriteEditList(text.data());
  return text;
}();

}  // namespace detail

// The edit list that reads one whole record.
inline constexpr std::string_view kStationYearLayout(detail::kEditListText.data(),
                                                     detail::kEditListText.size());

// One value of the record: a field and, for the monthly fields, the month
// (January 0).
struct ClimateValue {
  ClimateField field;
  std::size_t month;
};

inline constexpr std::size_t kClimateValueCount = [] {
  std::size_t n = 0;
  for (const FieldLayout& f : kClimateRecordLayout) n += f.count;
  return n;
}();

// Every value in record order, the items of one read statement.
inline constexpr std::array<ClimateValue, kClimateValueCount> kClimateValues = [] {
  std::array<ClimateValue, kClimateValueCount> values{};
  std::size_t n = 0;
  for (const FieldLayout& f : kClimateRecordLayout) {
    for (std::size_t m = 0; m < f.count; ++m) values[n++] = {f.field, m};
  }
  return values;
}();

}  // namespace smr::input
