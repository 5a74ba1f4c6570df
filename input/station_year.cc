/*
 * Turns one fixed-column climate record into a checked ClassicRecord, and that record into the
 * station-year and facts the rest of the program uses. Both readers pair the layout with a list of
 * items pointing into a local record, let the record layer fill them, copy out the single letters,
 * and apply the usability rules before the caller's record is touched. The rules judge values as
 * read, converting temperatures on the side, so they must run before NormaliseClassicRecord.
 * FactsOf and ToStationYear expect a record that has already been normalised.
 */
#include "input/station_year.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "input/text.h"
#include "records/fields.h"

namespace smr::input {
namespace {

const smr::records::EditList& Layout() {
  // Built from the layout on the first call and shared by later reads; the language makes this
  // first construction safe across threads.
  static const smr::records::EditList kLayout(kStationYearLayout);
  return kLayout;
}

// The single characters go through strings of length 1 because the record
// layer fills character items by length; Finish copies them out.
struct Letters {
  // The items refer to these strings, so the Letters object has to outlive the read.
  std::string hemisphere, longitudeLetter, unitsLetter, spareLetter;

  // Call only after a successful read. A string left empty would give the character 0, which the
  // hemisphere rule rejects.
  void Finish(ClassicRecord& r) const {
    r.hemisphere = hemisphere[0];
    r.longitudeLetter = longitudeLetter[0];
    r.unitsLetter = unitsLetter[0];
    r.spareLetter = spareLetter[0];
  }
};

// The item that one value of the layout is read into; a template so that
// each item is made without a switch at run time.
template <ClimateValue value>
smr::records::InItem ItemFor(ClassicRecord& r, Letters& letters) {
  // The width comes from the layout table, so a character item stays in step with its columns.
  constexpr std::size_t width = LayoutOf(value.field).width;
  switch (value.field) {
    case ClimateField::StationName:
      return smr::records::InItem::Chars(r.stationName, width);
    case ClimateField::StationCode:
      return smr::records::InItem::Chars(r.stationCode, width);
    case ClimateField::LatitudeDegrees:
      return smr::records::InItem(r.latitudeDegrees);
    case ClimateField::LatitudeMinutes:
      return smr::records::InItem(r.latitudeMinutes);
    case ClimateField::Hemisphere:
      return smr::records::InItem::Chars(letters.hemisphere, width);
    case ClimateField::LongitudeDegrees:
      return smr::records::InItem(r.longitudeDegrees);
    case ClimateField::LongitudeMinutes:
      return smr::records::InItem(r.longitudeMinutes);
    case ClimateField::LongitudeLetter:
      return smr::records::InItem::Chars(letters.longitudeLetter, width);
    case ClimateField::Elevation:
      return smr::records::InItem(r.elevation);
    case ClimateField::Precipitation:
      // The month indexes an array of 12, so the layout must number months from 0 for January.
      return smr::records::InItem(r.precipitation[value.month]);
    case ClimateField::Temperature:
      return smr::records::InItem(r.temperature[value.month]);
    case ClimateField::Year:
      return smr::records::InItem(r.year);
    case ClimateField::SpareNumber:
      return smr::records::InItem(r.spareNumber);
    case ClimateField::UnitsLetter:
      return smr::records::InItem::Chars(letters.unitsLetter, width);
    case ClimateField::SpareLetter:
      return smr::records::InItem::Chars(letters.spareLetter, width);
  }
  // A layout field without a case above would reach this point, which is undefined behaviour; a
  // new field needs its own case.
  __builtin_unreachable();
}

template <std::size_t... I>
std::array<smr::records::InItem, sizeof...(I)> ItemsInOrder(ClassicRecord& r, Letters& letters,
                                                            std::index_sequence<I...>) {
  return {ItemFor<kClimateValues[I]>(r, letters)...};
}

// The items of one record, one per value of the layout and in its order.
std::array<smr::records::InItem, kClimateValueCount> RecordItems(ClassicRecord& r,
                                                                 Letters& letters) {
  return ItemsInOrder(r, letters, std::make_index_sequence<kClimateValueCount>());
}

// Blank and other letters count as English units, so a record cut off before its units column is
// converted.
bool IsMetric(char unitsLetter) { return unitsLetter == 'M' || unitsLetter == 'm'; }

// The factor 5 / 9 is formed as a quotient of the two constants.
float FahrenheitToCelsius(float degrees) { return (degrees - 32.0f) * (5.0f / 9.0f); }
float InchesToMillimetres(float inches) { return inches * 25.4f; }

}  // namespace

// Reports either Record or BadRecord: even an end of input from the record layer becomes BadRecord
// here. The caller's record changes only on success.
ReadOutcome ParseClassicRecord(std::string_view line, ClassicRecord& record, std::string* reason) {
  smr::records::SingleLine source(line);
  ClassicRecord fresh;
  Letters letters;
  const auto items = RecordItems(fresh, letters);
  if (smr::records::ParseRecords(Layout(), source, items) != smr::ReadOutcome::Record) {
    if (reason != nullptr) *reason = "a field does not hold what its columns call for";
    return ReadOutcome::BadRecord;
  }
  letters.Finish(fresh);
  // The letters must be copied first, since the rules read the hemisphere and units from the
  // record itself.
  if (const std::optional<Unusable> unusable = FindUnusableAsRead(fresh)) {
    if (reason != nullptr) *reason = Describe(*unusable);
    return ReadOutcome::BadRecord;
  }
  record = fresh;
  return ReadOutcome::Record;
}

ClassicRecordRead ReadClassicRecord(smr::records::InputUnit& input, ClassicRecord& record) {
  // A fresh record keeps a bad one from leaving half its fields in the caller's.
  ClassicRecord fresh;
  Letters letters;
  const auto items = RecordItems(fresh, letters);
  const smr::records::ReadResult result = input.Read(Layout(), items);
  ClassicRecordRead read;
  read.status = result.status;
  if (!result.status.ok()) {
    // The file failed, so the kind stops a reading loop; only the status tells this apart from a
    // normal end.
    read.kind = ReadOutcome::EndOfInput;
    return read;
  }
  switch (result.outcome) {
    case smr::ReadOutcome::EndOfInput:
      read.kind = ReadOutcome::EndOfInput;
      return read;
    case smr::ReadOutcome::BadRecord:
      read.kind = ReadOutcome::BadRecord;
      return read;
    case smr::ReadOutcome::Record:
      break;
  }
  letters.Finish(fresh);
  if (FindUnusableAsRead(fresh)) {
    read.kind = ReadOutcome::BadRecord;
    return read;
  }
  record = fresh;
  read.kind = ReadOutcome::Record;
  return read;
}

// Run it once per record. The units letter is left as it was, so a second call on an English
// record would convert again: 32 degrees F becomes 0, then about -17.8.
void NormaliseClassicRecord(ClassicRecord& record) {
  if (!IsMetric(record.unitsLetter)) {
    for (std::size_t m = 0; m < 12; ++m) {
      record.temperature[m] = FahrenheitToCelsius(record.temperature[m]);
      record.precipitation[m] = InchesToMillimetres(record.precipitation[m]);
    }
  }
  if (record.hemisphere == 'n') record.hemisphere = 'N';
  if (record.hemisphere == 's') record.hemisphere = 'S';
}

std::optional<Unusable> FindUnusableAsRead(char hemisphere, char unitsLetter,
                                           const std::array<float, 12>& precipitation,
                                           const std::array<float, 12>& temperature) {
  using Rule = Unusable::Rule;
  if (hemisphere != 'N' && hemisphere != 'n' && hemisphere != 'S' && hemisphere != 's') {
    return Unusable{Rule::Hemisphere, 0, hemisphere, 0.0f};
  }
  // The conversion to mm keeps the sign, so precipitation is judged as read.
  for (std::size_t m = 0; m < 12; ++m) {
    if (!UsablePrecipitation(precipitation[m])) {
      return Unusable{Rule::Precipitation, m, ' ', precipitation[m]};
    }
  }
  const bool metric = IsMetric(unitsLetter);
  for (std::size_t m = 0; m < 12; ++m) {
    // The same conversion as in NormaliseClassicRecord, so the verdict holds for the normalised
    // value. A reading of 250 degrees F is judged, and reported, as about 121.1 degrees C.
    const float t = metric ? temperature[m] : FahrenheitToCelsius(temperature[m]);
    if (!UsableTemperature(t)) return Unusable{Rule::Temperature, m, ' ', t};
  }
  return std::nullopt;
}

std::optional<Unusable> FindUnusableAsRead(const ClassicRecord& asRead) {
  return FindUnusableAsRead(asRead.hemisphere, asRead.unitsLetter, asRead.precipitation,
                            asRead.temperature);
}

namespace {

// The record's longitude letter W or E gives its longitude; none otherwise.
std::optional<double> Longitude(const ClassicRecord& r) {
  const char letter = r.longitudeLetter;
  const bool west = letter == 'W' || letter == 'w';
  if (!west && letter != 'E' && letter != 'e') return std::nullopt;
  const double angle =
      static_cast<double>(r.longitudeDegrees) + static_cast<double>(r.longitudeMinutes) / 60.0;
  // 88 degrees 15 minutes W gives -88.25. The test for zero keeps a western zero from becoming
  // -0.0.
  return west && angle != 0.0 ? -angle : angle;
}

}  // namespace

smr::StationYear ToStationYear(const ClassicRecord& record, const RecordFacts& facts,
                               std::string name) {
  smr::StationYear year;
  year.name = std::move(name);
  ToStationYear(record, facts, year.name, year);
  return year;
}

void ToStationYear(const ClassicRecord& record, const RecordFacts& facts, std::string_view name,
                   smr::StationYear& year) {
  // The overload above passes the year's own name, which is already in place and needs no copy.
  if (name.data() != year.name.data()) year.name.assign(name);
  year.year = record.year;
  // Only a capital S means south, so a record not yet normalised with 's' would land in the north.
  year.latitude = {record.latitudeDegrees, record.latitudeMinutes,
                   record.hemisphere == 'S' ? Hemisphere::South : Hemisphere::North};
  year.longitude = facts.longitude;
  year.temperature = record.temperature;
  year.precipitation = record.precipitation;
}

RecordFacts FactsOf(const ClassicRecord& record) {
  RecordFacts facts;
  facts.code = std::string(Trim(record.stationCode));
  const double latitude = static_cast<double>(record.latitudeDegrees) +
                          static_cast<double>(record.latitudeMinutes) / 60.0;
  // 40 degrees 30 minutes S gives -40.5; a zero latitude stays plain 0.0, not -0.0.
  facts.latitude = record.hemisphere == 'S' && latitude != 0.0 ? -latitude : latitude;
  facts.longitude = Longitude(record);
  facts.classicCode = record.stationCode;
  facts.classicLongitudeDegrees = record.longitudeDegrees;
  facts.classicLongitudeMinutes = record.longitudeMinutes;
  return facts;
}

}  // namespace smr::input
