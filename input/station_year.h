// The climate input: one fixed-column record per station-year, read from the
// input file and normalised to degrees Celsius, millimetres and an upper-case
// hemisphere letter before the year is simulated.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "input/climate_record_layout.h"
#include "records/unit.h"
#include "smr/climate.h"

// The record as read (smr::StationYear) has its columns laid out in
// input/climate_record_layout.h.
namespace smr::input {

struct StationYearRead {
  ReadKind kind = ReadKind::EndOfInput;
  records::Status status;  // not ok: the file itself could not be read (fatal)
};

// Reads the next record. A record the model cannot use is a BadRecord just
// like an unreadable one (see UsableStationYear); the record is consumed.
[[nodiscard]] StationYearRead ReadStationYear(records::InputUnit& input, StationYear& record);

// The same for one line of text (without its line end), for front ends that
// read lines themselves. status is always ok.
// `reason`, when given, receives why a BadRecord is one.
[[nodiscard]] ReadKind ParseStationYear(std::string_view line, StationYear& record,
                                        std::string* reason = nullptr);

// Converts a record in English units to degrees C and mm, and a lower-case
// hemisphere letter to upper case, in place.
void NormaliseStationYear(StationYear& record);

// Why the model cannot use a record: the first rule it breaks.
struct Unusable {
  enum class Rule : std::uint8_t {
    Hemisphere,             // neither N nor S in either case
    NegativePrecipitation,  // below zero: a missing-value code such as -99.9
    TemperatureOutOfRange,  // outside -99.9 to 99.9 degrees C once normalised
  };
  Rule rule;
  ClimateField field;     // the field the rule reads
  std::size_t month = 0;  // January 0, for the monthly fields
  char letter = ' ';      // the hemisphere letter as read
  float value = 0.0f;     // precipitation as read; temperature in degrees C
};

// Whether a record, as read (not normalised), can be simulated, and if not
// why. The rules are tried in this order: the hemisphere, then the
// precipitation of every month, then the temperature of every month. Beyond
// -99.9 to 99.9 degrees C the soil temperatures could not be carried by the
// year summary record.
[[nodiscard]] std::optional<Unusable> FindUnusable(const StationYear& asRead);
// The same on the only values the rules read, for a reader that holds them
// apart until the record is accepted.
[[nodiscard]] std::optional<Unusable> FindUnusable(char hemisphere, char unitsLetter,
                                                   const std::array<float, 12>& precipitation,
                                                   const std::array<float, 12>& temperature);

// The reason as the front ends print it, naming the field and the value: "precipitation of January
// is negative (-99.9), a missing value?".
std::string Describe(const Unusable& unusable);

// !FindUnusable(record).
bool UsableStationYear(const StationYear& record);

}  // namespace smr::input
