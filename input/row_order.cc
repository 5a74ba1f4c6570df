#include "smr/row_order.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "input/text.h"

namespace smr::input {
namespace {

constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15;  // 2^64 / golden ratio

// A 64-bit hash of `key`, 8 bytes a step (a station's key is hashed twice
// per station on the one reading thread). Each step is a bijection of the
// state for a given word, so keys of one length that differ in one word
// never collide.
std::uint64_t KeyHash(std::string_view key) {
  std::uint64_t hash = (key.size() + 1) * kOdd;
  const auto step = [&](std::uint64_t word) {
    hash = (hash ^ word) * kOdd;
    hash ^= hash >> 29;
  };
  std::size_t at = 0;
  for (; at + 8 <= key.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, key.data() + at, 8);
    step(word);
  }
  if (at < key.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, key.data() + at, key.size() - at);
    step(word);
  }
  hash ^= hash >> 32;
  hash *= 0xD6E8FEB86659FD93;
  return hash ^ (hash >> 32);
}

std::string Quoted(std::string_view name) { return QuotedForMessage(name, 60); }

}  // namespace

std::string RowPlaces::Here(const Origin& place) const {
  return place.source + ":" + std::to_string(place.line) + ": warning: ";
}

std::string RowPlaces::At(const Origin& place) const {
  return place.source + ":" + std::to_string(place.line) + ": ";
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

bool HashSet64::Insert(std::uint64_t hash) {
  if (hash == 0) return !std::exchange(zero_, true);
  // At most 3 slots in 4 used: probes stay short.
  if ((size_ + 1) * 4 > slots_.size() * 3) Grow();
  const std::size_t slot = hash == lastHash_ ? lastSlot_ : Find(hash);
  if (slots_[slot] == hash) return false;
  slots_[slot] = hash;
  ++size_;
  lastHash_ = 0;
  return true;
}

bool HashSet64::Contains(std::uint64_t hash) const {
  if (hash == 0) return zero_;
  if (slots_.empty()) return false;
  lastHash_ = hash;
  lastSlot_ = Find(hash);
  return slots_[lastSlot_] == hash;
}

std::size_t HashSet64::Find(std::uint64_t hash) const {
  // The slot from the high half of a product: any capacity, not only powers
  // of two. The hash is multiplied by an odd number first (a bijection), so
  // that hashes alike in their high bits spread too.
  __extension__ using Uint128 = unsigned __int128;
  const std::size_t n = slots_.size();
  const std::uint64_t mixed = hash * kOdd;
  auto slot = static_cast<std::size_t>((Uint128{mixed} * n) >> 64);
  while (slots_[slot] != 0 && slots_[slot] != hash) {
    if (++slot == n) slot = 0;
  }
  return slot;
}

void HashSet64::Grow() {
  // By half again: past the first growth the set stays between half and
  // three quarters full.
  const std::size_t capacity = std::max<std::size_t>(16, slots_.size() + slots_.size() / 2);
  const std::vector<std::uint64_t> old =
      std::exchange(slots_, std::vector<std::uint64_t>(capacity, 0));
  lastHash_ = 0;
  for (const std::uint64_t hash : old) {
    if (hash != 0) slots_[Find(hash)] = hash;
  }
}

void StationOrder::Next(std::string_view endedKey, std::string_view endedName,
                        const Origin& endedStart, std::string_view key, std::string_view name,
                        std::string_view code, const Origin& place, const RowPlaces& places,
                        const Warn& warn) {
  seen_.Insert(KeyHash(endedKey));
  const std::uint64_t hash = KeyHash(key);
  if (!seen_.Contains(hash) || !warned_.Insert(hash)) return;
  const std::string quotedCode = code.empty() ? "" : " (code " + EscapeControls(code) + ")";
  warn(places.Here(place) + "station " + Quoted(name) + quotedCode + " comes back after station " +
       Quoted(endedName) + " (from " + places.Earlier(endedStart, place) +
       ") and is read as another station; " + std::string(places.Remedy()));
}

std::size_t StationGatherer::Add(const std::string& key, std::string_view name, std::int16_t year,
                                 const Origin& place) {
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
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rows[a].year < rows[b].year; });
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

}  // namespace smr::input
