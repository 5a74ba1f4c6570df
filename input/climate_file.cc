// The reader of classic climate records for programs that embed the model:
// the same record reader as the classic run, over a whole file at once.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "input/station_year.h"
#include "smr/climate.h"

namespace smr {

void SplitDegrees(double angle, std::int32_t& degrees, std::int32_t& minutes, bool& negative) {
  const double magnitude = std::fabs(angle);
  double whole = std::floor(magnitude);
  const double exact = (magnitude - whole) * 60.0;
  const double nearest = std::round(exact);
  const bool snapped = std::fabs(exact - nearest) < 1e-9;
  double cut = snapped ? nearest : std::floor(exact);
  if (cut >= 60.0) {  // 49.99999999999999 is 50 00', not 49 59'
    whole += 1.0;
    cut = 0.0;
  }
  degrees = static_cast<std::int32_t>(whole);
  minutes = static_cast<std::int32_t>(cut);
  // The sign of the value snapped to: -1e-15 is 0 00' and not negative.
  negative = angle < 0.0 && !(snapped && degrees == 0 && minutes == 0);
}

void SetDecimalLatitude(double latitude, StationYear& record) {
  bool south = false;
  SplitDegrees(latitude, record.latitudeDegrees, record.latitudeMinutes, south);
  record.hemisphere = south ? 'S' : 'N';
}

ReadOutcome ParseClimateRecord(std::string_view line, StationYear& record, std::string* reason) {
  StationYear fresh;
  const ReadOutcome kind = input::ParseStationYear(line, fresh, reason);
  if (kind == ReadOutcome::Record) {
    input::NormaliseStationYear(fresh);
    record = fresh;
  }
  return kind;
}

bool ReadClimateFile(const std::string& path, ClimateFile& file, std::string& error) {
  file = ClimateFile{};
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open '" + path + "': " + std::strerror(errno);
    return false;
  }
  std::string line;
  std::uint64_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '\x1A') break;  // DOS end of file
    StationYear record;
    std::string reason;
    switch (ParseClimateRecord(line, record, &reason)) {
      case ReadOutcome::Record:
        if (file.stations.empty() ||
            file.stations.back().front().stationName != record.stationName) {
          file.stations.emplace_back();
        }
        file.stations.back().push_back(std::move(record));
        break;
      case ReadOutcome::BadRecord:
        file.badRecords.push_back({number, std::move(reason)});
        break;
      case ReadOutcome::EndOfInput:
        return true;
    }
  }
  if (in.bad()) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace smr
