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
#include "smr/usable.h"

// The record as read (smr::StationYear) has its columns laid out in
// input/climate_record_layout.h.
namespace smr::input {

struct StationYearRead {
  ReadOutcome kind = ReadOutcome::EndOfInput;
  smr::records::Status status;  // not ok: the file itself could not be read (fatal)
};

// Reads the next record. A record the model cannot use is a BadRecord just
// like an unreadable one (see smr::FindUnusable); the record is consumed.
[[nodiscard]] StationYearRead ReadStationYear(smr::records::InputUnit& input, StationYear& record);

// The same for one line of text (without its line end), for front ends that
// read lines themselves. status is always ok.
// `reason`, when given, receives why a BadRecord is one.
[[nodiscard]] ReadOutcome ParseStationYear(std::string_view line, StationYear& record,
                                           std::string* reason = nullptr);

// Converts a record in English units to degrees C and mm, and a lower-case
// hemisphere letter to upper case, in place.
void NormaliseStationYear(StationYear& record);

}  // namespace smr::input
