// The command line of smr-batch: smr-batch [OPTIONS] [FILE...].
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/gis_layer.h"
#include "batch/writers.h"
#include "cli/option_table.h"
#include "smr/input.h"
#include "smr/model.h"

namespace batch {

struct OutputRequest {
  OutputKind kind = OutputKind::Stations;
  std::string path;  // "-" for standard output
  OutputFormat format = OutputFormat::Csv;
  // The station table as a GIS layer instead of rows (never a GeoPackage
  // on standard output); `format` then means nothing.
  std::optional<GisFormat> layer;
};

struct Options {
  std::vector<std::string> inputs;  // empty: standard input
  smr::input::InputFormat inputFormat = smr::input::InputFormat::Auto;
  std::optional<char> separator;  // --delimiter: the CSV separator of every file
  bool groupByStation = false;    // --group-by station
  smr::ModelConstants constants;
  // --whc-sweep: every station is simulated once for each, in this order;
  // empty: once, with constants.wtc.
  std::vector<float> whcSweep;
  std::vector<OutputRequest> outputs;  // empty only when just --report is asked for
  std::string plotsFolder;             // empty: no pictures
  std::string htmlPath;                // empty: no HTML page
  std::string reportPath;              // empty: no printed report
  bool withCalendars = false;          // calendars in the printed report
  bool withExplanations = false;       // the condition explanations after the report
  std::string date;                    // report date; today as MM/DD/YY by default
  int threads = 0;                     // 0: one per available core
  bool quiet = false;
  bool strict = false;
  bool help = false;
  bool version = false;
};

using ParsedOptions = cli::Parsed<Options>;

// Parses the arguments after the program name. Options take their value as
// the next argument or after "=" ("--whc 150", "--whc=150"); "--" ends the
// options and "-" names standard input.
ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

// Today's date as MM/DD/YY, the report date when --date is not given.
std::string TodayAsReportDate();

// The --help text.
std::string HelpText();

}  // namespace batch
