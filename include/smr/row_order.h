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
#include <vector>

namespace smr::input {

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
  // The start of a refusal of the row at `place`: "FILE:LINE: ".
  virtual std::string At(const Origin& place) const;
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

// A set of 64-bit hashes in one open-addressed array (linear probing), 8
// bytes a slot, between a half and three quarters of them used: 10.7 to 16
// bytes a hash, where a node-based set takes about 40.
class HashSet64 {
 public:
  // Adds `hash`; false when it was there already.
  bool Insert(std::uint64_t hash);
  bool Contains(std::uint64_t hash) const;
  std::size_t size() const { return size_ + (zero_ ? 1 : 0); }
  // Slots of 8 bytes.
  std::size_t capacity() const { return slots_.size(); }

 private:
  // Where `hash` is, or the empty slot where it would go.
  std::size_t Find(std::uint64_t hash) const;
  void Grow();

  std::vector<std::uint64_t> slots_;  // 0: empty
  std::size_t size_ = 0;              // of slots_ in use
  bool zero_ = false;                 // 0 itself, which marks an empty slot
  // The last hash that Contains looked for and its Find, while no slot has
  // been filled since: StationOrder adds each key, one station later, just
  // after looking for it. (So Contains is not for concurrent readers.)
  mutable std::uint64_t lastHash_ = 0;
  mutable std::size_t lastSlot_ = 0;
};

// Stations whose rows are not together: a key that starts a station again
// after other stations is told once. Keys are remembered by a 64-bit hash
// alone; two keys sharing it would give one false warning.
class StationOrder {
 public:
  // The station `endedKey` (named `endedName`, from `endedStart`) has ended;
  // the row at `place` starts the next one, of `key` (named `name`; `code`
  // is quoted when not empty).
  void Next(std::string_view endedKey, std::string_view endedName, const Origin& endedStart,
            std::string_view key, std::string_view name, std::string_view code, const Origin& place,
            const RowPlaces& places, const Warn& warn);

 private:
  HashSet64 seen_;
  HashSet64 warned_;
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

}  // namespace smr::input
