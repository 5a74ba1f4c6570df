// Climate records: one station-year of monthly mean air temperatures and
// precipitation totals with the station's name and position, and the reader
// of the classic 163-column record. Consecutive records with the same
// station name form one station.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "smr/read_outcome.h"

namespace smr {

struct StationYear {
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

// A signed decimal angle as whole degrees and whole minutes (both
// non-negative), the minutes cut towards zero (41.9999 is 41 59'); a value
// within 1e-9 minute of a whole minute is taken as that minute (0.35 is 21',
// not 20'), and one within 1e-9 minute of the next whole degree as that
// degree (49.99999999999999 is 50 00', 179.99999999999997 is 180 00').
// `negative` tells the sign of the value so taken: a value that is taken as
// 0 00' (-1e-15) is not negative; -0.0001 (cut to 0 00') still is.
void SplitDegrees(double angle, std::int32_t& degrees, std::int32_t& minutes, bool& negative);

// How a decimal latitude (degrees, negative in the south) enters the model:
// cut to the whole minute towards the equator (SplitDegrees), so that the
// record takes the day-length row of the latitude given (25.995 is 25 59'
// N, never 26 00'; 49.99999999999999, a 0.1 degree grid's 50 N, is 50 00').
// Sets the degrees, minutes and hemisphere of `record`.
void SetDecimalLatitude(double latitude, StationYear& record);

// Reads one classic record (a line without its line end). Record: `record`
// holds it normalised to degrees C, mm and an upper-case hemisphere letter.
// BadRecord: the line cannot be read, or the model cannot use it (hemisphere
// other than N or S, negative precipitation, a temperature outside -99.9 to
// 99.9 degrees C); `reason`, when given, says which field and value.
[[nodiscard]] ReadOutcome ParseClimateRecord(std::string_view line, StationYear& record,
                                             std::string* reason = nullptr);

struct BadRecord {
  std::uint64_t line = 0;  // from 1
  std::string reason;
};

struct ClimateFile {
  std::vector<std::vector<StationYear>> stations;  // normalised, in file order
  std::vector<BadRecord> badRecords;               // skipped
};

// Reads a file of classic records (LF or CR LF line ends; a line beginning
// with the DOS end-of-file byte ends the input). False, with `error`, when
// the file cannot be opened or read.
[[nodiscard]] bool ReadClimateFile(const std::string& path, ClimateFile& file, std::string& error);

}  // namespace smr
