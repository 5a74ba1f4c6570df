#include "batch/program.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "batch/gis_layer.h"
#include "batch/options.h"
#include "batch/pictures.h"
#include "batch/pipeline.h"
#include "batch/progress.h"
#include "batch/report.h"
#include "batch/writers.h"
#include "cli/failure.h"
#include "input/byte_input.h"
#include "input/csv_input.h"
#include "input/text.h"
#include "io/cpu_count.h"
#include "io/file_identity.h"
#include "io/output_file.h"
#include "io/run_output.h"
#include "plots/station_map.h"
#include "plots/svg_calendar.h"
#include "smr/input.h"
#include "smr/version.h"

namespace batch {

namespace {

std::string_view OptionOf(OutputKind kind) {
  switch (kind) {
    case OutputKind::Years:
      return "--years";
    case OutputKind::Stations:
      return "--stations";
    case OutputKind::Calendars:
      return "--calendars";
  }
  return "--stations";
}

// An output as the identity check names it.
smr::io::NamedFile Output(std::string_view option, const std::string& path) {
  if (path == "-") {
    return {std::string(option) + " - (standard output)", smr::io::IdentityOfStream(STDOUT_FILENO)};
  }
  // A folder too: two outputs cannot be one folder, nor a table the pictures'.
  return {std::string(option) + " " + path, smr::io::IdentityOf(path, true)};
}

// The first output of the command line that is the same file as an input or
// another output; empty when there is none.
std::string SameFileAmong(const Options& options) {
  std::vector<smr::io::NamedFile> inputs;
  for (const std::string& name :
       options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs) {
    if (name == "-") {
      inputs.push_back({"standard input", smr::io::IdentityOfStream(STDIN_FILENO)});
      continue;
    }
    std::optional<smr::io::FileIdentity> identity = smr::io::IdentityOf(name, false);
    if (identity && !identity->name.empty()) identity.reset();  // a missing input
    inputs.push_back({"the input " + name, identity});
  }
  std::vector<smr::io::NamedFile> outputs;
  for (const OutputRequest& request : options.outputs) {
    outputs.push_back(Output(OptionOf(request.kind), request.path));
  }
  if (!options.reportPath.empty()) outputs.push_back(Output("--report", options.reportPath));
  if (!options.htmlPath.empty()) outputs.push_back(Output("--html", options.htmlPath));
  if (!options.plotsFolder.empty()) {
    outputs.push_back(Output("--plots", options.plotsFolder));
  }
  return smr::io::FindSameFile(inputs, outputs);
}

// What was seen of each input before its first record: the first line and
// whether it was read as a CSV header.
struct InputGlimpse {
  std::string firstLine;
  bool csvHeader = false;
};

// The message of a run in which not one record could be used.
std::string NoUsableRecord(const PipelineResult& result, const std::vector<InputGlimpse>& inputs) {
  std::uint64_t headers = 0;
  const InputGlimpse* first = nullptr;
  for (const InputGlimpse& input : inputs) {
    headers += input.csvHeader ? 1 : 0;
    if (first == nullptr && !input.firstLine.empty()) first = &input;
  }
  const std::uint64_t lines = result.recordsRead + headers;
  std::string text = "no usable record in the input (" + std::to_string(lines) +
                     (lines == 1 ? " line" : " lines") + " read; ";
  if (result.recordsRead > 0) {
    text += (result.recordsRead == 1 ? "it is a bad record" : "every record is bad");
    if (first != nullptr)
      text += ", the first line begins " + smr::input::QuotedForMessage(first->firstLine, 40);
  } else if (headers > 0) {
    text += headers == 1 ? "a CSV header without any row" : "CSV headers without any row";
  } else if (first == nullptr) {
    text += "the input is empty";
  } else {
    text += "no record before the end of the input";
  }
  return text + ")";
}

// The outputs of a run, in the order of the command line: the tables (as
// files or GIS layers), the report, the pictures, the page.
// The inputs as looked at before any output is opened, for what their first
// lines say: whether a CSV header names a whc column. An input that cannot be
// read twice (standard input, a pipe) is kept open for the run to read.
struct InputGlance {
  bool whcColumn = false;
  std::vector<std::unique_ptr<smr::input::ByteInput>> kept;  // by input; null: opened again
};

InputGlance GlanceAtInputs(const std::vector<std::string>& names, const Options& options,
                           bool inIsTerminal) {
  InputGlance glance;
  glance.kept.resize(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == "-" && inIsTerminal) continue;  // nothing is typed yet
    std::string error;
    std::unique_ptr<smr::input::ByteInput> bytes = smr::input::OpenInput(names[i], error);
    if (bytes == nullptr) continue;  // the run tells it in its place
    const std::string_view first = bytes->PeekLine();
    const smr::input::InputFormat format = options.inputFormat == smr::input::InputFormat::Auto
                                               ? smr::input::DetectFormat(first)
                                               : options.inputFormat;
    if (format == smr::input::InputFormat::Csv &&
        smr::input::HeaderNamesColumn(first, options.separator, "whc")) {
      glance.whcColumn = true;
    }
    // Standard input shares its offset with the reading: it is read once.
    if (names[i] == "-" || !bytes->NeverWaits()) glance.kept[i] = std::move(bytes);
  }
  return glance;
}

struct Outputs {
  // The tables and the layer have a whc column: a sweep, or inputs that
  // give each station's WHC.
  bool withWhc = false;
  std::vector<std::unique_ptr<smr::io::OutputFile>> files;  // the tables', then the report's
  std::vector<std::unique_ptr<StationLayer>> layers;
  std::unique_ptr<PictureFolder> pictures;
  std::unique_ptr<HtmlPage> page;
  PipelineOutputs pipeline;

  // Every output, in the order they are finished and committed.
  std::vector<smr::io::RunOutput*> All() const {
    std::vector<smr::io::RunOutput*> all;
    for (const auto& file : files) all.push_back(file.get());
    if (page) all.push_back(page.get());
    for (const auto& layer : layers) all.push_back(layer.get());
    if (pictures) all.push_back(pictures.get());
    return all;
  }
};

// Opens every output; a table file gets its header at once.
std::optional<cli::Failure> OpenOutputs(const Options& options, Outputs& outputs) {
  // With --strict nothing reaches a stream before the input is read without
  // error, whatever the threads.
  const auto opened = [&options](smr::io::RunOutput& output) -> std::optional<cli::Failure> {
    if (options.strict) output.HoldUntilCommit();
    if (output.Open()) return std::nullopt;
    return cli::Failure::File(output.error());
  };
  for (const OutputRequest& request : options.outputs) {
    // The station table as features, one per station.
    if (request.layer) {
      std::string error;
      std::unique_ptr<StationLayer> layer = LoadStationLayer(request.path, *request.layer, error);
      if (layer == nullptr) return cli::Failure::File(error);
      layer->SetWhcColumn(outputs.withWhc);
      if (auto failure = opened(*layer)) return failure;
      outputs.pipeline.layers.push_back(layer.get());
      outputs.layers.push_back(std::move(layer));
      continue;
    }
    outputs.files.push_back(std::make_unique<smr::io::OutputFile>(request.path));
    smr::io::OutputFile& file = *outputs.files.back();
    if (options.strict) file.HoldUntilCommit();
    if (!file.Open() || !file.Write(HeaderLine(request.kind, request.format, outputs.withWhc))) {
      return cli::Failure::File(file.error());
    }
    outputs.pipeline.tables.push_back({request.kind, &file});
  }
  if (!options.reportPath.empty()) {
    outputs.files.push_back(std::make_unique<smr::io::OutputFile>(options.reportPath));
    if (auto failure = opened(*outputs.files.back())) return failure;
    outputs.pipeline.report = outputs.files.back().get();
  }
  if (!options.plotsFolder.empty()) {
    outputs.pictures = std::make_unique<PictureFolder>(options.plotsFolder);
    // No picture may replace an input or another output in its folder.
    std::vector<std::string> others = options.inputs;
    for (const OutputRequest& request : options.outputs) others.push_back(request.path);
    for (const std::string* path : {&options.reportPath, &options.htmlPath}) {
      if (!path->empty()) others.push_back(*path);
    }
    outputs.pictures->KeepClearOf(std::move(others));
    if (auto failure = opened(*outputs.pictures)) return failure;
    outputs.pipeline.pictures = outputs.pictures.get();
  }
  if (!options.htmlPath.empty()) {
    outputs.page = std::make_unique<HtmlPage>(options.htmlPath, outputs.pictures.get(),
                                              options.constants, outputs.withWhc);
    if (auto failure = opened(*outputs.page)) return failure;
    outputs.pipeline.page = outputs.page.get();
  }
  return std::nullopt;
}

// What the workers do with one station: every output's share of it.
StationWork MakeWork(const Options& options, const Outputs& outputs, const StationModel& model) {
  const ReportSettings report{options.date, options.constants.fc, options.constants.fcd,
                              options.withCalendars};
  return [&options, &outputs, &model, report](const Station& station) {
    StationOutput output;
    // A sweep: the station's rows for each WHC in turn, in every table.
    for (const float whc : options.whcSweep) {
      smr::ModelConstants swept = options.constants;
      swept.wtc = whc;
      const smr::StationResult result = model(station.years, swept);
      for (const OutputRequest& request : options.outputs) {
        if (request.layer) continue;
        AppendStationRows(request.kind, request.format, station.name, station.facts, result,
                          output.Rows(request.kind), whc);
      }
      if (!outputs.layers.empty()) {
        output.features.push_back(StationFeatureOf(station.name, station.facts, result, whc));
      }
    }
    if (!options.whcSweep.empty()) return output;
    // The station's own WHC where its rows give one (they agree: the reader
    // refuses a station whose rows do not).
    smr::ModelConstants constants = options.constants;
    if (!station.facts.empty() && station.facts.front().whc) {
      constants.wtc = *station.facts.front().whc;
    }
    const std::optional<float> whcColumn =
        outputs.withWhc ? std::optional<float>(constants.wtc) : std::nullopt;
    const smr::StationResult result = model(station.years, constants);
    for (const OutputRequest& request : options.outputs) {
      if (request.layer) continue;
      AppendStationRows(request.kind, request.format, station.name, station.facts, result,
                        output.Rows(request.kind), whcColumn);
    }
    // Every layer takes the same typed rows.
    if (!outputs.layers.empty()) {
      output.features.push_back(StationFeatureOf(station.name, station.facts, result, whcColumn));
    }
    std::string reason;
    if (outputs.pipeline.report != nullptr &&
        !AppendStationReport(result, station.facts, report, output.reportPages, reason)) {
      output.reportPages.clear();
      output.reportFailure = std::move(reason);
    }
    const PictureFolder* pictures = outputs.pictures.get();
    const HtmlPage* page = outputs.page.get();
    const bool drawn =
        pictures != nullptr || (page != nullptr && station.sequence < kEmbeddedPictures);
    std::optional<plots::StationFacts> facts;
    if (!station.facts.empty()) {
      const smr::input::RecordFacts& first = station.facts.front();
      facts = plots::StationFacts{first.code, first.latitude, first.longitude, station.name};
    }
    const plots::StationFacts* shown = facts ? &*facts : nullptr;
    std::string svg = drawn ? plots::StationSvg(result, shown, constants.fcd) : std::string();
    if (page != nullptr) {
      output.pageRows = PageRows(result, station.sequence, svg, page->LinkTo(station.pictureFile),
                                 shown, whcColumn);
      if (auto mapped = plots::MapStationOf(result, station.sequence + 1, shown))
        output.mapStations.push_back(std::move(*mapped));
    }
    if (pictures != nullptr) output.pictures.push_back({station.pictureFile, std::move(svg)});
    return output;
  };
}

// The outputs written directly that already received bytes, which no
// failure can take back: "standard output, y.csv"; empty when none.
std::string Delivered(const std::vector<smr::io::RunOutput*>& outputs) {
  std::string names;
  for (const smr::io::RunOutput* output : outputs) {
    if (output->bytesDelivered() == 0) continue;
    if (!names.empty()) names += ", ";
    names += output->path() == "-" ? "standard output" : output->path();
  }
  return names;
}

// The address space a run of `workers` workers takes besides what is mapped
// before it starts: every thread's stack and malloc arena (the workers, the
// input's parse-ahead helpers, the writer and the reader), the blocks read
// ahead and the batches in flight, with room to spare.
std::uint64_t RunAddressSpace(int workers) {
  if (workers <= 1) return 0;
  const auto count = static_cast<std::uint64_t>(workers);
  const std::uint64_t threads =
      count + static_cast<std::uint64_t>(smr::input::ClimateInput::ParseHelpers(workers)) + 2;
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  return threads * smr::io::ThreadAddressSpace() + count * 4 * kMiB + 16 * kMiB;
}

}  // namespace

int DefaultWorkers(int cores) {
  if (cores <= 3) return std::max(cores, 1);
  // The input's parse helpers take a core each, and from 8 cores on the
  // reader and the writer one more between them: measured, a worker that
  // has to share its core slows the whole run (15 cores: 10 workers 2.33 s,
  // 15 workers 2.89 s on 10,000,000 station-years).
  const int spare = cores >= 8 ? 1 : 0;
  int workers = cores;
  while (workers > 1 && workers + smr::input::ClimateInput::ParseHelpers(workers) + spare > cores) {
    --workers;
  }
  return workers;
}

namespace {

// The workers DefaultWorkers gives, fewer when a limit on the address space
// (ulimit -v) leaves no room for their threads, which is said once.
int DefaultThreads(std::ostream& err) {
  const int cores = DefaultWorkers(smr::io::AvailableCores());
  const std::optional<std::uint64_t> left = smr::io::AddressSpaceLeft();
  if (!left) return cores;
  const int fit = smr::io::WorkersWithin(cores, *left, RunAddressSpace);
  if (fit < cores) {
    err << "smr-batch: warning: the address space limit (ulimit -v) leaves room for " << fit
        << " of " << cores << (cores == 1 ? " thread" : " threads")
        << "; going on with those (--threads sets the count)\n";
  }
  return fit;
}

// What a run out of memory had come to, for its message: the records that
// --group-by station held and the memory in use at most; fewer threads.
std::string HowFarMemoryReached(const PipelineResult& result, const PipelineSettings& settings) {
  std::string text;
  if (settings.groupByStation) {
    rusage usage{};
    const long peakKib = ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
    text += ", with " + Counted(result.recordsRead, "record", "records") +
            " held for --group-by station (" + std::to_string(peakKib / 1024) +
            " MiB in use at most; it holds the whole input until its end, 350 to 600 bytes a "
            "record)";
  }
  if (settings.threads > 1) {
    text += "; fewer threads need less (--threads N, " + std::to_string(settings.threads) + " now)";
  }
  return text;
}

}  // namespace

std::optional<cli::Failure> FailureOf(const PipelineResult& result, std::string_view delivered) {
  switch (result.status) {
    case PipelineStatus::Done:
      return std::nullopt;
    case PipelineStatus::BadRecord:
      return cli::Failure::RefusedInput(
          delivered.empty()
              ? std::string("stopped at the first bad record (--strict); no output written")
              : std::string("stopped at the first bad record (--strict); no file was replaced, "
                            "but output already went to ")
                    .append(delivered));
    case PipelineStatus::BadHeader:
      return cli::Failure::RefusedInput(result.message);
    case PipelineStatus::InputFailed:
    case PipelineStatus::OutputFailed:
      return cli::Failure::File(result.message);
    case PipelineStatus::ReportFailed:
      return cli::Failure::File(std::string("cannot print the report: ").append(result.message));
    case PipelineStatus::OutOfResources:
      return cli::Failure::Resources(result.message);
  }
  return cli::Failure::File(result.message);
}

int RunBatchProgram(const std::vector<std::string>& arguments,
                    const BatchEnvironment& environment) {
  std::ostream& err = environment.err;
  const auto fail = [&](const cli::Failure& failure) {
    return cli::Fail(err, "smr-batch", failure);
  };
  const ParsedOptions parsed = ParseOptions(arguments);
  if (!parsed.ok) return cli::UsageError(err, "smr-batch", parsed.error);
  const Options& options = parsed.options;
  if (options.help) {
    environment.out << HelpText() << std::flush;
    return 0;
  }
  if (options.version) {
    environment.out << "smr-batch " << smr::kVersion << "\n" << std::flush;
    return 0;
  }
  for (const OutputRequest& request : options.outputs) {
    if (request.layer && !GisLayersBuilt()) {
      return cli::UsageError(err, "smr-batch",
                             std::string(OptionOf(request.kind))
                                 .append(" ")
                                 .append(request.path)
                                 .append(": this smr-batch is built without GIS support "
                                         "(GeoPackage and GeoJSON need GDAL)"));
    }
  }
  // Nothing is opened before every output is known to be a file of its own.
  if (const std::string same = SameFileAmong(options); !same.empty()) {
    return fail(cli::Failure::Usage(same));
  }
  const std::vector<std::string> inputNames =
      options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs;
  InputGlance glance = GlanceAtInputs(inputNames, options, environment.inIsTerminal);
  if (glance.whcColumn && !options.whcSweep.empty()) {
    err << "smr-batch: warning: the inputs' whc column is not used: --whc-sweep gives every "
           "station each WHC\n";
  }
  Outputs outputs;
  outputs.withWhc = glance.whcColumn || !options.whcSweep.empty();
  if (auto failure = OpenOutputs(options, outputs)) return fail(*failure);
  const StationWork work = MakeWork(options, outputs, environment.model);

  PipelineSettings settings;
  settings.threads = options.threads > 0 ? options.threads : DefaultThreads(err);
  settings.strict = options.strict;
  settings.groupByStation = options.groupByStation;
  settings.whc = options.constants.wtc;
  // A sweep gives every station each WHC: the rows' own are not used.
  if (options.whcSweep.empty()) settings.stationWhc = options.constants.wtc;
  // A progress line would be drawn over the records being typed.
  const bool typed = environment.inIsTerminal &&
                     std::find(inputNames.begin(), inputNames.end(), "-") != inputNames.end();
  InputPosition position(inputNames);
  Reporter reporter(err, environment.errIsTerminal && !options.quiet && !typed,
                    [&position] { return position.Now(); });
  std::vector<InputGlimpse> glimpses;
  const smr::input::InputFormat inputFormat = options.inputFormat;
  bool toldTerminal = false;
  std::size_t opened = 0;
  const smr::input::InputOpener opener = [&](const std::string& name, std::string& error) {
    if (name == "-" && environment.inIsTerminal && !toldTerminal) {
      toldTerminal = true;  // before the first line is waited for
      reporter.Message("smr-batch: reading climate records from the terminal; end with Ctrl-D");
    }
    // The inputs are opened in their order, each once.
    std::unique_ptr<smr::input::ByteInput> bytes =
        opened < glance.kept.size() && glance.kept[opened] != nullptr
            ? std::move(glance.kept[opened])
            : smr::input::OpenInput(name, error);
    ++opened;
    position.Opened(bytes != nullptr ? bytes->fd() : -1);
    if (bytes != nullptr) {
      const std::string_view first = bytes->PeekLine();  // not consumed
      const smr::input::InputFormat format = inputFormat == smr::input::InputFormat::Auto
                                                 ? smr::input::DetectFormat(first)
                                                 : inputFormat;
      glimpses.push_back(
          {std::string(first), format == smr::input::InputFormat::Csv && !first.empty()});
    }
    return bytes;
  };
  smr::input::ClimateInput input(options.inputs, options.inputFormat, opener, options.separator);
  PipelineResult result = RunPipeline(input, work, outputs.pipeline, settings, reporter);
  reporter.Stop();
  if (result.status == PipelineStatus::OutOfResources &&
      result.message.starts_with("out of memory")) {
    result.message += HowFarMemoryReached(result, settings);
  }

  const std::vector<smr::io::RunOutput*> all = outputs.All();
  if (auto failure = FailureOf(result, Delivered(all))) return fail(*failure);
  // A run that could use no record fails as a whole (whatever each file
  // held), so that a forgotten argument cannot replace a file with nothing.
  if (result.yearsSimulated == 0) {
    return fail(cli::Failure::NothingUsable(NoUsableRecord(result, glimpses)));
  }
  if (outputs.pipeline.report != nullptr && options.withExplanations &&
      !outputs.pipeline.report->Write(ExplanationPages())) {
    return fail(cli::Failure::File(outputs.pipeline.report->error()));
  }
  if (outputs.page) outputs.page->SetStations(result.stations);
  // Every output is complete, and every target known to take it, before the
  // first is replaced: a failed run leaves all the older ones as they were.
  if (const smr::io::RunOutput* failed = smr::io::FinishAll(all)) {
    return fail(cli::Failure::File(failed->error()));
  }
  if (const smr::io::RunOutput* failed = smr::io::CommitAll(all)) {
    return fail(cli::Failure::File(failed->error()));
  }
  for (const std::unique_ptr<StationLayer>& layer : outputs.layers) {
    if (const std::string warning = layer->OmissionWarning(); !warning.empty()) {
      err << "smr-batch: warning: " << warning << "\n";
    }
  }
  if (!options.quiet) {
    err << "smr-batch: " << Counted(result.recordsRead, "record", "records") << " read, "
        << Counted(result.stations, "station", "stations") << ", "
        << Counted(result.yearsSimulated, "year", "years") << " simulated, "
        << Counted(result.recordsSkipped, "record", "records") << " skipped\n";
  }
  return 0;
}

}  // namespace batch
