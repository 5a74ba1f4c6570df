#include "batch/options.h"

#include <cstdint>
#include <ctime>

#include "batch/text.h"

namespace batch {
namespace {

constexpr int kMaxThreads = 1024;

ParsedOptions Failure(std::string error) {
  ParsedOptions parsed;
  parsed.error = std::move(error);
  return parsed;
}

bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         ToLowerAscii(std::string_view(text).substr(text.size() - suffix.size())) == suffix;
}

std::optional<OutputFormat> FormatByExtension(const std::string& path) {
  if (EndsWith(path, ".csv")) return OutputFormat::Csv;
  if (EndsWith(path, ".jsonl") || EndsWith(path, ".ndjson")) return OutputFormat::JsonLines;
  return std::nullopt;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
  Options o;
  std::optional<OutputFormat> format;
  struct Named {
    OutputKind kind;
    std::string path;
  };
  std::vector<Named> named;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      o.inputs.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = argument;
    std::optional<std::string> inlineValue;
    if (const std::size_t equals = argument.find('=');
        argument.starts_with("--") && equals != std::string::npos) {
      name = argument.substr(0, equals);
      inlineValue = argument.substr(equals + 1);
    }
    const auto flag = [&](bool& target) -> bool {
      if (inlineValue) return false;
      target = true;
      return true;
    };
    std::string value;
    const auto takeValue = [&]() -> bool {
      if (inlineValue) {
        value = *inlineValue;
        return true;
      }
      if (i + 1 >= arguments.size()) return false;
      value = arguments[++i];
      return true;
    };
    if (name == "--help" || name == "-h") {
      if (!flag(o.help)) return Failure(name + " takes no value");
      continue;
    }
    if (name == "--version") {
      if (!flag(o.version)) return Failure(name + " takes no value");
      continue;
    }
    if (name == "--quiet" || name == "--strict" || name == "--with-calendars") {
      bool& target = name == "--quiet" ? o.quiet : name == "--strict" ? o.strict : o.withCalendars;
      if (!flag(target)) return Failure(name + " takes no value");
      continue;
    }
    const bool takesValue = name == "--whc" || name == "--fc" || name == "--fcd" ||
                            name == "--threads" || name == "--input-format" || name == "--format" ||
                            name == "--years" || name == "--stations" || name == "--calendars" ||
                            name == "--report" || name == "--date" || name == "--plots" ||
                            name == "--html";
    if (!takesValue) return Failure("unknown option " + name);
    if (!takeValue()) return Failure(name + " needs a value");

    if (name == "--whc" || name == "--fc" || name == "--fcd") {
      float number = 0.0f;
      if (!ParseReal(value, number)) {
        return Failure(name + ": '" + value + "' is not a number");
      }
      if (name == "--whc") {
        if (!(number > 0.0f))
          return Failure("--whc: the water holding capacity must be above 0 mm");
        o.constants.wtc = number;
      } else if (name == "--fc") {
        if (!(number > 0.0f)) return Failure("--fc: the soil temperature excess must be above 0");
        o.constants.fc = number;
      } else {
        if (!(number > 0.0f && number <= 1.0f)) {
          return Failure("--fcd: the amplitude factor must be above 0 and at most 1");
        }
        o.constants.fcd = number;
      }
    } else if (name == "--threads") {
      std::int64_t count = 0;
      if (!ParseInteger(value, count) || count < 1 || count > kMaxThreads) {
        return Failure("--threads: '" + value + "' is not a whole number from 1 to " +
                       std::to_string(kMaxThreads));
      }
      o.threads = static_cast<int>(count);
    } else if (name == "--input-format") {
      if (value == "classic") {
        o.inputFormat = InputFormat::Classic;
      } else if (value == "csv") {
        o.inputFormat = InputFormat::Csv;
      } else {
        return Failure("--input-format: '" + value + "' is neither classic nor csv");
      }
    } else if (name == "--format") {
      if (value == "csv") {
        format = OutputFormat::Csv;
      } else if (value == "jsonl") {
        format = OutputFormat::JsonLines;
      } else {
        return Failure("--format: '" + value + "' is neither csv nor jsonl");
      }
    } else if (name == "--years" || name == "--stations" || name == "--calendars") {
      if (value.empty()) return Failure(name + " needs a file name");
      const OutputKind kind = name == "--years"      ? OutputKind::Years
                              : name == "--stations" ? OutputKind::Stations
                                                     : OutputKind::Calendars;
      for (const Named& earlier : named) {
        if (earlier.kind == kind) return Failure(name + " is given twice");
      }
      named.push_back({kind, value});
    } else if (name == "--report") {
      if (value.empty()) return Failure(name + " needs a file name");
      o.reportPath = value;
    } else if (name == "--date") {
      o.date = value;
    } else if (name == "--plots") {
      if (value.empty()) return Failure(name + " needs a folder name");
      o.plotsFolder = value;
    } else if (name == "--html") {
      if (value.empty() || value == "-") return Failure(name + " needs a file name");
      o.htmlPath = value;
    }
  }

  if (named.empty() && o.reportPath.empty() && o.plotsFolder.empty() && o.htmlPath.empty()) {
    named.push_back({OutputKind::Stations, "-"});
  }
  int toStandardOutput = o.reportPath == "-" ? 1 : 0;
  for (const Named& n : named) {
    OutputRequest request{n.kind, n.path, OutputFormat::Csv};
    if (format) {
      request.format = *format;
    } else if (n.path != "-") {
      const std::optional<OutputFormat> byExtension = FormatByExtension(n.path);
      if (!byExtension) {
        return Failure("cannot tell the format of " + n.path +
                       " (use a .csv or .jsonl name, or --format csv|jsonl)");
      }
      request.format = *byExtension;
    }
    if (n.path == "-") ++toStandardOutput;
    for (const OutputRequest& other : o.outputs) {
      if (other.path == n.path && n.path != "-")
        return Failure(n.path + " is named for two outputs");
    }
    if (n.path == o.reportPath || n.path == o.htmlPath) {
      if (n.path != "-") return Failure(n.path + " is named for two outputs");
    }
    o.outputs.push_back(request);
  }
  if (toStandardOutput > 1) return Failure("only one output can go to standard output (-)");
  if (!o.htmlPath.empty() && o.htmlPath == o.reportPath) {
    return Failure(o.htmlPath + " is named for two outputs");
  }
  if (o.date.empty()) o.date = TodayAsReportDate();
  ParsedOptions parsed;
  parsed.ok = true;
  parsed.options = std::move(o);
  return parsed;
}

std::string TodayAsReportDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[16] = "";
  if (::localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof text, "%m/%d/%y", &local);
  return text;
}

std::string HelpText() {
  return R"(Usage: smr-batch [OPTIONS] [FILE...]

Simulates the soil moisture and soil temperature regimes of every station-year
in the climate FILEs, read in order (standard input when no FILE is given, or
for the name -), and writes the results as tables. Consecutive records with the
same station name form one station; a station may have any number of years.

Input:
  --input-format classic|csv   the format of every input; by default each file
                               is CSV when its first line names a "station"
                               column, and the classic 163-column layout if not

Model constants:
  --whc MM     water holding capacity of the soil profile, mm, above 0 (200)
  --fc C       soil temperature above air temperature, degrees C, above 0 (2.5)
  --fcd F      factor reducing the seasonal amplitude, above 0, at most 1 (0.66)

Outputs (each optional, any combination; FILE - is standard output):
  --years FILE      one row per station-year: soil temperatures and regime,
                    moisture counts and regime, the fourteen conditions
  --stations FILE   one row per station: condition frequencies and the station
                    moisture regime
  --calendars FILE  one row per station-year with its 360 daily moisture states
  --report FILE     the printed reports of the classic program, as text
  --with-calendars  include the moisture calendars in the report
  --date TEXT       the date printed in the report (default: today, MM/DD/YY)
  --plots DIR       one SVG picture per station in DIR (created when missing):
                    the daily moisture calendar of every year, the monthly
                    precipitation and evapotranspiration, the soil temperatures
  --html FILE       one self-contained HTML page: the constants, a sortable
                    table of all stations, the pictures of the first 200
                    stations inline (later ones linked when --plots is given)
  --format csv|jsonl
                    the format of every output; by default each file's format
                    follows its extension (.csv or .jsonl)
  Without any output option the station rows go to standard output as CSV.

Running:
  --threads N  simulate N stations at a time (default: one per core); the
               output is the same for any N
  --strict     stop at the first bad record (exit status 2)
  --quiet      no progress line and no summary line on standard error
  -h, --help   show this text
  --version    show the version

Bad records are reported on standard error as FILE:LINE: reason and skipped.
Exit status: 0 success, 1 a file could not be opened, read or written, 2 a
usage error, a CSV header without its required columns, or (with --strict) a
bad record. Output files are written under a temporary name and renamed only
when the run succeeds.
)";
}

}  // namespace batch
