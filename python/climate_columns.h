// Station-years as columns, the form both the Python tables and the batch CSV
// input use: station and code text, year, signed decimal degrees, and the
// monthly values in degrees C and mm. Reading goes through smr-batch's own
// input, so that the same records are kept and the same ones are reported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/input.h"
#include "run/station_year.h"
#include "smr/model.h"

namespace smr_python {

struct ClimateColumns {
  std::vector<std::string> station;  // as smr-batch's outputs show it
  std::vector<std::string> code;     // without surrounding blanks
  std::vector<std::int16_t> year;
  std::vector<double> latitude;      // decimal degrees, negative in the south
  std::vector<double> longitude;     // decimal degrees, negative in the west
  std::vector<float> temperature;    // 12 per row, January first, degrees C
  std::vector<float> precipitation;  // 12 per row, mm
};

struct ClimateRead {
  ClimateColumns columns;
  std::vector<std::string> badRecords;  // "FILE:LINE: reason", in input order
  std::string fatal;                    // empty unless the input failed
  int exitStatus = 0;                   // as smr-batch's: 1 a file error, 2 a bad CSV header
};

// Reads the files in order as smr-batch does (format detected per file
// unless given). Stops at the first bad record when `strict`.
ClimateRead ReadClimateColumns(const std::vector<std::string>& paths, batch::InputFormat format,
                               bool strict);

// Signed decimal degrees of a record's position, as the outputs give them.
double SignedLatitude(const smr::StationYear& record);
double SignedLongitude(const smr::StationYear& record);

// A decimal angle rounded as the tables write it: at most 4 decimals.
double RoundedDegrees(double angle);

// One station-year as the CSV reader builds it from its fields (metric
// units unless `english`), checked as smr-batch checks it. The reason names
// the column and the rule when the row cannot be simulated.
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
                                                          run::StationYear& record);

}  // namespace smr_python
