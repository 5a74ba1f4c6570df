/*
 * Reads station-year records through one fixed layout, from a text line or from an input unit, and
 * hands a record to the caller once it has been read in full and found usable. Both readers fill a
 * local record through the same item list and apply the same checks, so they accept the same data.
 * Conversion to metric units is a separate step that the caller makes after a successful read; the
 * checks convert copies of the values and leave the record in its original units.
 */
#include "run/station_year.h"

#include <array>
#include <string>

#include "records/fields.h"

namespace run {
namespace {

// The layout is built on the first call and shared by both readers afterwards.
const records::EditList& Layout() {
  static const records::EditList kLayout(kStationYearLayout);
  return kLayout;
}

// The items of one record. The single characters go through strings of
// length 1 because the record layer fills character items by length.
struct RecordItems {
  // These strings must be declared before items, whose initialiser refers to them.
  std::string hemisphere, longitudeLetter, unitsLetter, spareLetter;
  // The order must follow the layout: 9 items up to the elevation, 12 of precipitation, 12 of
  // temperature, then year, spare number and two letters, 37 in all. The items refer to the record
  // and to the strings of this object, so a copy of it would still fill the original's strings.
  std::array<records::InItem, 37> items;

  explicit RecordItems(StationYear& r)
      : items{records::InItem::Chars(r.stationName, 16),
              records::InItem::Chars(r.stationCode, 4),
              records::InItem(r.latitudeDegrees),
              records::InItem(r.latitudeMinutes),
              records::InItem::Chars(hemisphere, 1),
              records::InItem(r.longitudeDegrees),
              records::InItem(r.longitudeMinutes),
              records::InItem::Chars(longitudeLetter, 1),
              records::InItem(r.elevation),
              records::InItem(r.precipitation[0]),
              records::InItem(r.precipitation[1]),
              records::InItem(r.precipitation[2]),
              records::InItem(r.precipitation[3]),
              records::InItem(r.precipitation[4]),
              records::InItem(r.precipitation[5]),
              records::InItem(r.precipitation[6]),
              records::InItem(r.precipitation[7]),
              records::InItem(r.precipitation[8]),
              records::InItem(r.precipitation[9]),
              records::InItem(r.precipitation[10]),
              records::InItem(r.precipitation[11]),
              records::InItem(r.temperature[0]),
              records::InItem(r.temperature[1]),
              records::InItem(r.temperature[2]),
              records::InItem(r.temperature[3]),
              records::InItem(r.temperature[4]),
              records::InItem(r.temperature[5]),
              records::InItem(r.temperature[6]),
              records::InItem(r.temperature[7]),
              records::InItem(r.temperature[8]),
              records::InItem(r.temperature[9]),
              records::InItem(r.temperature[10]),
              records::InItem(r.temperature[11]),
              records::InItem(r.year),
              records::InItem(r.spareNumber),
              records::InItem::Chars(unitsLetter, 1),
              records::InItem::Chars(spareLetter, 1)} {}

  // Copies the characters into the record once the read has succeeded.
  void Finish(StationYear& r) const {
    r.hemisphere = hemisphere[0];
    r.longitudeLetter = longitudeLetter[0];
    r.unitsLetter = unitsLetter[0];
    r.spareLetter = spareLetter[0];
  }
};

// A letter other than 'M' or 'm', a blank included, means degrees F and inches.
bool IsMetric(char unitsLetter) { return unitsLetter == 'M' || unitsLetter == 'm'; }

// The factor 5 / 9 is formed as a quotient of the two constants.
float FahrenheitToCelsius(float degrees) { return (degrees - 32.0f) * (5.0f / 9.0f); }
float InchesToMillimetres(float inches) { return inches * 25.4f; }

}  // namespace

// Leaves the caller's record untouched unless it returns Record.
ReadKind ParseStationYear(std::string_view line, StationYear& record) {
  records::SingleLine source(line);
  StationYear fresh;
  RecordItems items(fresh);
  // An End outcome also counts as a bad record here, so this function does not return EndOfInput.
  if (records::ParseRecords(Layout(), source, items.items) != records::ReadOutcome::Ok) {
    return ReadKind::BadRecord;
  }
  items.Finish(fresh);
  if (!UsableStationYear(fresh)) return ReadKind::BadRecord;
  record = fresh;
  return ReadKind::Record;
}

StationYearRead ReadStationYear(records::InputUnit& input, StationYear& record) {
  // A fresh record keeps a bad one from leaving half its fields in the caller's.
  StationYear fresh;
  RecordItems items(fresh);
  const records::ReadResult result = input.Read(Layout(), items.items);
  StationYearRead read;
  read.status = result.status;
  if (!result.status.ok()) {
    // A failed unit is given the kind EndOfInput so that a loop looking at the kind stops. The
    // caller must check the status first to tell a failure from the real end.
    read.kind = ReadKind::EndOfInput;
    return read;
  }
  switch (result.outcome) {
    case records::ReadOutcome::End:
      read.kind = ReadKind::EndOfInput;
      return read;
    case records::ReadOutcome::Error:
      // The status is still good here, so the caller can report the record and read on.
      read.kind = ReadKind::BadRecord;
      return read;
    case records::ReadOutcome::Ok:
      break;
  }
  items.Finish(fresh);
  if (!UsableStationYear(fresh)) {
    read.kind = ReadKind::BadRecord;
    return read;
  }
  record = fresh;
  read.kind = ReadKind::Record;
  return read;
}

// Must be applied once per record. The units letter is not changed, so a second call would convert
// again: 50 degrees F becomes 10, then about -12.2. Metric values are left alone, and the
// hemisphere is made a capital in both cases.
void NormaliseStationYear(StationYear& record) {
  if (!IsMetric(record.unitsLetter)) {
    for (int m = 0; m < 12; ++m) {
      record.temperature[m] = FahrenheitToCelsius(record.temperature[m]);
      record.precipitation[m] = InchesToMillimetres(record.precipitation[m]);
    }
  }
  if (record.hemisphere == 'n') record.hemisphere = 'N';
  if (record.hemisphere == 's') record.hemisphere = 'S';
}

// Expects the values as they were read, before NormaliseStationYear, because it does its own
// conversion. The limits thus apply in degrees C and mm whatever the units: 211 degrees F is about
// 99.4 degrees C and passes, while 212 is 100 and does not.
bool UsableClimate(char hemisphere, char unitsLetter, const std::array<float, 12>& precipitation,
                   const std::array<float, 12>& temperature) {
  if (hemisphere != 'N' && hemisphere != 'n' && hemisphere != 'S' && hemisphere != 's') {
    return false;
  }
  const bool metric = IsMetric(unitsLetter);
  for (int m = 0; m < 12; ++m) {
    const float p = metric ? precipitation[m] : InchesToMillimetres(precipitation[m]);
    const float t = metric ? temperature[m] : FahrenheitToCelsius(temperature[m]);
    // Written as a negated comparison so that a NaN, for which every ordered comparison is false,
    // is refused as well; the temperature test works the same way. Zero precipitation is accepted.
    if (!(p >= 0.0f)) return false;
    if (!(t >= -99.9f && t <= 99.9f)) return false;
  }
  return true;
}

bool UsableStationYear(const StationYear& record) {
  return UsableClimate(record.hemisphere, record.unitsLetter, record.precipitation,
                       record.temperature);
}

}  // namespace run
