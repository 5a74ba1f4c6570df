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

#include "input/plausibility.h"
#include "io/temporaries.h"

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
  if (features.empty()) {
    features = std::move(later.features);
  } else {
    for (StationFeature& feature : later.features) features.push_back(std::move(feature));
  }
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
  for (plots::MapStation& station : later.mapStations) mapStations.push_back(std::move(station));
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
  std::size_t idle = 0;  // workers waiting for a batch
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

// A batch's output; throws what the work throws.
Flow::Finished WorkOn(Batch& batch, const StationWork& work) {
  Flow::Finished finished;
  finished.stations = batch.stations.size();
  for (const Station& station : batch.stations) finished.output.Append(work(station));
  batch = Batch{};  // the years are no longer needed
  return finished;
}

void Worker(Flow& flow, const StationWork& work) {
  while (true) {
    Batch batch;
    bool more = false;
    {
      std::unique_lock<std::mutex> lock(flow.mutex);
      ++flow.idle;
      flow.work.wait(lock, [&] { return flow.abort || !flow.queue.empty() || flow.inputDone; });
      --flow.idle;
      if (flow.abort || flow.queue.empty()) return;
      batch = std::move(flow.queue.front());
      flow.queue.pop_front();
      more = !flow.queue.empty() && flow.idle > 0;
    }
    if (more) flow.work.notify_one();
    const std::uint64_t sequence = batch.sequence;
    Flow::Finished finished;
    try {
      finished = WorkOn(batch, work);
    } catch (const std::exception& e) {
      Abandon(flow, e, "simulating a station");
      return;
    }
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
  const auto write = [&](smr::io::OutputStream& stream, const std::string& bytes) {
    if (bytes.empty() || stream.Write(bytes)) return true;
    error = stream.error();
    return false;
  };
  for (const TableOutput& table : outputs.tables) {
    if (!write(*table.stream, output.Rows(table.kind))) return PipelineStatus::OutputFailed;
  }
  for (StationLayer* layer : outputs.layers) {
    if (!output.features.empty() && !layer->WriteStations(output.features)) {
      error = layer->error();
      return PipelineStatus::OutputFailed;
    }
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
  if (outputs.page != nullptr && !outputs.page->Write(output.pageRows, output.mapStations)) {
    error = outputs.page->error();
    return PipelineStatus::OutputFailed;
  }
  return PipelineStatus::Done;
}

// Writes a finished batch; false when the run ends there.
bool WriteFinished(Flow& flow, const PipelineOutputs& outputs, Reporter& reporter,
                   Flow::Finished& finished) {
  std::string error;
  PipelineStatus status = PipelineStatus::Done;
  try {
    status = WriteOutput(outputs, finished.output, error);
  } catch (const std::exception& e) {
    Abandon(flow, e, "writing the outputs");
    return false;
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
    return false;
  }
  for (std::size_t i = 0; i < finished.stations; ++i) reporter.CountStationDone();
  return true;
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
    if (!WriteFinished(flow, outputs, reporter, finished)) return;
    {
      const std::lock_guard<std::mutex> lock(flow.mutex);
      --flow.inFlight;
    }
    flow.space.notify_one();
  }
}

// What the reading thread hands its batches to: the workers, or on one
// thread the same work and write done there and then.
struct Handoff {
  Flow& flow;
  const StationWork& work;
  const PipelineOutputs& outputs;
  const PipelineSettings& settings;
  Reporter& reporter;
  bool alone = false;     // no worker or writer thread
  std::size_t limit = 0;  // batches in flight
};

// Queues a batch, waiting while too many are in flight. False when the run
// is being abandoned.
bool Submit(Handoff& to, Batch&& batch) {
  Flow& flow = to.flow;
  if (to.alone) {
    if (flow.abort) return false;
    flow.peakInFlight = 1;
    Flow::Finished finished;
    try {
      finished = WorkOn(batch, to.work);
    } catch (const std::exception& e) {
      Abandon(flow, e, "simulating a station");
      return false;
    }
    return WriteFinished(flow, to.outputs, to.reporter, finished);
  }
  bool wake = false;
  {
    std::unique_lock<std::mutex> lock(flow.mutex);
    flow.space.wait(lock, [&] { return flow.abort || flow.inFlight < to.limit; });
    if (flow.abort) return false;
    batch.sequence = flow.submitted++;
    ++flow.inFlight;
    flow.peakInFlight = std::max(flow.peakInFlight, flow.inFlight);
    flow.queue.push_back(std::move(batch));
    // A worker woken for a batch wakes the next when more are queued, so
    // that this thread wakes one only when the queue was empty: a wake-up
    // costs it about as much as handing over a run.
    wake = flow.idle > 0 && flow.queue.size() == 1;
  }
  if (wake) flow.work.notify_one();
  return true;
}

// Adds a finished station to the batch being filled; hands the batch over
// once it holds enough years. False when the run is being abandoned.
bool Add(Handoff& to, Batch& batch, Station&& station, std::uint64_t& stationCount, bool last) {
  if (!station.years.empty()) {
    station.sequence = stationCount++;
    if (to.outputs.pictures != nullptr) {
      station.pictureFile = to.outputs.pictures->NameFor(station.name);
    }
    batch.years += station.years.size();
    batch.stations.push_back(std::move(station));
  }
  if (batch.stations.empty() || (batch.years < to.settings.batchYears && !last)) return true;
  const bool queued = Submit(to, std::move(batch));
  batch = Batch{};
  return queued;
}

// A station as the input grouped it, to be worked on.
Station ToWork(smr::input::Station&& grouped) {
  Station station;
  static_cast<smr::input::Station&>(station) = std::move(grouped);
  return station;
}

}  // namespace

PipelineResult RunPipeline(smr::input::ClimateInput& input, const StationWork& work,
                           const PipelineOutputs& outputs, const PipelineSettings& settings,
                           Reporter& reporter) {
  const int threads = std::max(1, settings.threads);
  Flow flow;
  PipelineResult result;
  std::vector<std::thread> workers;
  std::thread writer;
  if (threads > 1) {
    const smr::io::CleanupSignalsHeld held;  // the signals are this thread's to handle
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
  Handoff to{flow,
             work,
             outputs,
             settings,
             reporter,
             workers.empty(),
             settings.maxStationsInFlight > 0 ? settings.maxStationsInFlight
                                              : 2 * std::max<std::size_t>(1, workers.size())};

  Batch batch;
  std::uint64_t stationCount = 0;
  const smr::input::RowPlaces places{};
  smr::input::StationGrouper grouper(
      settings.groupByStation, places,
      [&](const std::string& message) { reporter.Message(message); });
  std::vector<smr::input::Station> grouped;
  bool refused = false;  // a station since the last check
  if (settings.stationWhc) {
    grouper.CheckWhc(*settings.stationWhc, [&](const std::string& message, std::size_t records) {
      result.recordsSkipped += records;
      result.yearsSimulated -= records;
      if (!message.empty()) reporter.Message(message);
      refused = true;
    });
  }
  // Hands the stations grouped so far over; false when the run is being abandoned.
  const auto handOver = [&]() {
    result.stations += grouped.size();
    bool going = true;
    for (smr::input::Station& s : grouped) {
      // Each station is released as soon as it is handed over.
      if (!Add(to, batch, ToWork(std::move(s)), stationCount, false)) {
        going = false;
        break;
      }
    }
    grouped.clear();
    return going;
  };
  smr::input::StationPlausibility plausibility(settings.whc);
  smr::input::RecordRun run;
  bool reading = true;
  // An exception here must not leave the threads unjoined.
  try {
    while (reading) {
      const smr::input::InputEvent event = input.NextRun(run);
      if (const std::string warning = input.TakeWarning(); !warning.empty()) {
        reporter.Message(warning);
      }
      switch (event.outcome) {
        case smr::ReadOutcome::Record:
          result.recordsRead += run.size();
          reporter.CountRecords(run.size());
          result.yearsSimulated += run.size();
          plausibility.Add(run);
          grouper.Add(run, grouped);
          if (refused && settings.strict) {
            result.status = PipelineStatus::BadRecord;
            reading = false;
            break;
          }
          if (!handOver()) reading = false;
          break;
        case smr::ReadOutcome::BadRecord:
          ++result.recordsRead;
          ++result.recordsSkipped;
          reporter.CountRecords(1);
          reporter.Message(event.message);
          if (settings.strict) {
            result.status = PipelineStatus::BadRecord;
            reading = false;
          }
          break;
        case smr::ReadOutcome::EndOfInput:
          reading = false;
          if (event.failed()) {
            // The input tells a header without its columns (a usage error) from
            // a file that cannot be read by the failure it names.
            result.status = event.failure == smr::input::InputFailure::Header
                                ? PipelineStatus::BadHeader
                                : PipelineStatus::InputFailed;
            result.message = event.message;
            break;
          }
          for (const std::string& warning : plausibility.Finish()) reporter.Message(warning);
          grouper.Finish(grouped);
          if (refused && settings.strict) {
            result.status = PipelineStatus::BadRecord;
            break;
          }
          handOver();
          Add(to, batch, Station{}, stationCount, true);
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
  if (writer.joinable()) writer.join();

  result.peakStationsInFlight = flow.peakInFlight;
  if (result.status == PipelineStatus::Done && flow.writeStatus != PipelineStatus::Done) {
    result.status = flow.writeStatus;
    result.message = flow.writeError;
  }
  return result;
}

}  // namespace batch
