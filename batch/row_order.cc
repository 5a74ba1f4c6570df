/*
 * Watches the order in which climate rows arrive and works out the order that grouping by station
 * gives. YearOrder and StationOrder judge rows as they pass, keeping just the previous row or
 * hashes of keys. StationGatherer keeps a small entry per row until Take sorts each station by
 * year and runs a new YearOrder over the result. Warnings leave through the caller's Warn, and a
 * RowPlaces words the places in them.
 */
#include "batch/row_order.h"

#include <algorithm>
#include <numeric>

namespace batch {
namespace {

// 64-bit FNV-1a.
std::uint64_t KeyHash(std::string_view key) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : key) {
    // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
    // change the upper bits of the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Quoted(std::string_view name) {
  constexpr std::size_t kShown = 60;
  std::string shown(name.substr(0, kShown));
  if (name.size() > kShown) shown += "...";
  return "'" + shown + "'";
}

}  // namespace

std::string RowPlaces::Here(const Origin& place) const {
  return place.source + ":" + std::to_string(place.line) + ": warning: ";
}

std::string RowPlaces::Earlier(const Origin& earlier, const Origin& now) const {
  if (earlier.source == now.source) return "line " + std::to_string(earlier.line);
  return earlier.source + ":" + std::to_string(earlier.line);
}

std::string_view RowPlaces::Remedy() const {
  return "sort the rows by station, or use --group-by station";
}

void YearOrder::Check(std::string_view stationName, std::int16_t year, const Origin& place,
                      const RowPlaces& places, const Warn& warn) {
  // year_ means nothing until any_ is set. Years 71, 73, 72, 70 warn once, at 72.
  if (any_ && !warned_ && year <= year_) {
    warned_ = true;
    const std::string earlier = places.Earlier(place_, place);
    warn(places.Here(place) + "station " + Quoted(stationName) + ": year " + std::to_string(year) +
         (year == year_ ? " repeated (" + earlier + ")"
                        : " after year " + std::to_string(year_) + " (" + earlier +
                              "); the years are simulated in input order"));
  }
  any_ = true;
  year_ = year;
  if (place_.source != place.source) place_.source = place.source;  // no copy per row
  place_.line = place.line;
}

void StationOrder::Next(std::string_view endedKey, std::string_view endedName,
                        const Origin& endedStart, std::string_view key, std::string_view name,
                        std::string_view code, const Origin& place, const RowPlaces& places,
                        const Warn& warn) {
  // The ended key goes in before the new one is looked up. For rows A, B, A the first call stores
  // A; the second stores B and finds A.
  seen_.insert(KeyHash(endedKey));
  const std::uint64_t hash = KeyHash(key);
  // The insert runs only for a key already seen, and fails when that key was told before, so a
  // third return is silent.
  if (seen_.count(hash) == 0 || !warned_.insert(hash).second) return;
  const std::string quotedCode = code.empty() ? "" : " (code " + std::string(code) + ")";
  warn(places.Here(place) + "station " + Quoted(name) + quotedCode + " comes back after station " +
       Quoted(endedName) + " (from " + places.Earlier(endedStart, place) +
       ") and is read as another station; " + std::string(places.Remedy()));
}

std::size_t StationGatherer::Add(const std::string& key, std::string_view name, std::int16_t year,
                                 const Origin& place) {
  // A new key gets the next free number, which indexes names_ and rows_ alike; both must grow
  // together.
  const auto [found, added] = position_.try_emplace(key, rows_.size());
  if (added) {
    names_.emplace_back(name);
    rows_.emplace_back();
  }
  if (sources_.empty() || sources_.back() != place.source) sources_.push_back(place.source);
  rows_[found->second].push_back(
      {static_cast<std::uint32_t>(sources_.size() - 1), year, place.line});
  return found->second;
}

std::vector<std::vector<std::size_t>> StationGatherer::Take(const RowPlaces& places,
                                                            const Warn& warn) {
  position_.clear();
  std::vector<std::vector<std::size_t>> orders(rows_.size());
  for (std::size_t s = 0; s < rows_.size(); ++s) {
    const std::vector<Place>& rows = rows_[s];
    std::vector<std::size_t>& order = orders[s];
    order.resize(rows.size());
    // Row numbers are sorted, not rows: years 73, 71, 73 give 1, 0, 2.
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rows[a].year < rows[b].year; });
    // After the sort no year can fall, so Check can report only a repeat.
    YearOrder years;
    years.Begin();
    for (const std::size_t i : order) {
      const Place& row = rows[i];
      years.Check(names_[s], row.year, {sources_[row.source], row.line}, places, warn);
    }
    rows_[s] = {};
  }
  rows_.clear();
  names_.clear();
  sources_.clear();
  return orders;
}

}  // namespace batch
