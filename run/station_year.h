// The climate input: one fixed-column record per station-year, read from the
// input file and normalised to degrees Celsius, millimetres and an upper-case
// hemisphere letter before the year is simulated.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/unit.h"
#include "smr/climate.h"

namespace run {

inline constexpr std::string_view kStationYearLayout = "(A16,A4,2I2,A1,2I2,A1,25F5.1,2I3,2A1)";

using smr::ReadKind;
using smr::StationYear;

struct StationYearRead {
  ReadKind kind = ReadKind::EndOfInput;
  records::Status status;  // not ok: the file itself could not be read (fatal)
};

// Reads the next record. A record the model cannot use is a BadRecord just
// like an unreadable one (see UsableStationYear); the record is consumed.
[[nodiscard]] StationYearRead ReadStationYear(records::InputUnit& input, StationYear& record);

// The same for one line of text (without its line end), for front ends that
// read lines themselves. status is always ok.
[[nodiscard]] ReadKind ParseStationYear(std::string_view line, StationYear& record);

// Converts a record in English units to degrees C and mm, and a lower-case
// hemisphere letter to upper case, in place.
void NormaliseStationYear(StationYear& record);

// Whether a record, as read, can be simulated: hemisphere N or S (either
// case), no negative precipitation (missing-value codes such as -99.9), and
// every temperature within -99.9 to 99.9 degrees C once normalised (beyond
// that the soil temperatures could not be carried by the year summary record).
bool UsableStationYear(const StationYear& record);
// The same test on the values as read, for readers that hold them apart.
bool UsableClimate(char hemisphere, char unitsLetter, const std::array<float, 12>& precipitation,
                   const std::array<float, 12>& temperature);

}  // namespace run
