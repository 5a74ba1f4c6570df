// The stations of a climate input as smr-batch groups them.
#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

#include "input/plausibility.h"
#include "smr/input.h"

namespace smr::input {
namespace {

// Appends the back of `from` to `to`, or moves it whole.
template <typename T>
void Append(std::vector<T>& to, std::vector<T>& from) {
  // Swapping hands over the whole buffer without moving a single element, and leaves `from` empty
  // because `to` was.
  if (to.empty()) {
    to.swap(from);
    return;
  }
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  // The moved-from elements still count towards the size, so they are dropped here; both paths
  // leave `from` empty.
  from.clear();
}

// Tells the years out of order in a run as YearOrder would, record by
// record, told it: only the first and last records, and the first that is
// not after the one before it with that one, can make or change what it
// tells.
void CheckYears(YearOrder& order, std::string_view name, const RecordRun& run, Origin& place,
                const RowPlaces& places, const Warn& warn) {
  // The run must hold at least one record, or n - 1 below would wrap; Add returns early on an
  // empty run.
  const std::size_t n = run.size();
  std::size_t disorder = 0;
  for (std::size_t i = 1; i < n && disorder == 0; ++i) {
    if (run.years[i].year <= run.years[i - 1].year) disorder = i;
  }
  // For the years 1971, 1972, 1972, 1975 the disorder is at 2 and records 0, 1, 2 and 3 are told.
  // In a run in order these are 0, 0, 0 and n - 1, and the repeats are skipped below.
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

// Writes the fewest digits that read back as the same float, such as "75.5" or "100", so two
// values that differ never look alike in a message.
std::string ShortestText(float value) {
  char text[32];
  return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

}  // namespace

StationGrouper::StationGrouper(bool byStation, const RowPlaces& places, Warn warn)
    : byStation_(byStation), places_(places), warn_(std::move(warn)) {}

// Sets the WHC that stands in for a row without its own. Add looks at WHC only while runWhc_ holds
// a value, since SeeWhc dereferences it.
void StationGrouper::CheckWhc(float runWhc, Refuse refuse) {
  runWhc_ = runWhc;
  refuse_ = std::move(refuse);
}

// Compares each row's WHC with that of the station's first row, which `first` stores together with
// its place. A run value of 200 makes a row of 100 and then an empty one disagree.
void StationGrouper::SeeWhc(WhcSeen& seen, bool first, std::string_view name,
                            const RecordFacts& facts, const Origin& place) const {
  const float whc = facts.whc.value_or(*runWhc_);
  if (first) {
    seen = WhcSeen{whc, place, {}};
    return;
  }
  // One refusal is told per station: once the text is set, later rows that differ stay silent.
  if (whc == seen.whc || !seen.refusal.empty()) return;
  seen.refusal = place.source + ":" + std::to_string(place.line) + ": station '" +
                 std::string(name) + "' gives whc " + ShortestText(whc) + " here and " +
                 ShortestText(seen.whc) + " at " + places_.Earlier(seen.place, place) +
                 "; none of its years is simulated";
  // The count is 0 because the station may still gain rows; Deliver reports them all once it is
  // complete.
  refuse_(seen.refusal, 0);
}

// Passes a complete station on, or drops it and reports its years as skipped when SeeWhc refused
// it. The empty message tells the receiver that this call carries a count and nothing to print.
void StationGrouper::Deliver(Station&& station, WhcSeen& seen, std::vector<Station>& done) const {
  if (seen.refusal.empty()) {
    done.push_back(std::move(station));
  } else {
    refuse_({}, station.years.size());
  }
  // The next station may use the same WhcSeen, so an old refusal must not stay in it.
  seen = WhcSeen{};
}

void StationGrouper::Add(RecordRun& run, std::vector<Station>& done) {
  if (run.size() == 0) return;
  if (byStation_) {
    if (here_.source != run.source) here_.source = run.source;
    for (std::size_t i = 0; i < run.size(); ++i) {
      here_.line = run.lines[i];
      const std::size_t s =
          gatherer_.Add(run.stationKey, run.stationName, run.years[i].year, here_);
      // An index equal to the size means a station not met before; gathered_ and gatheredWhc_ grow
      // together so that one index serves both.
      if (s == gathered_.size()) {
        gathered_.emplace_back();
        gathered_.back().name = run.stationName;
        if (runWhc_) gatheredWhc_.emplace_back();
      }
      // This comes before the push_back calls: an empty `years` marks the station's first row, and
      // the facts are about to be moved away.
      if (runWhc_) {
        SeeWhc(gatheredWhc_[s], gathered_[s].years.empty(), gathered_[s].name, run.facts[i], here_);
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
  // A new key ends the station being collected. Its name, key and start are still needed by Next,
  // so that call comes before station_ is emptied.
  if (!station_.years.empty() && run.stationKey != key_) {
    stations_.Next(key_, station_.name, start_, run.stationKey, run.stationName,
                   run.facts.front().code, here_, places_, warn_);
    Deliver(std::exchange(station_, Station{}), whcSeen_, done);
  }
  // On a station's first run its name has not been taken over yet, so the run's is used. The check
  // needs run.facts, which Append empties further down.
  if (runWhc_) {
    Origin place = here_;
    for (std::size_t i = 0; i < run.size(); ++i) {
      place.line = run.lines[i];
      SeeWhc(whcSeen_, station_.years.empty() && i == 0,
             station_.years.empty() ? run.stationName : station_.name, run.facts[i], place);
    }
  }
  // The first run of a station gives it its key, name and starting place, and starts the check of
  // its years afresh. The swaps leave the old strings in the run.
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

// Hands over what Add still holds: with grouping every station, else the last one, which no later
// key has ended.
void StationGrouper::Finish(std::vector<Station>& done) {
  if (byStation_) {
    const std::vector<std::vector<std::size_t>> orders = gatherer_.Take(places_, warn_);
    for (std::size_t s = 0; s < gathered_.size(); ++s) {
      Station& station = gathered_[s];
      Station sorted;
      sorted.name = std::move(station.name);
      // orders[s] lists the indices of this station's rows in the order they are delivered, so
      // years and facts are picked by the same index and stay paired.
      for (const std::size_t i : orders[s]) {
        sorted.years.push_back(station.years[i]);
        sorted.facts.push_back(std::move(station.facts[i]));
      }
      WhcSeen none;
      Deliver(std::move(sorted), runWhc_ ? gatheredWhc_[s] : none, done);
      station = Station{};  // released as soon as it is handed over
    }
    gathered_.clear();
    gatheredWhc_.clear();
    return;
  }
  if (!station_.years.empty()) Deliver(std::exchange(station_, Station{}), whcSeen_, done);
}

// Reads the input run by run until it ends, fails or, under strict, meets a bad or refused record.
// Messages, counts and stations all collect in `read`, which the two callbacks write to as well.
StationsRead ReadStations(const std::vector<std::string>& names, const ReadOptions& options) {
  StationsRead read;
  ClimateInput input(names, options.format, options.separator);
  const RowPlaces places{};
  StationGrouper grouper(options.groupByStation, places,
                         [&](const std::string& message) { read.messages.push_back(message); });
  StationPlausibility plausibility(options.whc);
  bool refused = false;
  grouper.CheckWhc(options.whc, [&](const std::string& message, std::size_t records) {
    if (!message.empty()) read.messages.push_back(message);
    read.recordsSkipped += records;
    // Set for messages and counts alike, so the loop can see after each Add whether a station was
    // refused.
    refused = true;
  });
  RecordRun run;
  for (;;) {
    const InputEvent event = input.NextRun(run);
    // A warning can come with any outcome, the end of input included, so it is taken before the
    // switch and precedes the event's own message.
    if (std::string warning = input.TakeWarning(); !warning.empty()) {
      read.messages.push_back(std::move(warning));
    }
    switch (event.outcome) {
      case ReadOutcome::Record:
        // Counting and the plausibility check come before grouper.Add, which empties the run.
        read.recordsRead += run.size();
        plausibility.Add(run);
        grouper.Add(run, read.stations);
        // Finish is not called here, so the station still being collected is left out of the
        // result.
        if (refused && options.strict) {
          read.stoppedAtBadRecord = true;
          return read;
        }
        continue;
      case ReadOutcome::BadRecord:
        ++read.recordsRead;
        ++read.recordsSkipped;
        read.messages.push_back(event.message);
        if (options.strict) {
          read.stoppedAtBadRecord = true;
          // Unlike a refusal above, a bad record still lets the stations read before it be
          // delivered.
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
        // Also runs after a failure, so the records read until then are still handed over; the
        // plausibility warnings are not.
        grouper.Finish(read.stations);
        return read;
    }
  }
}

}  // namespace smr::input
