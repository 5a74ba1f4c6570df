// The stations of a climate input as smr-batch groups them.
#include <algorithm>
#include <iterator>
#include <utility>

#include "input/plausibility.h"
#include "smr/input.h"

namespace smr::input {
namespace {

// Appends the back of `from` to `to`, or moves it whole.
template <typename T>
void Append(std::vector<T>& to, std::vector<T>& from) {
  if (to.empty()) {
    to.swap(from);
    return;
  }
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  from.clear();
}

// Tells the years out of order in a run as YearOrder would, record by
// record, told it: only the first and last records, and the first that is
// not after the one before it with that one, can make or change what it
// tells.
void CheckYears(YearOrder& order, std::string_view name, const RecordRun& run, Origin& place,
                const RowPlaces& places, const Warn& warn) {
  const std::size_t n = run.size();
  std::size_t disorder = 0;
  for (std::size_t i = 1; i < n && disorder == 0; ++i) {
    if (run.years[i].year <= run.years[i - 1].year) disorder = i;
  }
  const std::size_t told[] = {0, disorder == 0 ? 0 : disorder - 1, disorder, n - 1};
  std::size_t last = n;  // none yet
  for (const std::size_t i : told) {
    if (i == last || (last != n && i < last)) continue;
    last = i;
    if (place.source != run.source) place.source = run.source;
    place.line = run.lines[i];
    order.Check(name, run.years[i].year, place, places, warn);
  }
}

}  // namespace

StationGrouper::StationGrouper(bool byStation, const RowPlaces& places, Warn warn)
    : byStation_(byStation), places_(places), warn_(std::move(warn)) {}

void StationGrouper::Add(RecordRun& run, std::vector<Station>& done) {
  if (run.size() == 0) return;
  if (byStation_) {
    if (here_.source != run.source) here_.source = run.source;
    for (std::size_t i = 0; i < run.size(); ++i) {
      here_.line = run.lines[i];
      const std::size_t s =
          gatherer_.Add(run.stationKey, run.stationName, run.years[i].year, here_);
      if (s == gathered_.size()) {
        gathered_.emplace_back();
        gathered_.back().name = run.stationName;
      }
      gathered_[s].years.push_back(std::move(run.years[i]));
      gathered_[s].facts.push_back(std::move(run.facts[i]));
    }
    run.Clear();
    return;
  }
  // The file name is copied only when it changes.
  if (here_.source != run.source) here_.source = run.source;
  here_.line = run.lines.front();
  if (!station_.years.empty() && run.stationKey != key_) {
    stations_.Next(key_, station_.name, start_, run.stationKey, run.stationName,
                   run.facts.front().code, here_, places_, warn_);
    done.push_back(std::exchange(station_, Station{}));
  }
  if (station_.years.empty()) {
    key_.swap(run.stationKey);
    station_.name.swap(run.stationName);
    start_ = here_;
    years_.Begin();
  }
  CheckYears(years_, station_.name, run, yearPlace_, places_, warn_);
  Append(station_.years, run.years);
  Append(station_.facts, run.facts);
  run.lines.clear();
}

void StationGrouper::Finish(std::vector<Station>& done) {
  if (byStation_) {
    const std::vector<std::vector<std::size_t>> orders = gatherer_.Take(places_, warn_);
    for (std::size_t s = 0; s < gathered_.size(); ++s) {
      Station& station = gathered_[s];
      Station sorted;
      sorted.name = std::move(station.name);
      for (const std::size_t i : orders[s]) {
        sorted.years.push_back(station.years[i]);
        sorted.facts.push_back(std::move(station.facts[i]));
      }
      done.push_back(std::move(sorted));
      station = Station{};  // released as soon as it is handed over
    }
    gathered_.clear();
    return;
  }
  if (!station_.years.empty()) done.push_back(std::exchange(station_, Station{}));
}

StationsRead ReadStations(const std::vector<std::string>& names, const ReadOptions& options) {
  StationsRead read;
  ClimateInput input(names, options.format, options.separator);
  const RowPlaces places{};
  StationGrouper grouper(options.groupByStation, places,
                         [&](const std::string& message) { read.messages.push_back(message); });
  StationPlausibility plausibility(options.whc);
  RecordRun run;
  for (;;) {
    const InputEvent event = input.NextRun(run);
    if (std::string warning = input.TakeWarning(); !warning.empty()) {
      read.messages.push_back(std::move(warning));
    }
    switch (event.outcome) {
      case ReadOutcome::Record:
        read.recordsRead += run.size();
        plausibility.Add(run);
        grouper.Add(run, read.stations);
        continue;
      case ReadOutcome::BadRecord:
        ++read.recordsRead;
        ++read.recordsSkipped;
        read.messages.push_back(event.message);
        if (options.strict) {
          read.stoppedAtBadRecord = true;
          grouper.Finish(read.stations);
          return read;
        }
        continue;
      case ReadOutcome::EndOfInput:
        read.failure = event.failure;
        read.fatal = event.message;
        if (!event.failed()) {
          for (std::string& warning : plausibility.Finish()) {
            read.messages.push_back(std::move(warning));
          }
        }
        grouper.Finish(read.stations);
        return read;
    }
  }
}

}  // namespace smr::input
