#include "batch/pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "batch/row_order.h"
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
      station.pictureFile = outputs.pictures->NameFor(station.name);
    }
    batch.years += station.years.size();
    batch.stations.push_back(std::move(station));
  }
  if (batch.stations.empty() || (batch.years < settings.batchYears && !last)) return true;
  const bool queued = Submit(flow, std::move(batch), limit);
  batch = Batch{};
  return queued;
}

// Every record of a key, wherever it stands (--group-by station).
class Gatherer {
 public:
  void Add(const InputRecord& record) {
    const std::size_t s = order_.Add(record.stationKey, record.stationName, record.year.year,
                                     {record.source, record.line});
    if (s == stations_.size()) {
      stations_.emplace_back();
      stations_.back().name = record.stationName;
    }
    stations_[s].years.push_back(record.year);
    stations_[s].facts.push_back(record.facts);
  }

  // The stations in the order of their first record, each one's years
  // sorted stably by year, a repeated year reported once per station.
  std::vector<Station> Take(const RowPlaces& places, const Warn& warn) {
    const std::vector<std::vector<std::size_t>> orders = order_.Take(places, warn);
    for (std::size_t s = 0; s < stations_.size(); ++s) {
      Station& station = stations_[s];
      Station sorted;
      sorted.name = std::move(station.name);
      for (const std::size_t i : orders[s]) {
        sorted.years.push_back(station.years[i]);
        sorted.facts.push_back(std::move(station.facts[i]));
      }
      station = std::move(sorted);
    }
    return std::move(stations_);
  }

 private:
  StationGatherer order_;
  std::vector<Station> stations_;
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
  if (workers.size() > 1) input.ParseAhead(static_cast<int>(workers.size()));
  const std::size_t limit =
      settings.maxStationsInFlight > 0 ? settings.maxStationsInFlight : 4 * workers.size();

  Batch batch;
  std::uint64_t stationCount = 0;
  Station station;
  std::string stationKey;
  Origin stationStart;
  Origin here;  // of the record read
  std::size_t lastYears = 0;
  StationOrder stationOrder;
  YearOrder yearOrder;
  Gatherer gatherer;
  const RowPlaces places{};
  const Warn warn = [&](const std::string& message) { reporter.Message(message); };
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
          // The file name is copied only when it changes.
          if (here.source != record.source) here.source = record.source;
          here.line = record.line;
          if (!station.years.empty() && record.stationKey != stationKey) {
            ++result.stations;
            lastYears = station.years.size();
            stationOrder.Next(stationKey, station.name, stationStart, record.stationKey,
                              record.stationName, record.facts.code, here, places, warn);
            if (!Add(flow, batch, std::exchange(station, Station{}), stationCount, outputs,
                     settings, limit, false)) {
              reading = false;
            }
          }
          if (station.years.empty()) {
            stationKey = record.stationKey;
            station.name = record.stationName;
            stationStart = here;
            yearOrder.Begin();
            // As long as the last station: no regrowth for stations of one length.
            station.years.reserve(lastYears);
            station.facts.reserve(lastYears);
          }
          yearOrder.Check(station.name, record.year.year, here, places, warn);
          station.years.push_back(std::move(record.year));
          station.facts.push_back(std::move(record.facts));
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
            std::vector<Station> gathered = gatherer.Take(places, warn);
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
          Add(flow, batch, std::exchange(station, Station{}), stationCount, outputs, settings,
              limit, true);
          reading = false;
          break;
        case InputEventKind::Fatal:
          // The input tells a header without its columns (a usage error) from
          // a file that cannot be read by the status it proposes.
          result.status = event.failure == InputFailure::Header ? PipelineStatus::BadHeader
                                                                : PipelineStatus::InputFailed;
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
