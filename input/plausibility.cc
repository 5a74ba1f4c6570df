/*
 * Reduces each station or cell to its coldest month, wettest month and WHC, tests these against
 * the rule table, and counts the hits per rule together with the first name. A cell is read whole
 * by ExtremesOf, while a station grows year by year in station_ and is booked only when another
 * one starts or Finish is called. Hit counters and rules share their index, which is how Warnings
 * pairs a count with its text.
 */
#include "input/plausibility.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace smr::input {

void ValueExtremes::AddMonth(float temperature, float precipitation) {
  // A NaN compares false and would leave the minimum alone anyway; the test also keeps a missing
  // value from setting anyMonth.
  if (!std::isnan(temperature)) {
    lowestTemperature = std::min(lowestTemperature, temperature);
    anyMonth = true;
  }
  if (!std::isnan(precipitation)) {
    highestPrecipitation = std::max(highestPrecipitation, precipitation);
    anyMonth = true;
  }
}

void ValueExtremes::AddYear(const smr::StationYear& year) {
  for (std::size_t m = 0; m < 12; ++m) AddMonth(year.temperature[m], year.precipitation[m]);
}

bool ValueExtremes::Holds(const PlausibilityRule& rule) const {
  float value = whc;
  switch (rule.quantity) {
    case PlausibilityQuantity::LowestTemperature:
      value = lowestTemperature;
      break;
    case PlausibilityQuantity::HighestPrecipitation:
      value = highestPrecipitation;
      break;
    case PlausibilityQuantity::Whc:
      break;
  }
  // Untouched start values would pass the comparisons below: +infinity is above 40 and -infinity
  // is below 1, so a station without months would trip both rules.
  if (!std::isfinite(value)) return false;  // never given
  return rule.above ? value > rule.threshold : value < rule.threshold;
}

ValueExtremes ExtremesOf(const CellSeries& cell, float whc) {
  ValueExtremes extremes;
  extremes.whc = whc;
  for (std::size_t y = 0; y < cell.years; ++y) {
    for (std::size_t m = 0; m < 12; ++m) {
      const std::size_t at = y * cell.yearStride + m;
      extremes.AddMonth(cell.temperature[at], cell.precipitation[at]);
    }
  }
  return extremes;
}

void PlausibilityCheck::Add(std::string_view name, const ValueExtremes& extremes) {
  ++checked_;
  for (std::size_t r = 0; r < kPlausibilityRules.size(); ++r) {
    if (!extremes.Holds(kPlausibilityRules[r])) continue;
    // The name is stored only while the old count is 0, so later hits never replace it.
    if (hits_[r].count++ == 0) hits_[r].first.assign(name);
  }
}

void PlausibilityCheck::Merge(const PlausibilityCheck& later) {
  checked_ += later.checked_;
  for (std::size_t r = 0; r < hits_.size(); ++r) {
    // The name has to be taken before the counts are added, since a count of 0 is what shows that
    // this side has no first hit yet.
    if (hits_[r].count == 0) hits_[r].first = later.hits_[r].first;
    hits_[r].count += later.hits_[r].count;
  }
}

std::vector<std::string> PlausibilityCheck::Warnings(
    const std::function<std::string(PlausibilityQuantity)>& where, std::string_view items) const {
  std::vector<std::string> warnings;
  for (std::size_t r = 0; r < hits_.size(); ++r) {
    if (hits_[r].count == 0) continue;
    const PlausibilityRule& rule = kPlausibilityRules[r];
    std::string warning = where(rule.quantity);
    warning.append(": warning: ")
        .append(rule.condition)
        .append(" at ")
        .append(std::to_string(hits_[r].count))
        .append(" of ")
        .append(std::to_string(checked_))
        .append(" ")
        .append(items)
        .append(" (first: ")
        .append(hits_[r].first)
        .append("): ")
        .append(rule.advice);
    warnings.push_back(std::move(warning));
  }
  return warnings;
}

void StationPlausibility::Start(std::string_view source, std::string_view key,
                                std::string_view name) {
  // inStation_ is tested first because sources_ may be empty otherwise, and back() needs an
  // element.
  if (inStation_ && key == key_ && source == sources_.back().name) return;
  // The old station must be booked before a source is pushed, as EndStation writes to
  // sources_.back().
  EndStation();
  if (sources_.empty() || sources_.back().name != source) {
    sources_.push_back({std::string(source), {}});
  }
  key_.assign(key);
  name_.assign(name);
  station_ = ValueExtremes{};
  station_.whc = whc_;
  inStation_ = true;
}

void StationPlausibility::EndStation() {
  if (!inStation_) return;
  sources_.back().check.Add(name_, station_);
  inStation_ = false;
}

void StationPlausibility::Add(const RecordRun& run) {
  if (run.size() == 0) return;
  Start(run.source, run.stationKey, run.stationName);
  for (std::size_t i = 0; i < run.size(); ++i) {
    station_.AddYear(run.years[i]);
    // A station's own WHC, where its rows give one (they agree, or the
    // station is refused).
    if (run.facts[i].whc) station_.whc = *run.facts[i].whc;
  }
}

void StationPlausibility::AddYear(std::string_view source, std::string_view key,
                                  std::string_view name, const smr::StationYear& year) {
  Start(source, key, name);
  station_.AddYear(year);
}

std::vector<std::string> StationPlausibility::Finish() {
  EndStation();
  std::vector<std::string> warnings;
  for (const Source& source : sources_) {
    const std::vector<std::string> told =
        source.check.Warnings([&](PlausibilityQuantity) { return source.name; }, "stations");
    warnings.insert(warnings.end(), told.begin(), told.end());
  }
  sources_.clear();
  return warnings;
}

std::size_t SampleStride(std::size_t cells) {
  // Integer division gives 0 below 1024 cells, hence the floor of 1. It also rounds down: 2047
  // cells get stride 1, so nearly twice kSampledCells can be sampled.
  return std::max<std::size_t>(1, cells / kSampledCells);
}

}  // namespace smr::input
