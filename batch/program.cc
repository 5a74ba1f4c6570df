#include "batch/program.h"

#include <sched.h>

#include <memory>
#include <optional>
#include <thread>

#include "batch/input.h"
#include "batch/options.h"
#include "batch/output_file.h"
#include "batch/pictures.h"
#include "batch/pipeline.h"
#include "batch/report.h"
#include "batch/writers.h"
#include "plots/svg_calendar.h"

#ifndef SMR_VERSION
#define SMR_VERSION "unknown"
#endif

namespace batch {

int AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? static_cast<int>(hardware) : 1;
}

int ExitStatusOf(PipelineStatus status) {
  switch (status) {
    case PipelineStatus::Done:
      return 0;
    case PipelineStatus::InputFailed:
    case PipelineStatus::OutputFailed:
    case PipelineStatus::ReportFailed:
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
  if (!parsed.ok) {
    err << "smr-batch: " << parsed.error << "\nTry 'smr-batch --help' for more information.\n";
    return 2;
  }
  const Options& options = parsed.options;
  if (options.help) {
    environment.out << HelpText() << std::flush;
    return 0;
  }
  if (options.version) {
    environment.out << "smr-batch " << SMR_VERSION << "\n" << std::flush;
    return 0;
  }
  std::vector<std::unique_ptr<OutputFile>> files;
  PipelineOutputs outputs;
  for (const OutputRequest& request : options.outputs) {
    files.push_back(std::make_unique<OutputFile>(request.path));
    OutputFile& file = *files.back();
    if (!file.Open() || !file.Write(HeaderLine(request.kind, request.format))) {
      err << "smr-batch: " << file.error() << "\n";
      return 1;
    }
    outputs.tables.push_back({request.kind, &file});
  }
  if (!options.reportPath.empty()) {
    files.push_back(std::make_unique<OutputFile>(options.reportPath));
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
      const RecordFacts& first = station.facts.front();
      facts = plots::StationFacts{first.code, first.latitude, first.longitude};
    }
    const plots::StationFacts* shown = facts ? &*facts : nullptr;
    std::string svg = drawn ? plots::StationSvg(result, shown) : std::string();
    if (page) {
      output.pageRows =
          PageRows(result, station.sequence, svg, page->LinkTo(station.pictureFile), shown);
    }
    if (pictures) output.pictures.push_back({station.pictureFile, std::move(svg)});
    return output;
  };

  PipelineSettings settings;
  settings.threads = options.threads > 0 ? options.threads : AvailableCores();
  settings.strict = options.strict;
  settings.groupByStation = options.groupByStation;
  Reporter reporter(err, environment.errIsTerminal && !options.quiet);
  ClimateInput input(options.inputs, options.inputFormat, OpenInput, options.separator);
  const PipelineResult result = RunPipeline(input, work, outputs, settings, reporter);
  reporter.Stop();

  switch (result.status) {
    case PipelineStatus::Done:
      break;
    case PipelineStatus::BadRecord:
      err << "smr-batch: stopped at the first bad record (--strict); no output written\n";
      return ExitStatusOf(result.status);
    case PipelineStatus::InputFailed:
    case PipelineStatus::BadHeader:
    case PipelineStatus::OutputFailed:
      err << "smr-batch: " << result.message << "\n";
      return ExitStatusOf(result.status);
    case PipelineStatus::ReportFailed:
      err << "smr-batch: cannot print the report: " << result.message << "\n";
      return ExitStatusOf(result.status);
  }
  if (outputs.report != nullptr && options.withExplanations &&
      !outputs.report->Write(ExplanationPages())) {
    err << "smr-batch: " << outputs.report->error() << "\n";
    return 1;
  }
  // Every file is closed before any is renamed, so that a failed close
  // leaves none of them replaced.
  for (const std::unique_ptr<OutputFile>& file : files) {
    if (!file->Finish()) {
      err << "smr-batch: " << file->error() << "\n";
      return 1;
    }
  }
  if (page && !page->Finish(result.stations)) {
    err << "smr-batch: " << page->error() << "\n";
    return 1;
  }
  for (const std::unique_ptr<OutputFile>& file : files) {
    if (!file->Commit()) {
      err << "smr-batch: " << file->error() << "\n";
      return 1;
    }
  }
  if (page && !page->file().Commit()) {
    err << "smr-batch: " << page->error() << "\n";
    return 1;
  }
  if (!options.quiet) {
    err << "smr-batch: " << result.recordsRead << " records read, " << result.stations
        << " stations, " << result.yearsSimulated << " years simulated, " << result.recordsSkipped
        << " records skipped\n";
  }
  return 0;
}

}  // namespace batch
