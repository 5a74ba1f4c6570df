// Station-years as columns, the form both the Python tables and the batch CSV
// input use: station and code text, year, signed decimal degrees, and the
// monthly values in degrees C and mm. Reading goes through the climate input
// smr-batch reads (input/), so that the same records are kept and the same
// ones are reported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input/station_year.h"
#include "smr/input.h"
#include "smr/model.h"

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
// unless given). Stops at the first bad record when `strict`.
ClimateRead ReadClimateColumns(const std::vector<std::string>& paths,
                               smr::input::InputFormat format, bool strict);

// One station-year and its facts as the CSV reader builds them from its
// fields (metric units unless `english`), checked as smr-batch checks them.
// The reason names the column and the rule when the row cannot be simulated.
struct RowValues {
  std::string station;  // whole text; the model keeps the first 16 bytes
  std::string code;
  std::int64_t year = 0;
  double latitude = 0.0;
  double longitude = 0.0;  // NaN: none given
  bool english = false;
  std::array<float, 12> temperature{};
  std::array<float, 12> precipitation{};
};
[[nodiscard]] std::optional<std::string> BuildStationYear(const RowValues& row,
                                                          smr::StationYear& record,
                                                          smr::input::RecordFacts& facts);

}  // namespace smr_python
