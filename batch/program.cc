#include "batch/program.h"

#include <sched.h>

#include <memory>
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
  std::vector<OutputStream*> streams;
  for (const OutputRequest& request : options.outputs) {
    files.push_back(std::make_unique<OutputFile>(request.path));
    OutputFile& file = *files.back();
    if (!file.Open() || !file.Write(HeaderLine(request.kind, request.format))) {
      err << "smr-batch: " << file.error() << "\n";
      return 1;
    }
    streams.push_back(&file);
  }
  const bool withReport = !options.reportPath.empty();
  std::unique_ptr<ReportStream> reportStream;
  if (withReport) {
    files.push_back(std::make_unique<OutputFile>(options.reportPath));
    if (!files.back()->Open()) {
      err << "smr-batch: " << files.back()->error() << "\n";
      return 1;
    }
    reportStream = std::make_unique<ReportStream>(*files.back());
    streams.push_back(reportStream.get());
  }
  std::unique_ptr<PictureFolder> pictures;
  if (!options.plotsFolder.empty()) {
    pictures = std::make_unique<PictureFolder>(options.plotsFolder);
    if (!pictures->Open()) {
      err << "smr-batch: " << pictures->error() << "\n";
      return 1;
    }
    streams.push_back(pictures.get());
  }
  std::unique_ptr<HtmlPage> page;
  if (!options.htmlPath.empty()) {
    page = std::make_unique<HtmlPage>(options.htmlPath, pictures.get());
    if (!page->Open(options.constants)) {
      err << "smr-batch: " << page->error() << "\n";
      return 1;
    }
    streams.push_back(page.get());
  }
  const ReportSettings report{options.date, options.constants.fc, options.constants.fcd,
                              options.withCalendars};

  const smr::ModelConstants constants = options.constants;
  const std::vector<OutputRequest>& requests = options.outputs;
  const StationModel& model = environment.model;
  const StationWork work = [&](const Station& station) {
    const smr::StationResult result = model(station.years, constants);
    std::vector<std::string> chunks(requests.size() + (withReport ? 1 : 0) + (pictures ? 1 : 0) +
                                    (page ? 1 : 0));
    for (std::size_t i = 0; i < requests.size(); ++i) {
      AppendStationRows(requests[i].kind, requests[i].format, station.name, result, chunks[i]);
    }
    std::size_t next = requests.size();
    if (withReport) {
      std::string pages, error;
      if (AppendStationReport(result, report, pages, error)) {
        ReportStream::AppendPages(chunks[next], pages);
      } else {
        ReportStream::AppendFailure(chunks[next], "cannot print the report: " + error);
      }
      ++next;
    }
    const bool drawn = pictures || (page && station.sequence < kEmbeddedPictures);
    const std::string svg = drawn ? plots::StationSvg(result) : std::string();
    if (pictures) AppendPictureFrame(result, svg, chunks[next++]);
    if (page) AppendPageFrame(result, station.sequence, pictures != nullptr, svg, chunks[next++]);
    return chunks;
  };

  PipelineSettings settings;
  settings.threads = options.threads > 0 ? options.threads : AvailableCores();
  settings.strict = options.strict;
  Reporter reporter(err, environment.errIsTerminal && !options.quiet);
  ClimateInput input(options.inputs, options.inputFormat);
  const PipelineResult result = RunPipeline(input, work, streams, settings, reporter);
  reporter.Stop();

  switch (result.status) {
    case PipelineStatus::Done:
      break;
    case PipelineStatus::BadRecord:
      err << "smr-batch: stopped at the first bad record (--strict); no output written\n";
      return result.exitStatus;
    case PipelineStatus::InputFailed:
    case PipelineStatus::OutputFailed:
      err << "smr-batch: " << result.message << "\n";
      return result.exitStatus;
  }
  // Every file is closed before any is renamed, so that a failed close
  // leaves none of them replaced.
  for (const std::unique_ptr<OutputFile>& file : files) {
    if (!file->Finish()) {
      err << "smr-batch: " << file->error() << "\n";
      return 1;
    }
  }
  if (page && !page->Finish()) {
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
