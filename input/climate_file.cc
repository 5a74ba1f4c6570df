// The reader of classic climate records for programs that embed the model:
// the same record reader as the classic run, over a whole file at once.
#include <cerrno>
#include <cstring>
#include <fstream>

#include "input/station_year.h"
#include "smr/climate.h"

namespace smr {

// Writes `year` only when the outcome is Record; for the other outcomes the caller's value stays
// as it was.
ReadOutcome ParseClimateRecord(std::string_view line, StationYear& year, std::string* reason) {
  input::ClassicRecord record;
  const ReadOutcome outcome = input::ParseClassicRecord(line, record, reason);
  if (outcome == ReadOutcome::Record) {
    // Normalising comes first, because both the facts and the station year are taken from the
    // converted record.
    input::NormaliseClassicRecord(record);
    year = input::ToStationYear(record, input::FactsOf(record), record.stationName);
  }
  return outcome;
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
    // Counted before the line is judged, so bad lines keep their place and numbers start at 1.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '\x1A') break;  // DOS end of file
    StationYear record;
    std::string reason;
    switch (ParseClimateRecord(line, record, &reason)) {
      case ReadOutcome::Record:
        // Compared with the last group only: names A, A, B, A give three groups. A bad record
        // between two of A's years does not split them.
        if (file.stations.empty() || file.stations.back().front().name != record.name) {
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
  // getline stops alike at end of file and on a read error; only bad() tells them apart. Groups
  // already read stay in `file`.
  if (in.bad()) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace smr
