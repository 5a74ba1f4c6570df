// The batch pipeline: consecutive records with the same station key are
// grouped into stations (or, on request, every record of a key wherever it
// stands), the stations are worked on by a pool of threads
// (each station is independent of every other), and their output is written
// in input order, so that the output is the same whatever the number of
// threads. At most a bounded number of stations is in flight between the
// reader and the writer; a station is released once its output is written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch/gis_layer.h"
#include "batch/pictures.h"
#include "batch/progress.h"
#include "batch/writers.h"
#include "input/station_year.h"
#include "io/output_file.h"
#include "smr/input.h"
#include "smr/model.h"

namespace batch {

// A station as the input grouped it (its name, years and their facts), with
// its place in the run.
struct Station : smr::input::Station {
  std::uint64_t sequence = 0;  // position among the stations, from 0
  // The file name of the station's picture, given in input order so that
  // colliding names are resolved the same way whatever the threads; empty
  // when no pictures are drawn.
  std::string pictureFile;
};

// What one station, or several consecutive ones, add to each output. Every
// output takes its own field; a field stays empty when its output is not
// asked for.
struct StationOutput {
  std::string years;  // table rows, in the format of their output
  std::string stations;
  std::string calendars;
  std::vector<StationFeature> features;  // for the GIS layers
  std::string reportPages;               // as text
  // Why a station has no report: the run fails there, after the pages of
  // the stations before it.
  std::optional<std::string> reportFailure;
  std::vector<Picture> pictures;
  std::string pageRows;
  std::vector<plots::MapStation> mapStations;  // the page's map: one per station with years

  std::string& Rows(OutputKind kind);
  // Adds the output of the stations that follow; nothing of the report
  // after a failure.
  void Append(StationOutput&& later);
};

// Called on the worker threads: it must not touch shared state.
using StationWork = std::function<StationOutput(const Station&)>;

struct TableOutput {
  OutputKind kind = OutputKind::Stations;
  smr::io::OutputStream* stream = nullptr;
};

// Where each field of StationOutput goes; null (or no table) for an output
// not asked for. The outputs are written in this order: the tables, as
// listed, the layers, then the report, the pictures and the page.
struct PipelineOutputs {
  std::vector<TableOutput> tables;
  std::vector<StationLayer*> layers;  // each takes every station's feature
  smr::io::OutputStream* report = nullptr;
  PictureFolder* pictures = nullptr;  // also names the pictures
  HtmlPage* page = nullptr;
};

struct PipelineSettings {
  // Worker threads, at least 1; when the system allows fewer, the run goes
  // on with as many as it gives and says so once.
  int threads = 1;
  // Batches of consecutive stations (about 256 years each, or one longer
  // station) read but not yet written; 0: two per worker thread.
  std::size_t maxStationsInFlight = 0;
  bool strict = false;  // the first bad record is fatal
  // Consecutive stations are handed to a worker together until they hold
  // this many years, so that short stations do not cost a handoff each.
  std::size_t batchYears = 256;
  // Gather every record of a station key wherever it stands, the stations
  // in the order of their first record, each station's years sorted
  // stably by year. The whole input is held until its end.
  bool groupByStation = false;
  // The WHC every station is simulated with, mm: the plausibility check's.
  float whc = smr::ModelConstants{}.wtc;
  // Refuse a station whose rows give different WHCs, a row without one
  // giving this, as a bad record; none: rows' WHCs are not looked at.
  std::optional<float> stationWhc = std::nullopt;
};

enum class PipelineStatus : std::uint8_t {
  Done,
  BadRecord,       // strict: the first bad record stopped the run
  InputFailed,     // an input could not be opened or read
  BadHeader,       // a CSV header without its required columns
  OutputFailed,    // a write failed
  ReportFailed,    // a station's report could not be printed
  OutOfResources,  // no thread could be started, or memory ran out
};

struct PipelineResult {
  PipelineStatus status = PipelineStatus::Done;
  // What failed: the input's or the output's message, or for ReportFailed
  // the reason the station has no report.
  std::string message;
  std::uint64_t recordsRead = 0;  // good and bad
  std::uint64_t recordsSkipped = 0;
  std::uint64_t stations = 0;
  std::uint64_t yearsSimulated = 0;
  std::size_t peakStationsInFlight = 0;  // in batches, as above
};

// Reads `input` to its end, works on each station and writes its output to
// `outputs` in input order. Bad records are reported through `reporter` as
// they are met, and so are these warnings: a station key that comes back
// after another station (once per key; without groupByStation it then
// counts as another station), and a station's year that is lower than the
// one before it or repeats it (once per station; with groupByStation only
// repeats). Nothing is committed or closed here.
PipelineResult RunPipeline(smr::input::ClimateInput& input, const StationWork& work,
                           const PipelineOutputs& outputs, const PipelineSettings& settings,
                           Reporter& reporter);

}  // namespace batch
