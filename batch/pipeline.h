// The batch pipeline: consecutive records with the same station key are
// grouped into stations, the stations are worked on by a pool of threads
// (each station is independent of every other), and their output is written
// in input order, so that the output is the same whatever the number of
// threads. At most a bounded number of stations is in flight between the
// reader and the writer; a station is released once its output is written.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "batch/input.h"
#include "batch/output_file.h"
#include "batch/progress.h"
#include "run/station_year.h"

namespace batch {

struct Station {
  std::uint64_t sequence = 0;           // position among the stations, from 0
  std::string name;                     // as the outputs show it
  std::vector<run::StationYear> years;  // normalised, in input order
};

// The bytes that one station adds to each output stream, in the order of
// the streams given to RunPipeline. Called on the worker threads: it must
// not touch shared state.
using StationWork = std::function<std::vector<std::string>(const Station&)>;

struct PipelineSettings {
  int threads = 1;  // worker threads, at least 1
  // Batches of consecutive stations (about 256 years each, or one longer
  // station) read but not yet written; 0: four per thread.
  std::size_t maxStationsInFlight = 0;
  bool strict = false;  // the first bad record is fatal
  // Consecutive stations are handed to a worker together until they hold
  // this many years, so that short stations do not cost a handoff each.
  std::size_t batchYears = 256;
};

enum class PipelineStatus : std::uint8_t {
  Done,
  BadRecord,     // strict: the first bad record stopped the run
  InputFailed,   // a fatal input error
  OutputFailed,  // a write failed
};

struct PipelineResult {
  PipelineStatus status = PipelineStatus::Done;
  std::string message;            // the fatal error, when there is one
  int exitStatus = 0;             // 0, 1 or 2
  std::uint64_t recordsRead = 0;  // good and bad
  std::uint64_t recordsSkipped = 0;
  std::uint64_t stations = 0;
  std::uint64_t yearsSimulated = 0;
  std::size_t peakStationsInFlight = 0;  // in batches, as above
};

// Reads `input` to its end, works on each station and writes its chunks to
// `outputs` in input order. Bad records are reported through `reporter` as
// they are met. Nothing is committed or closed here.
PipelineResult RunPipeline(ClimateInput& input, const StationWork& work,
                           std::span<OutputStream* const> outputs, const PipelineSettings& settings,
                           Reporter& reporter);

}  // namespace batch
