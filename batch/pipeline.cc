#include "batch/pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "batch/temporaries.h"

namespace batch {

std::string& StationOutput::Rows(OutputKind kind) {
  switch (kind) {
    case OutputKind::Years:
      return years;
    case OutputKind::Stations:
      return stations;
    case OutputKind::Calendars:
      return calendars;
  }
  return stations;
}

void StationOutput::Append(StationOutput&& later) {
  years += later.years;
  stations += later.stations;
  calendars += later.calendars;
  if (!reportFailure) {
    reportPages += later.reportPages;
    reportFailure = std::move(later.reportFailure);
  }
  if (pictures.empty()) {
    pictures = std::move(later.pictures);
  } else {
    for (Picture& picture : later.pictures) pictures.push_back(std::move(picture));
  }
  pageRows += later.pageRows;
}

namespace {

// Consecutive stations handed to a worker together, so that one-year
// stations do not cost a thread handoff each.
struct Batch {
  std::uint64_t sequence = 0;
  std::vector<Station> stations;
  std::size_t years = 0;
};

// The state shared by the reader (the calling thread), the workers and the
// writer. Every field is guarded by `mutex`.
struct Flow {
  std::mutex mutex;
  std::condition_variable work;   // a station is queued, or the input ended
  std::condition_variable done;   // a station's output is ready
  std::condition_variable space;  // a station was written
  std::deque<Batch> queue;
  struct Finished {
    StationOutput output;
    std::size_t stations = 0;
  };
  std::map<std::uint64_t, Finished> finished;
  std::size_t inFlight = 0;
  std::size_t peakInFlight = 0;
  std::uint64_t submitted = 0;
  bool inputDone = false;
  bool abort = false;
  // The writer's failure: OutputFailed or ReportFailed, and its message.
  PipelineStatus writeStatus = PipelineStatus::Done;
  std::string writeError;
};

// What an exception on one of the pipeline's threads ends the run with.
std::string Describe(const std::exception& e, std::string_view doing) {
  const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
  return (memory ? std::string("out of memory") : std::string(e.what())) + " while " +
         std::string(doing);
}

// Ends the run from a worker or the writer: the first failure is the one told.
void Abandon(Flow& flow, const std::exception& e, std::string_view doing) {
  {
    const std::lock_guard<std::mutex> lock(flow.mutex);
    flow.abort = true;
    if (flow.writeStatus == PipelineStatus::Done) {
      flow.writeStatus = PipelineStatus::OutOfResources;
      flow.writeError = Describe(e, doing);
    }
  }
  flow.work.notify_all();
  flow.done.notify_all();
  flow.space.notify_all();
}

void Worker(Flow& flow, const StationWork& work) {
  while (true) {
    Batch batch;
    {
      std::unique_lock<std::mutex> lock(flow.mutex);
      flow.work.wait(lock, [&] { return flow.abort || !flow.queue.empty() || flow.inputDone; });
      if (flow.abort || flow.queue.empty()) return;
      batch = std::move(flow.queue.front());
      flow.queue.pop_front();
    }
    Flow::Finished finished;
    finished.stations = batch.stations.size();
    try {
      for (const Station& station : batch.stations) finished.output.Append(work(station));
    } catch (const std::exception& e) {
      Abandon(flow, e, "simulating a station");
      return;
    }
    const std::uint64_t sequence = batch.sequence;
    batch = Batch{};  // the years are no longer needed
    {
      const std::lock_guard<std::mutex> lock(flow.mutex);
      flow.finished.emplace(sequence, std::move(finished));
    }
    flow.done.notify_all();
  }
}

// Writes each field of `output` to its own output; on a failure, the status
// and message of the run.
PipelineStatus WriteOutput(const PipelineOutputs& outputs, StationOutput& output,
                           std::string& error) {
  const auto write = [&](OutputStream& stream, const std::string& bytes) {
    if (bytes.empty() || stream.Write(bytes)) return true;
    error = stream.error();
    return false;
  };
  for (const TableOutput& table : outputs.tables) {
    if (!write(*table.stream, output.Rows(table.kind))) return PipelineStatus::OutputFailed;
  }
  if (outputs.report != nullptr) {
    if (!write(*outputs.report, output.reportPages)) return PipelineStatus::OutputFailed;
    if (output.reportFailure) {
      error = std::move(*output.reportFailure);
      return PipelineStatus::ReportFailed;
    }
  }
  if (outputs.pictures != nullptr) {
    for (const Picture& picture : output.pictures) {
      if (!outputs.pictures->Write(picture)) {
        error = outputs.pictures->error();
        return PipelineStatus::OutputFailed;
      }
    }
  }
  if (outputs.page != nullptr && !outputs.page->Write(output.pageRows)) {
    error = outputs.page->error();
    return PipelineStatus::OutputFailed;
  }
  return PipelineStatus::Done;
}

void Writer(Flow& flow, const PipelineOutputs& outputs, Reporter& reporter) {
  for (std::uint64_t next = 0;; ++next) {
    Flow::Finished finished;
    {
      std::unique_lock<std::mutex> lock(flow.mutex);
      flow.done.wait(lock, [&] {
        return flow.abort || flow.finished.count(next) > 0 ||
               (flow.inputDone && next == flow.submitted);
      });
      if (flow.abort) return;
      const auto found = flow.finished.find(next);
      if (found == flow.finished.end()) return;  // every station is written
      finished = std::move(found->second);
      flow.finished.erase(found);
    }
    std::string error;
    PipelineStatus status = PipelineStatus::Done;
    try {
      status = WriteOutput(outputs, finished.output, error);
    } catch (const std::exception& e) {
      Abandon(flow, e, "writing the outputs");
      return;
    }
    if (status != PipelineStatus::Done) {
      {
        const std::lock_guard<std::mutex> lock(flow.mutex);
        flow.abort = true;
        flow.writeStatus = status;
        flow.writeError = std::move(error);
      }
      flow.work.notify_all();
      flow.space.notify_all();
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(flow.mutex);
      --flow.inFlight;
    }
    flow.space.notify_one();
    for (std::size_t i = 0; i < finished.stations; ++i) reporter.CountStationDone();
  }
}

// Queues a batch, waiting while too many are in flight. False when the run
// is being abandoned.
bool Submit(Flow& flow, Batch&& batch, std::size_t limit) {
  {
    std::unique_lock<std::mutex> lock(flow.mutex);
    flow.space.wait(lock, [&] { return flow.abort || flow.inFlight < limit; });
    if (flow.abort) return false;
    batch.sequence = flow.submitted++;
    ++flow.inFlight;
    flow.peakInFlight = std::max(flow.peakInFlight, flow.inFlight);
    flow.queue.push_back(std::move(batch));
  }
  flow.work.notify_one();
  return true;
}

// Adds a finished station to the batch being filled; hands the batch over
// once it holds enough years. False when the run is being abandoned.
bool Add(Flow& flow, Batch& batch, Station&& station, std::uint64_t& stationCount,
         const PipelineOutputs& outputs, const PipelineSettings& settings, std::size_t limit,
         bool last) {
  if (!station.years.empty()) {
    station.sequence = stationCount++;
    if (outputs.pictures != nullptr) {
      station.pictureFile = outputs.pictures->NameFor(station.years.front().stationName);
    }
    batch.years += station.years.size();
    batch.stations.push_back(std::move(station));
  }
  if (batch.stations.empty() || (batch.years < settings.batchYears && !last)) return true;
  const bool queued = Submit(flow, std::move(batch), limit);
  batch = Batch{};
  return queued;
}

// 64-bit FNV-1a. The stations already read are remembered by this hash
// alone (8 bytes each); two keys sharing it would give one false warning.
std::uint64_t KeyHash(std::string_view key) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// Where a record was read, for the warnings.
struct Origin {
  std::string source;
  std::int64_t line = 0;
};

std::string Quoted(std::string_view name) {
  constexpr std::size_t kShown = 60;
  std::string shown(name.substr(0, kShown));
  if (name.size() > kShown) shown += "...";
  return "'" + shown + "'";
}

// An earlier line as a warning about the record at `now` names it.
std::string Where(const Origin& earlier, const std::string& nowSource) {
  if (earlier.source == nowSource) return "line " + std::to_string(earlier.line);
  return earlier.source + ":" + std::to_string(earlier.line);
}

std::string At(const std::string& source, std::int64_t line) {
  return source + ":" + std::to_string(line) + ": warning: ";
}

// The order of the years within one station: a year lower than the one
// before it, or the same again, is reported once per station.
class YearOrder {
 public:
  void Begin() { any_ = warned_ = false; }
  void Check(std::string_view stationName, std::int16_t year, const std::string& source,
             std::int64_t line, Reporter& reporter) {
    if (any_ && !warned_ && year <= year_) {
      warned_ = true;
      const std::string earlier = Where({source_, line_}, source);
      reporter.Message(At(source, line) + "station " + Quoted(stationName) + ": year " +
                       std::to_string(year) +
                       (year == year_ ? " repeated (" + earlier + ")"
                                      : " after year " + std::to_string(year_) + " (" + earlier +
                                            "); the years are simulated in input order"));
    }
    any_ = true;
    year_ = year;
    source_ = source;
    line_ = line;
  }

 private:
  bool any_ = false;
  bool warned_ = false;
  std::int16_t year_ = 0;
  std::string source_;
  std::int64_t line_ = 0;
};

// Stations whose rows are not together: a key that starts a station again
// after other stations is reported once.
class StationOrder {
 public:
  // The station `ended` has ended; `record` starts the next one.
  void Next(const std::string& endedKey, const std::string& endedName, const Origin& endedStart,
            const InputRecord& record, Reporter& reporter) {
    seen_.insert(KeyHash(endedKey));
    const std::uint64_t hash = KeyHash(record.stationKey);
    if (seen_.count(hash) == 0 || !warned_.insert(hash).second) return;
    const std::string code = record.facts.code.empty() ? "" : " (code " + record.facts.code + ")";
    reporter.Message(At(record.source, record.line) + "station " + Quoted(record.stationName) +
                     code + " comes back after station " + Quoted(endedName) + " (from " +
                     Where(endedStart, record.source) +
                     ") and is read as another station; sort the rows by station, or use "
                     "--group-by station");
  }

 private:
  std::unordered_set<std::uint64_t> seen_;
  std::unordered_set<std::uint64_t> warned_;
};

// Every record of a key, wherever it stands (--group-by station).
class Gatherer {
 public:
  void Add(const InputRecord& record) {
    const auto [found, added] = position_.try_emplace(record.stationKey, stations_.size());
    if (added) {
      stations_.emplace_back();
      stations_.back().name = record.stationName;
      origins_.emplace_back();
    }
    Station& station = stations_[found->second];
    station.years.push_back(record.year);
    station.facts.push_back(record.facts);
    if (sources_.empty() || sources_.back() != record.source) sources_.push_back(record.source);
    origins_[found->second].push_back({sources_.size() - 1, record.line});
  }

  // The stations in the order of their first record, each one's years
  // sorted stably by year, a repeated year reported once per station.
  std::vector<Station> Take(Reporter& reporter) {
    position_.clear();
    for (std::size_t s = 0; s < stations_.size(); ++s) {
      Station& station = stations_[s];
      const std::vector<Place>& places = origins_[s];
      std::vector<std::size_t> order(station.years.size());
      std::iota(order.begin(), order.end(), std::size_t{0});
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return station.years[a].year < station.years[b].year;
      });
      Station sorted;
      sorted.name = std::move(station.name);
      for (const std::size_t i : order) {
        sorted.years.push_back(station.years[i]);
        sorted.facts.push_back(std::move(station.facts[i]));
      }
      YearOrder years;
      years.Begin();
      for (const std::size_t i : order) {
        const Place& place = places[i];
        years.Check(sorted.name, station.years[i].year, sources_[place.source], place.line,
                    reporter);
      }
      station = std::move(sorted);
      origins_[s] = {};
    }
    return std::move(stations_);
  }

 private:
  struct Place {
    std::size_t source;  // in sources_
    std::int64_t line;
  };
  std::unordered_map<std::string, std::size_t> position_;
  std::vector<Station> stations_;
  std::vector<std::vector<Place>> origins_;
  std::vector<std::string> sources_;
};

}  // namespace

PipelineResult RunPipeline(ClimateInput& input, const StationWork& work,
                           const PipelineOutputs& outputs, const PipelineSettings& settings,
                           Reporter& reporter) {
  const int threads = std::max(1, settings.threads);
  Flow flow;
  PipelineResult result;
  std::vector<std::thread> workers;
  std::thread writer;
  {
    const CleanupSignalsHeld held;  // the signals are this thread's to handle
    std::string refused;
    try {
      writer = std::thread(Writer, std::ref(flow), std::cref(outputs), std::ref(reporter));
      while (static_cast<int>(workers.size()) < threads) {
        workers.emplace_back(Worker, std::ref(flow), std::cref(work));
      }
    } catch (const std::system_error& e) {
      refused = e.code().message();
    } catch (const std::bad_alloc&) {
      refused = "out of memory";
    }
    if (!writer.joinable() || workers.empty()) {
      {
        const std::lock_guard<std::mutex> lock(flow.mutex);
        flow.abort = true;
      }
      flow.done.notify_all();
      if (writer.joinable()) writer.join();
      result.status = PipelineStatus::OutOfResources;
      result.message = "cannot start a thread: " + refused;
      return result;
    }
    if (!refused.empty()) {
      reporter.Message("smr-batch: warning: " + std::to_string(workers.size()) + " of " +
                       std::to_string(threads) + " threads could be started (" + refused +
                       "); going on with those");
    }
  }
  const std::size_t limit =
      settings.maxStationsInFlight > 0 ? settings.maxStationsInFlight : 4 * workers.size();

  Batch batch;
  std::uint64_t stationCount = 0;
  Station station;
  std::string stationKey;
  Origin stationStart;
  StationOrder stationOrder;
  YearOrder yearOrder;
  Gatherer gatherer;
  InputRecord record;
  bool reading = true;
  // An exception here must not leave the threads unjoined.
  try {
    while (reading) {
      const InputEvent event = input.Next(record);
      if (const std::string warning = input.TakeWarning(); !warning.empty()) {
        reporter.Message(warning);
      }
      switch (event.kind) {
        case InputEventKind::Record:
          ++result.recordsRead;
          reporter.CountRecord();
          ++result.yearsSimulated;
          if (settings.groupByStation) {
            gatherer.Add(record);
            break;
          }
          if (!station.years.empty() && record.stationKey != stationKey) {
            ++result.stations;
            stationOrder.Next(stationKey, station.name, stationStart, record, reporter);
            if (!Add(flow, batch, std::exchange(station, Station{}), stationCount, outputs,
                     settings, limit, false)) {
              reading = false;
            }
          }
          if (station.years.empty()) {
            stationKey = record.stationKey;
            station.name = record.stationName;
            stationStart = {record.source, record.line};
            yearOrder.Begin();
          }
          yearOrder.Check(station.name, record.year.year, record.source, record.line, reporter);
          station.years.push_back(record.year);
          station.facts.push_back(record.facts);
          break;
        case InputEventKind::BadRecord:
          ++result.recordsRead;
          ++result.recordsSkipped;
          reporter.CountRecord();
          reporter.Message(event.message);
          if (settings.strict) {
            result.status = PipelineStatus::BadRecord;
            reading = false;
          }
          break;
        case InputEventKind::End:
          if (settings.groupByStation) {
            std::vector<Station> gathered = gatherer.Take(reporter);
            result.stations = gathered.size();
            for (Station& s : gathered) {
              // Each station is released as soon as it is handed over.
              if (!Add(flow, batch, std::exchange(s, Station{}), stationCount, outputs, settings,
                       limit, false)) {
                break;
              }
            }
          }
          if (!station.years.empty()) ++result.stations;
          Add(flow, batch, std::exchange(station, Station{}), stationCount, outputs, settings, limit,
              true);
          reading = false;
          break;
        case InputEventKind::Fatal:
          // The input tells a header without its columns (a usage error) from
          // a file that cannot be read by the status it proposes.
          result.status =
              event.exitStatus == 2 ? PipelineStatus::BadHeader : PipelineStatus::InputFailed;
          result.message = event.message;
          reading = false;
          break;
      }
    }
  } catch (const std::exception& e) {
    result.status = PipelineStatus::OutOfResources;
    result.message = Describe(e, "reading the input");
  }
  {
    const std::lock_guard<std::mutex> lock(flow.mutex);
    flow.inputDone = true;
    if (result.status != PipelineStatus::Done) flow.abort = true;
  }
  flow.work.notify_all();
  flow.done.notify_all();
  for (std::thread& t : workers) t.join();
  writer.join();

  result.peakStationsInFlight = flow.peakInFlight;
  if (result.status == PipelineStatus::Done && flow.writeStatus != PipelineStatus::Done) {
    result.status = flow.writeStatus;
    result.message = flow.writeError;
  }
  return result;
}

}  // namespace batch
