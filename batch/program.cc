#include "batch/program.h"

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
#include "io/cpu_count.h"
#include "io/file_identity.h"
#include "io/output_file.h"
#include "plots/svg_calendar.h"
#include "smr/input.h"

#ifndef SMR_VERSION
#define SMR_VERSION "unknown"
#endif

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

std::string Shown(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown;
  for (const char c : text.substr(0, kShown)) {
    shown += c >= ' ' && c <= '~' ? c : '?';
  }
  return "'" + shown + (text.size() > kShown ? "...'" : "'");
}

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
    if (first != nullptr) text += ", the first line begins " + Shown(first->firstLine);
  } else if (headers > 0) {
    text += headers == 1 ? "a CSV header without any row" : "CSV headers without any row";
  } else if (first == nullptr) {
    text += "the input is empty";
  } else {
    text += "no record before the end of the input";
  }
  return text + ")";
}

// Adds to `names` the outputs written directly that already received bytes,
// which no failure can take back.
template <typename Files>
void AddDelivered(const Files& files, std::string& names) {
  for (const auto& file : files) {
    if (file->bytesDelivered() == 0) continue;
    if (!names.empty()) names += ", ";
    names += file->path() == "-" ? "standard output" : file->path();
  }
}

}  // namespace

int ExitStatusOf(PipelineStatus status) {
  switch (status) {
    case PipelineStatus::Done:
      return 0;
    case PipelineStatus::InputFailed:
    case PipelineStatus::OutputFailed:
    case PipelineStatus::ReportFailed:
    case PipelineStatus::OutOfResources:
      return 1;
    case PipelineStatus::BadRecord:
    case PipelineStatus::BadHeader:
      return 2;
  }
  return 1;
}

int RunBatchProgram(const std::vector<std::string>& arguments,
                    const BatchEnvironment& environment) {
  std::ostream& err = environment.err;
  const ParsedOptions parsed = ParseOptions(arguments);
  if (!parsed.ok) return cli::UsageError(err, "smr-batch", parsed.error);
  const Options& options = parsed.options;
  if (options.help) {
    environment.out << HelpText() << std::flush;
    return 0;
  }
  if (options.version) {
    environment.out << "smr-batch " << SMR_VERSION << "\n" << std::flush;
    return 0;
  }
  for (const OutputRequest& request : options.outputs) {
    if (request.layer && !GisLayersBuilt()) {
      err << "smr-batch: " << OptionOf(request.kind) << " " << request.path
          << ": this smr-batch is built without GIS support (GeoPackage and GeoJSON need GDAL)\n"
             "Try 'smr-batch --help' for more information.\n";
      return 2;
    }
  }
  // Nothing is opened before every output is known to be a file of its own.
  if (const std::string same = SameFileAmong(options); !same.empty()) {
    err << "smr-batch: " << same << "\n";
    return 2;
  }
  std::vector<std::unique_ptr<smr::io::OutputFile>> files;
  std::vector<std::unique_ptr<StationLayer>> layers;
  PipelineOutputs outputs;
  for (const OutputRequest& request : options.outputs) {
    // The station table as features, one line per station and no header.
    if (request.layer) {
      std::string error;
      std::unique_ptr<StationLayer> layer = LoadStationLayer(request.path, *request.layer, error);
      if (layer == nullptr || !layer->Open()) {
        err << "smr-batch: " << (layer == nullptr ? error : layer->error()) << "\n";
        return 1;
      }
      outputs.tables.push_back({request.kind, layer.get()});
      layers.push_back(std::move(layer));
      continue;
    }
    files.push_back(std::make_unique<smr::io::OutputFile>(request.path));
    smr::io::OutputFile& file = *files.back();
    if (!file.Open() || !file.Write(HeaderLine(request.kind, request.format))) {
      err << "smr-batch: " << file.error() << "\n";
      return 1;
    }
    outputs.tables.push_back({request.kind, &file});
  }
  if (!options.reportPath.empty()) {
    files.push_back(std::make_unique<smr::io::OutputFile>(options.reportPath));
    if (!files.back()->Open()) {
      err << "smr-batch: " << files.back()->error() << "\n";
      return 1;
    }
    outputs.report = files.back().get();
  }
  std::unique_ptr<PictureFolder> pictures;
  if (!options.plotsFolder.empty()) {
    pictures = std::make_unique<PictureFolder>(options.plotsFolder);
    if (!pictures->Open()) {
      err << "smr-batch: " << pictures->error() << "\n";
      return 1;
    }
    outputs.pictures = pictures.get();
  }
  std::unique_ptr<HtmlPage> page;
  if (!options.htmlPath.empty()) {
    page = std::make_unique<HtmlPage>(options.htmlPath, pictures.get());
    if (!page->Open(options.constants)) {
      err << "smr-batch: " << page->error() << "\n";
      return 1;
    }
    outputs.page = page.get();
  }
  const ReportSettings report{options.date, options.constants.fc, options.constants.fcd,
                              options.withCalendars};

  const smr::ModelConstants constants = options.constants;
  const std::vector<OutputRequest>& requests = options.outputs;
  const StationModel& model = environment.model;
  const StationWork work = [&](const Station& station) {
    const smr::StationResult result = model(station.years, constants);
    StationOutput output;
    for (const OutputRequest& request : requests) {
      if (request.layer) {
        AppendStationFeature(station.name, station.facts, result, output.Rows(request.kind));
        continue;
      }
      AppendStationRows(request.kind, request.format, station.name, station.facts, result,
                        output.Rows(request.kind));
    }
    std::string reason;
    if (outputs.report != nullptr &&
        !AppendStationReport(result, report, output.reportPages, reason)) {
      output.reportPages.clear();
      output.reportFailure = std::move(reason);
    }
    const bool drawn = pictures || (page && station.sequence < kEmbeddedPictures);
    std::optional<plots::StationFacts> facts;
    if (!station.facts.empty()) {
      const smr::input::RecordFacts& first = station.facts.front();
      facts = plots::StationFacts{first.code, first.latitude, first.longitude, station.name};
    }
    const plots::StationFacts* shown = facts ? &*facts : nullptr;
    std::string svg = drawn ? plots::StationSvg(result, shown, constants.fcd) : std::string();
    if (page) {
      output.pageRows =
          PageRows(result, station.sequence, svg, page->LinkTo(station.pictureFile), shown);
    }
    if (pictures) output.pictures.push_back({station.pictureFile, std::move(svg)});
    return output;
  };

  PipelineSettings settings;
  settings.threads = options.threads > 0 ? options.threads : smr::io::AvailableCores();
  settings.strict = options.strict;
  settings.groupByStation = options.groupByStation;
  const std::vector<std::string> inputNames =
      options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs;
  // A progress line would be drawn over the records being typed.
  const bool typed = environment.inIsTerminal &&
                     std::find(inputNames.begin(), inputNames.end(), "-") != inputNames.end();
  InputPosition position(inputNames);
  Reporter reporter(err, environment.errIsTerminal && !options.quiet && !typed,
                    [&position] { return position.Now(); });
  std::vector<InputGlimpse> glimpses;
  const smr::input::InputFormat inputFormat = options.inputFormat;
  bool toldTerminal = false;
  const smr::input::InputOpener opener = [&](const std::string& name, std::string& error) {
    if (name == "-" && environment.inIsTerminal && !toldTerminal) {
      toldTerminal = true;  // before the first line is waited for
      reporter.Message("smr-batch: reading climate records from the terminal; end with Ctrl-D");
    }
    std::unique_ptr<smr::input::ByteInput> bytes = smr::input::OpenInput(name, error);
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
  const PipelineResult result = RunPipeline(input, work, outputs, settings, reporter);
  reporter.Stop();

  std::vector<const smr::io::OutputFile*> direct;
  direct.reserve(files.size() + 1);
  for (const std::unique_ptr<smr::io::OutputFile>& file : files) direct.push_back(file.get());
  if (page) direct.push_back(&page->file());
  std::string delivered;
  AddDelivered(direct, delivered);
  AddDelivered(layers, delivered);
  switch (result.status) {
    case PipelineStatus::Done:
      break;
    case PipelineStatus::BadRecord: {
      err << "smr-batch: stopped at the first bad record (--strict); "
          << (delivered.empty()
                  ? "no output written\n"
                  : "no file was replaced, but output already went to " + delivered + "\n");
      return ExitStatusOf(result.status);
    }
    case PipelineStatus::InputFailed:
    case PipelineStatus::BadHeader:
    case PipelineStatus::OutputFailed:
    case PipelineStatus::OutOfResources:
      err << "smr-batch: " << result.message << "\n";
      return ExitStatusOf(result.status);
    case PipelineStatus::ReportFailed:
      err << "smr-batch: cannot print the report: " << result.message << "\n";
      return ExitStatusOf(result.status);
  }
  // A run that could use no record fails as a whole (whatever each file
  // held), so that a forgotten argument cannot replace a file with nothing.
  if (result.yearsSimulated == 0) {
    err << "smr-batch: " << NoUsableRecord(result, glimpses) << "\n";
    return 1;
  }
  if (outputs.report != nullptr && options.withExplanations &&
      !outputs.report->Write(ExplanationPages())) {
    err << "smr-batch: " << outputs.report->error() << "\n";
    return 1;
  }
  // Every output is complete, and every target known to take it, before the
  // first is replaced: a failed run leaves all the older ones as they were.
  for (const std::unique_ptr<smr::io::OutputFile>& file : files) {
    if (!file->Finish()) {
      err << "smr-batch: " << file->error() << "\n";
      return 1;
    }
  }
  for (const std::unique_ptr<StationLayer>& layer : layers) {
    if (!layer->Finish()) {
      err << "smr-batch: " << layer->error() << "\n";
      return 1;
    }
  }
  if (page && !page->Finish(result.stations)) {
    err << "smr-batch: " << page->error() << "\n";
    return 1;
  }
  std::vector<smr::io::OutputFile*> committed;
  committed.reserve(files.size() + 1);
  for (const std::unique_ptr<smr::io::OutputFile>& file : files) committed.push_back(file.get());
  if (page) committed.push_back(&page->file());
  for (smr::io::OutputFile* file : committed) {
    if (!file->CheckCommittable()) {
      err << "smr-batch: " << file->error() << "\n";
      return 1;
    }
  }
  for (const std::unique_ptr<StationLayer>& layer : layers) {
    if (!layer->CheckCommittable()) {
      err << "smr-batch: " << layer->error() << "\n";
      return 1;
    }
  }
  if (pictures && !pictures->CheckCommittable()) {
    err << "smr-batch: " << pictures->error() << "\n";
    return 1;
  }
  // Files with several links first: a full disk shows while copying them in
  // place, before anything is renamed.
  for (const bool inPlace : {true, false}) {
    for (smr::io::OutputFile* file : committed) {
      if (file->writesInPlace() == inPlace && !file->Commit()) {
        err << "smr-batch: " << file->error() << "\n";
        return 1;
      }
    }
    for (const std::unique_ptr<StationLayer>& layer : layers) {
      if (layer->writesInPlace() == inPlace && !layer->Commit()) {
        err << "smr-batch: " << layer->error() << "\n";
        return 1;
      }
    }
  }
  if (pictures && !pictures->Commit()) {
    err << "smr-batch: " << pictures->error() << "\n";
    return 1;
  }
  for (const std::unique_ptr<StationLayer>& layer : layers) {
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
