#include "batch/pipeline.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <utility>

namespace batch {

Reporter::Reporter(std::ostream& out, bool progress)
    : out_(out), progress_(progress), start_(std::chrono::steady_clock::now()) {
  if (!progress_) return;
  ticker_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      wake_.wait_for(lock, std::chrono::milliseconds(250));
      if (!stopping_) Draw();
    }
  });
}

Reporter::~Reporter() { Stop(); }

void Reporter::Draw() {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const std::uint64_t records = records_.load(std::memory_order_relaxed);
  const double rate = seconds > 0.0 ? static_cast<double>(records) / seconds : 0.0;
  char line[160];
  std::snprintf(line, sizeof line,
                "\rsmr-batch: %llu records read, %llu stations done, %.0f records/s\033[K",
                static_cast<unsigned long long>(records),
                static_cast<unsigned long long>(stations_.load(std::memory_order_relaxed)), rate);
  out_ << line << std::flush;
  drawn_ = true;
}

void Reporter::Clear() {
  if (!drawn_) return;
  out_ << "\r\033[K";
  drawn_ = false;
}

void Reporter::Message(std::string_view line) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Clear();
  out_ << line << '\n' << std::flush;
}

void Reporter::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
  const std::lock_guard<std::mutex> lock(mutex_);
  Clear();
  out_ << std::flush;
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
  std::condition_variable done;   // a station's chunks are ready
  std::condition_variable space;  // a station was written
  std::deque<Batch> queue;
  struct Finished {
    std::vector<std::string> chunks;
    std::size_t stations = 0;
  };
  std::map<std::uint64_t, Finished> finished;
  std::size_t inFlight = 0;
  std::size_t peakInFlight = 0;
  std::uint64_t submitted = 0;
  bool inputDone = false;
  bool abort = false;
  std::string writeError;
};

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
    for (const Station& station : batch.stations) {
      std::vector<std::string> chunks = work(station);
      if (finished.chunks.size() < chunks.size()) finished.chunks.resize(chunks.size());
      for (std::size_t i = 0; i < chunks.size(); ++i) finished.chunks[i] += chunks[i];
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

void Writer(Flow& flow, std::span<OutputStream* const> outputs, Reporter& reporter) {
  for (std::uint64_t next = 0;; ++next) {
    std::vector<std::string> chunks;
    std::size_t stations = 0;
    {
      std::unique_lock<std::mutex> lock(flow.mutex);
      flow.done.wait(lock, [&] {
        return flow.abort || flow.finished.count(next) > 0 ||
               (flow.inputDone && next == flow.submitted);
      });
      if (flow.abort) return;
      const auto found = flow.finished.find(next);
      if (found == flow.finished.end()) return;  // every station is written
      chunks = std::move(found->second.chunks);
      stations = found->second.stations;
      flow.finished.erase(found);
    }
    for (std::size_t i = 0; i < chunks.size() && i < outputs.size(); ++i) {
      if (chunks[i].empty() || outputs[i]->Write(chunks[i])) continue;
      {
        const std::lock_guard<std::mutex> lock(flow.mutex);
        flow.abort = true;
        flow.writeError = outputs[i]->error();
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
    for (std::size_t i = 0; i < stations; ++i) reporter.CountStationDone();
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
         const PipelineSettings& settings, std::size_t limit, bool last) {
  if (!station.years.empty()) {
    station.sequence = stationCount++;
    batch.years += station.years.size();
    batch.stations.push_back(std::move(station));
  }
  if (batch.stations.empty() || (batch.years < settings.batchYears && !last)) return true;
  const bool queued = Submit(flow, std::move(batch), limit);
  batch = Batch{};
  return queued;
}

}  // namespace

PipelineResult RunPipeline(ClimateInput& input, const StationWork& work,
                           std::span<OutputStream* const> outputs, const PipelineSettings& settings,
                           Reporter& reporter) {
  const int threads = std::max(1, settings.threads);
  const std::size_t limit = settings.maxStationsInFlight > 0
                                ? settings.maxStationsInFlight
                                : 4 * static_cast<std::size_t>(threads);
  Flow flow;
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(threads));
  for (int i = 0; i < threads; ++i) workers.emplace_back(Worker, std::ref(flow), std::cref(work));
  std::thread writer(Writer, std::ref(flow), outputs, std::ref(reporter));

  PipelineResult result;
  Batch batch;
  std::uint64_t stationCount = 0;
  Station station;
  std::string stationKey;
  InputRecord record;
  bool reading = true;
  while (reading) {
    const InputEvent event = input.Next(record);
    switch (event.kind) {
      case InputEventKind::Record:
        ++result.recordsRead;
        reporter.CountRecord();
        if (!station.years.empty() && record.stationKey != stationKey) {
          ++result.stations;
          if (!Add(flow, batch, std::move(station), stationCount, settings, limit, false)) reading = false;
          station = Station{};
        }
        if (station.years.empty()) {
          stationKey = record.stationKey;
          station.name = record.stationName;
        }
        station.years.push_back(record.year);
        ++result.yearsSimulated;
        break;
      case InputEventKind::BadRecord:
        ++result.recordsRead;
        ++result.recordsSkipped;
        reporter.CountRecord();
        reporter.Message(event.message);
        if (settings.strict) {
          result.status = PipelineStatus::BadRecord;
          result.exitStatus = 2;
          reading = false;
        }
        break;
      case InputEventKind::End:
        if (!station.years.empty()) ++result.stations;
        Add(flow, batch, std::exchange(station, Station{}), stationCount, settings, limit, true);
        reading = false;
        break;
      case InputEventKind::Fatal:
        result.status = PipelineStatus::InputFailed;
        result.message = event.message;
        result.exitStatus = event.exitStatus;
        reading = false;
        break;
    }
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
  if (result.status == PipelineStatus::Done && !flow.writeError.empty()) {
    result.status = PipelineStatus::OutputFailed;
    result.message = flow.writeError;
    result.exitStatus = 1;
  }
  return result;
}

}  // namespace batch
