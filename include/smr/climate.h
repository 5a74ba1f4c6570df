// The model's input: one station-year of monthly mean air temperatures (°C)
// and precipitation totals (mm) with the station's name, the year and the
// latitude that the day lengths are read at. Consecutive years of one
// station are simulated together. The classic 163-column record is one way
// to make one (ParseClimateRecord, ReadClimateFile); smr/input.h reads CSV
// too.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "smr/read_outcome.h"

namespace smr {

enum class Hemisphere : std::uint8_t { North, South };

// A latitude as the model reads it: whole degrees and whole minutes, which
// pick the day-length row of the potential evapotranspiration, and the
// hemisphere, which also decides which months are summer.
struct Latitude {
  std::int32_t degrees = 0;  // 0 to 90 (a classic record may hold up to 99)
  std::int32_t minutes = 0;  // 0 to 59
  Hemisphere hemisphere = Hemisphere::North;

  // A decimal latitude (degrees, negative in the south) cut to the whole
  // minute towards the equator (SplitDegrees), so that it takes the
  // day-length row of the latitude given: 25.995 is 25 59' N, never 26 00';
  // 49.99999999999999, a 0.1 degree grid's 50 N, is 50 00'.
  static Latitude FromDecimal(double degrees);
  // Signed decimal degrees, negative in the south.
  double Decimal() const;
  friend bool operator==(const Latitude&, const Latitude&) = default;
};

struct StationYear {
  std::string name;       // the station's whole name; only the classic layouts cut it to 16 bytes
  std::int16_t year = 0;  // as given; the classic reports print it after "19"
  Latitude latitude;
  std::optional<double> longitude;        // signed decimal degrees, negative in the west; not
                                          // used by the model, carried to its result
  std::array<float, 12> temperature{};    // monthly means, °C, January first
  std::array<float, 12> precipitation{};  // monthly totals, mm, January first
};

// A signed decimal angle as whole degrees and whole minutes (both
// non-negative), the minutes cut towards zero (41.9999 is 41 59'); a value
// within 1e-9 minute of a whole minute is taken as that minute (0.35 is 21',
// not 20'), and one within 1e-9 minute of the next whole degree as that
// degree (49.99999999999999 is 50 00', 179.99999999999997 is 180 00').
// `negative` tells the sign of the value so taken: a value that is taken as
// 0 00' (-1e-15) is not negative; -0.0001 (cut to 0 00') still is.
void SplitDegrees(double angle, std::int32_t& degrees, std::int32_t& minutes, bool& negative);

// Reads one classic record (a line without its line end). Record: `year`
// holds it in °C and mm, its name the record's 16 columns as they stand, its
// longitude the record's where its letter is W or E. BadRecord: the line
// cannot be read, or the model cannot use it (hemisphere other than N or S,
// negative precipitation, a temperature outside -99.9 to 99.9 °C); `reason`,
// when given, says which field and value.
[[nodiscard]] ReadOutcome ParseClimateRecord(std::string_view line, StationYear& year,
                                             std::string* reason = nullptr);

struct BadRecord {
  std::uint64_t line = 0;  // from 1
  std::string reason;
};

struct ClimateFile {
  std::vector<std::vector<StationYear>> stations;  // in file order
  std::vector<BadRecord> badRecords;               // skipped
};

// Reads a file of classic records (LF or CR LF line ends; a line beginning
// with the DOS end-of-file byte ends the input), consecutive records of one
// name forming a station. False, with `error`, when the file cannot be
// opened or read.
[[nodiscard]] bool ReadClimateFile(const std::string& path, ClimateFile& file, std::string& error);

}  // namespace smr
