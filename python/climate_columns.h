// Station-years read into columns, the form of the Python tables and of the
// batch CSV input: station and code text, year, signed decimal degrees, and
// the monthly values in degrees C and mm. Reading goes through the climate
// input smr-batch reads (input/), so that the same records are kept and the
// same ones are reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "python/blocks.h"
#include "smr/input.h"

namespace smr_python {

struct ClimateColumns {
  std::vector<std::string> station;  // as smr-batch's outputs show it
  std::vector<std::string> code;     // the whole id, without surrounding blanks
  std::vector<std::int16_t> year;
  std::vector<double> latitude;      // as given: decimal degrees, negative in the south
  std::vector<double> longitude;     // as given, negative in the west; NaN: missing
  std::vector<float> temperature;    // 12 per row, January first, degrees C
  std::vector<float> precipitation;  // 12 per row, mm
};

struct ClimateRead {
  ClimateColumns columns;
  std::vector<std::string> badRecords;  // "FILE:LINE: reason", in input order
  std::vector<std::string> notes;       // "FILE:LINE: warning: ...", as smr-batch tells them
  std::string fatal;                    // empty unless the input failed
  smr::input::InputFailure failure = smr::input::InputFailure::None;  // with `fatal`
};

// Reads the files in order as smr-batch does (format detected per file
// unless given). Stops at the first bad record when `strict`. Calls
// `between` after every kRecordsPerCheck records.
inline constexpr std::size_t kRecordsPerCheck = 1 << 14;
ClimateRead ReadClimateColumns(const std::vector<std::string>& paths,
                               smr::input::InputFormat format, bool strict,
                               const BetweenBlocks& between);

}  // namespace smr_python
