// The order of climate rows: warnings for a station whose rows are apart and
// for years out of order within a station, and the order --group-by station
// gives. Shared by smr-batch and the Python tables, which name rows their
// own way (RowPlaces).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace batch {

// Where a row was read.
struct Origin {
  std::string source;
  std::int64_t line = 0;
};

// How the warnings name rows: smr-batch names files and lines.
class RowPlaces {
 public:
  virtual ~RowPlaces() = default;
  // The start of a warning about the row at `place`: "FILE:LINE: warning: ".
  virtual std::string Here(const Origin& place) const;
  // An earlier row as a warning about the row at `now` names it: "line 3",
  // or "FILE:3" in another file.
  virtual std::string Earlier(const Origin& earlier, const Origin& now) const;
  // What to do about a station whose rows are apart.
  virtual std::string_view Remedy() const;
};

using Warn = std::function<void(const std::string&)>;

// The years within one station: a year lower than the one before it, or the
// same again, is told once per station.
class YearOrder {
 public:
  void Begin() { any_ = warned_ = false; }
  void Check(std::string_view stationName, std::int16_t year, const Origin& place,
             const RowPlaces& places, const Warn& warn);

 private:
  bool any_ = false;
  bool warned_ = false;
  std::int16_t year_ = 0;
  Origin place_;
};

// Stations whose rows are not together: a key that starts a station again
// after other stations is told once. Keys are remembered by a 64-bit hash
// alone (8 bytes each); two keys sharing it would give one false warning.
class StationOrder {
 public:
  // The station `endedKey` (named `endedName`, from `endedStart`) has ended;
  // the row at `place` starts the next one, of `key` (named `name`; `code`
  // is quoted when not empty).
  void Next(std::string_view endedKey, std::string_view endedName, const Origin& endedStart,
            std::string_view key, std::string_view name, std::string_view code, const Origin& place,
            const RowPlaces& places, const Warn& warn);

 private:
  std::unordered_set<std::uint64_t> seen_;
  std::unordered_set<std::uint64_t> warned_;
};

// Every row of a station key wherever it stands (--group-by station).
class StationGatherer {
 public:
  // The row at `place` of station `key` (named `name` when new); the
  // station's number, in the order of first rows.
  std::size_t Add(const std::string& key, std::string_view name, std::int16_t year,
                  const Origin& place);
  // For each station, its rows (numbered from 0 in the order added to that
  // station) sorted stably by year; a repeated year is told once per
  // station. The gatherer is empty afterwards.
  std::vector<std::vector<std::size_t>> Take(const RowPlaces& places, const Warn& warn);

 private:
  struct Place {           // 16 bytes a row
    std::uint32_t source;  // in sources_
    std::int16_t year;
    std::int64_t line;
  };
  std::unordered_map<std::string, std::size_t> position_;
  std::vector<std::string> names_;
  std::vector<std::vector<Place>> rows_;
  std::vector<std::string> sources_;
};

}  // namespace batch
