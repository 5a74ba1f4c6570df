#include "input/classic_fast.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace smr::input {
namespace {

// Column offsets (from 0) of the fields, from the record's layout.
constexpr std::size_t kNameAt = LayoutOf(ClimateField::StationName).At();
constexpr std::size_t kNameWidth = LayoutOf(ClimateField::StationName).width;
constexpr std::size_t kCodeAt = LayoutOf(ClimateField::StationCode).At();
constexpr std::size_t kCodeWidth = LayoutOf(ClimateField::StationCode).width;
constexpr std::size_t kLatitudeDegreesAt = LayoutOf(ClimateField::LatitudeDegrees).At();
constexpr std::size_t kLatitudeMinutesAt = LayoutOf(ClimateField::LatitudeMinutes).At();
constexpr std::size_t kHemisphereAt = LayoutOf(ClimateField::Hemisphere).At();
constexpr std::size_t kLongitudeDegreesAt = LayoutOf(ClimateField::LongitudeDegrees).At();
constexpr std::size_t kLongitudeMinutesAt = LayoutOf(ClimateField::LongitudeMinutes).At();
constexpr std::size_t kLongitudeLetterAt = LayoutOf(ClimateField::LongitudeLetter).At();
constexpr std::size_t kElevationAt = LayoutOf(ClimateField::Elevation).At();
constexpr std::size_t kPrecipitationAt = LayoutOf(ClimateField::Precipitation).At();
constexpr std::size_t kTemperatureAt = LayoutOf(ClimateField::Temperature).At();
constexpr std::size_t kYearAt = LayoutOf(ClimateField::Year).At();
constexpr std::size_t kSpareNumberAt = LayoutOf(ClimateField::SpareNumber).At();
constexpr std::size_t kUnitsLetterAt = LayoutOf(ClimateField::UnitsLetter).At();
constexpr std::size_t kSpareLetterAt = LayoutOf(ClimateField::SpareLetter).At();
constexpr std::size_t kShortWidth = LayoutOf(ClimateField::LatitudeDegrees).width;
constexpr std::size_t kYearWidth = LayoutOf(ClimateField::Year).width;
constexpr std::size_t kRealWidth = LayoutOf(ClimateField::Elevation).width;

// The reading below is written for these descriptors: the same width for the
// fields that share a constant, one value of each letter field, and real
// fields of F5.1 (the shape that ReadReal reads by position).
constexpr bool HasEdit(ClimateField field, EditKind kind, std::size_t width, std::size_t count) {
  const FieldLayout& f = LayoutOf(field);
  return f.kind() == kind && f.width == width && f.count == count;
}
static_assert(HasEdit(ClimateField::StationName, EditKind::Chars, kNameWidth, 1) &&
              HasEdit(ClimateField::StationCode, EditKind::Chars, kCodeWidth, 1));
static_assert(HasEdit(ClimateField::LatitudeDegrees, EditKind::Integer, kShortWidth, 1) &&
              HasEdit(ClimateField::LatitudeMinutes, EditKind::Integer, kShortWidth, 1) &&
              HasEdit(ClimateField::LongitudeDegrees, EditKind::Integer, kShortWidth, 1) &&
              HasEdit(ClimateField::LongitudeMinutes, EditKind::Integer, kShortWidth, 1));
static_assert(HasEdit(ClimateField::Year, EditKind::Integer, kYearWidth, 1) &&
              HasEdit(ClimateField::SpareNumber, EditKind::Integer, kYearWidth, 1));
static_assert(HasEdit(ClimateField::Hemisphere, EditKind::Chars, 1, 1) &&
              HasEdit(ClimateField::LongitudeLetter, EditKind::Chars, 1, 1) &&
              HasEdit(ClimateField::UnitsLetter, EditKind::Chars, 1, 1) &&
              HasEdit(ClimateField::SpareLetter, EditKind::Chars, 1, 1));
static_assert(HasEdit(ClimateField::Elevation, EditKind::Real, kRealWidth, 1) &&
              HasEdit(ClimateField::Precipitation, EditKind::Real, kRealWidth, 12) &&
              HasEdit(ClimateField::Temperature, EditKind::Real, kRealWidth, 12));
constexpr std::size_t kImpliedDecimals = 1;
static_assert(kRealWidth == 5 && LayoutOf(ClimateField::Elevation).decimals() == kImpliedDecimals &&
              LayoutOf(ClimateField::Precipitation).decimals() == kImpliedDecimals &&
              LayoutOf(ClimateField::Temperature).decimals() == kImpliedDecimals);
// Integers of at most 3 columns (-99 to 999) cannot overflow, not even the
// 16-bit year fields.
static_assert(kShortWidth <= 3 && kYearWidth <= 3);

// A real field holds at most 5 digits: the digits and the power of ten are
// exact floats and one IEEE division rounds correctly, the record layer's
// own exact method for up to 7 significant digits. Wider fields would need
// its slower fallback.
constexpr std::array<float, kRealWidth + 1> kPowersOfTen = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f};

// The characters present in a field. Columns past the line's end are filler
// blanks that never count as zeros, so they are simply not there.
std::string_view Columns(std::string_view line, std::size_t at, std::size_t width) {
  if (at >= line.size()) return {};
  return line.substr(at, width);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Letter(std::string_view line, std::size_t at) { return at < line.size() ? line[at] : ' '; }

// Blanks before the sign are skipped; blanks after it (or after the first
// digit) count as zeros. At most 3 columns: no overflow.
bool ReadInteger(std::string_view field, std::int32_t& value) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  std::int32_t magnitude = 0;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    if (c >= '0' && c <= '9') {
      magnitude = magnitude * 10 + (c - '0');
    } else if (c == ' ') {
      magnitude *= 10;
    } else {
      return false;
    }
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

// An F5.1 field: without a point the last digit is the decimal; a point
// sets the decimals to the columns after it. A minus sign keeps its zero
// negative, as the record layer does.
bool ReadReal(std::string_view field, float& value) {
  if (field.size() == kRealWidth && field[3] == '.' && IsDigit(field[2]) && IsDigit(field[4])) {
    // The usual shape, "ddd.d" right-justified: two leading columns of
    // blanks, digits or a first sign, then read by position.
    const char a = field[0], b = field[1];
    bool negative = false;
    std::int32_t high = -1;
    if (a == ' ' || a == '-' || a == '+') {
      negative = a == '-';
      if (b == ' ') {
        high = 0;
      } else if (IsDigit(b)) {
        high = b - '0';
      } else if (a == ' ' && (b == '-' || b == '+')) {
        negative = b == '-';
        high = 0;
      }
    } else if (IsDigit(a)) {
      if (b == ' ') high = 10 * (a - '0');
      if (IsDigit(b)) high = 10 * (a - '0') + (b - '0');
    }
    if (high >= 0) {
      const std::int32_t digits = high * 100 + (field[2] - '0') * 10 + (field[4] - '0');
      const float magnitude = static_cast<float>(digits) / kPowersOfTen[kImpliedDecimals];
      value = negative ? -magnitude : magnitude;
      return true;
    }
  }
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  std::int32_t digits = 0;
  bool point = false;
  std::size_t decimals = kImpliedDecimals;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + (c - '0');
    } else if (c == ' ') {
      digits *= 10;
    } else if (c == '.' && !point) {
      point = true;
      decimals = 0;
      continue;
    } else {
      return false;
    }
    if (point) ++decimals;
  }
  const float magnitude = static_cast<float>(digits) / kPowersOfTen[decimals];
  value = negative ? -magnitude : magnitude;
  return true;
}

// The A descriptor with the field as wide as the item: the columns present,
// then blanks. assign() keeps the string's buffer.
void ReadChars(std::string_view line, std::size_t at, std::size_t width, std::string& target) {
  target.assign(Columns(line, at, width));
  target.resize(width, ' ');
}

}  // namespace

bool FastParseClassicRecord(std::string_view line, ClassicRecord& record) {
  // Everything is read into locals first: a line that fails leaves the
  // caller's record as it was.
  std::int32_t latitudeDegrees = 0, latitudeMinutes = 0, longitudeDegrees = 0, longitudeMinutes = 0,
               year = 0, spareNumber = 0;
  float elevation = 0.0f;
  std::array<float, 12> precipitation{};
  std::array<float, 12> temperature{};
  if (!ReadInteger(Columns(line, kLatitudeDegreesAt, kShortWidth), latitudeDegrees) ||
      !ReadInteger(Columns(line, kLatitudeMinutesAt, kShortWidth), latitudeMinutes) ||
      !ReadInteger(Columns(line, kLongitudeDegreesAt, kShortWidth), longitudeDegrees) ||
      !ReadInteger(Columns(line, kLongitudeMinutesAt, kShortWidth), longitudeMinutes) ||
      !ReadReal(Columns(line, kElevationAt, kRealWidth), elevation)) {
    return false;
  }
  for (std::size_t m = 0; m < 12; ++m) {
    if (!ReadReal(Columns(line, kPrecipitationAt + kRealWidth * m, kRealWidth), precipitation[m]) ||
        !ReadReal(Columns(line, kTemperatureAt + kRealWidth * m, kRealWidth), temperature[m])) {
      return false;
    }
  }
  if (!ReadInteger(Columns(line, kYearAt, kYearWidth), year) ||
      !ReadInteger(Columns(line, kSpareNumberAt, kYearWidth), spareNumber)) {
    return false;
  }
  const char hemisphere = Letter(line, kHemisphereAt);
  const char unitsLetter = Letter(line, kUnitsLetterAt);
  if (FindUnusableAsRead(hemisphere, unitsLetter, precipitation, temperature)) return false;

  ReadChars(line, kNameAt, kNameWidth, record.stationName);
  ReadChars(line, kCodeAt, kCodeWidth, record.stationCode);
  record.latitudeDegrees = latitudeDegrees;
  record.latitudeMinutes = latitudeMinutes;
  record.hemisphere = hemisphere;
  record.longitudeDegrees = longitudeDegrees;
  record.longitudeMinutes = longitudeMinutes;
  record.longitudeLetter = Letter(line, kLongitudeLetterAt);
  record.elevation = elevation;
  record.precipitation = precipitation;
  record.temperature = temperature;
  record.year = static_cast<std::int16_t>(year);
  record.spareNumber = static_cast<std::int16_t>(spareNumber);
  record.unitsLetter = unitsLetter;
  record.spareLetter = Letter(line, kSpareLetterAt);
  return true;
}

}  // namespace smr::input
