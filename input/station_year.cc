#include "input/station_year.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "records/fields.h"

namespace smr::input {
namespace {

const smr::records::EditList& Layout() {
  static const smr::records::EditList kLayout(kStationYearLayout);
  return kLayout;
}

// The single characters go through strings of length 1 because the record
// layer fills character items by length; Finish copies them out.
struct Letters {
  std::string hemisphere, longitudeLetter, unitsLetter, spareLetter;

  void Finish(StationYear& r) const {
    r.hemisphere = hemisphere[0];
    r.longitudeLetter = longitudeLetter[0];
    r.unitsLetter = unitsLetter[0];
    r.spareLetter = spareLetter[0];
  }
};

// The item that one value of the layout is read into; a template so that
// each item is made without a switch at run time.
template <ClimateValue value>
smr::records::InItem ItemFor(StationYear& r, Letters& letters) {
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
  __builtin_unreachable();
}

template <std::size_t... I>
std::array<smr::records::InItem, sizeof...(I)> ItemsInOrder(StationYear& r, Letters& letters,
                                                            std::index_sequence<I...>) {
  return {ItemFor<kClimateValues[I]>(r, letters)...};
}

// The items of one record, one per value of the layout and in its order.
std::array<smr::records::InItem, kClimateValueCount> RecordItems(StationYear& r, Letters& letters) {
  return ItemsInOrder(r, letters, std::make_index_sequence<kClimateValueCount>());
}

bool IsMetric(char unitsLetter) { return unitsLetter == 'M' || unitsLetter == 'm'; }

// The factor 5 / 9 is formed as a quotient of the two constants.
float FahrenheitToCelsius(float degrees) { return (degrees - 32.0f) * (5.0f / 9.0f); }
float InchesToMillimetres(float inches) { return inches * 25.4f; }

}  // namespace

ReadOutcome ParseStationYear(std::string_view line, StationYear& record, std::string* reason) {
  smr::records::SingleLine source(line);
  StationYear fresh;
  Letters letters;
  const auto items = RecordItems(fresh, letters);
  if (smr::records::ParseRecords(Layout(), source, items) != smr::ReadOutcome::Record) {
    if (reason != nullptr) *reason = "a field does not hold what its columns call for";
    return ReadOutcome::BadRecord;
  }
  letters.Finish(fresh);
  if (const std::optional<Unusable> unusable = FindUnusable(fresh)) {
    if (reason != nullptr) *reason = Describe(*unusable);
    return ReadOutcome::BadRecord;
  }
  record = fresh;
  return ReadOutcome::Record;
}

StationYearRead ReadStationYear(smr::records::InputUnit& input, StationYear& record) {
  // A fresh record keeps a bad one from leaving half its fields in the caller's.
  StationYear fresh;
  Letters letters;
  const auto items = RecordItems(fresh, letters);
  const smr::records::ReadResult result = input.Read(Layout(), items);
  StationYearRead read;
  read.status = result.status;
  if (!result.status.ok()) {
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
  if (FindUnusable(fresh)) {
    read.kind = ReadOutcome::BadRecord;
    return read;
  }
  record = fresh;
  read.kind = ReadOutcome::Record;
  return read;
}

void NormaliseStationYear(StationYear& record) {
  if (!IsMetric(record.unitsLetter)) {
    for (std::size_t m = 0; m < 12; ++m) {
      record.temperature[m] = FahrenheitToCelsius(record.temperature[m]);
      record.precipitation[m] = InchesToMillimetres(record.precipitation[m]);
    }
  }
  if (record.hemisphere == 'n') record.hemisphere = 'N';
  if (record.hemisphere == 's') record.hemisphere = 'S';
}

}  // namespace smr::input
