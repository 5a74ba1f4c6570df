// The classic climate record: one fixed-column record per station-year, read
// from the input file and normalised to degrees Celsius, millimetres and an
// upper-case hemisphere letter, and then the model's station-year
// (smr::StationYear) with the facts the tables show (RecordFacts).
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
#include "smr/input.h"
#include "smr/usable.h"

namespace smr::input {

// The record as read, every field of its columns (laid out in
// input/climate_record_layout.h).
struct ClassicRecord {
  std::string stationName = std::string(16, ' ');  // 16 columns, blanks kept
  std::string stationCode = std::string(4, ' ');
  std::int32_t latitudeDegrees = 0;
  std::int32_t latitudeMinutes = 0;
  char hemisphere = ' ';  // 'N' or 'S' once normalised
  std::int32_t longitudeDegrees = 0;
  std::int32_t longitudeMinutes = 0;
  char longitudeLetter = ' ';
  float elevation = 0.0f;
  std::array<float, 12> precipitation{};  // January first; mm once normalised
  std::array<float, 12> temperature{};    // January first; degrees C once normalised
  std::int16_t year = 0;                  // as given; the classic reports print it after "19"
  std::int16_t spareNumber = 0;
  char unitsLetter = ' ';  // "M" or "m": metric; anything else: degrees F and inches
  char spareLetter = ' ';
};

struct ClassicRecordRead {
  ReadOutcome kind = ReadOutcome::EndOfInput;
  smr::records::Status status;  // not ok: the file itself could not be read (fatal)
};

// Reads the next record. A record the model cannot use is a BadRecord just
// like an unreadable one (see smr::FindUnusable); the record is consumed.
[[nodiscard]] ClassicRecordRead ReadClassicRecord(smr::records::InputUnit& input,
                                                  ClassicRecord& record);

// The same for one line of text (without its line end), for front ends that
// read lines themselves. status is always ok.
// `reason`, when given, receives why a BadRecord is one.
[[nodiscard]] ReadOutcome ParseClassicRecord(std::string_view line, ClassicRecord& record,
                                             std::string* reason = nullptr);

// Converts a record in English units to degrees C and mm, and a lower-case
// hemisphere letter to upper case, in place.
void NormaliseClassicRecord(ClassicRecord& record);

// Whether a record as read (before NormaliseClassicRecord: its units letter
// says whether it is in degrees F and inches) can be simulated, and if not
// why: the hemisphere letter, then the precipitation of every month, then
// the temperature of every month once in degrees C (smr::UsableTemperature,
// smr::UsablePrecipitation).
[[nodiscard]] std::optional<Unusable> FindUnusableAsRead(const ClassicRecord& asRead);
// The same on the only values the rules read, for a reader that holds them
// apart until the record is accepted.
[[nodiscard]] std::optional<Unusable> FindUnusableAsRead(char hemisphere, char unitsLetter,
                                                         const std::array<float, 12>& precipitation,
                                                         const std::array<float, 12>& temperature);

// What a normalised record says beyond what the model reads: its code
// without the blanks around it, its coordinates as signed decimal degrees
// (the longitude negative for the letter W or w, positive for E or e,
// missing for any other), and its code and longitude as the classic layouts
// hold them.
RecordFacts FactsOf(const ClassicRecord& record);
// The model's station-year of a normalised record: `name` (the name as the
// input gave it: a classic record's 16 columns as they stand, a CSV row's
// whole station field), its year, latitude and months, and the longitude of
// its facts.
smr::StationYear ToStationYear(const ClassicRecord& record, const RecordFacts& facts,
                               std::string name);
// The same into `year`, whose name keeps its buffer when it is large enough.
void ToStationYear(const ClassicRecord& record, const RecordFacts& facts, std::string_view name,
                   smr::StationYear& year);

}  // namespace smr::input
