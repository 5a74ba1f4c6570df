/*
 * Turns the command line into an Options value, or into a one-line reason for refusing it. The
 * work has two stages. First cli::ParseArguments goes through the arguments with the kOptions
 * table, whose flags set members of Options and whose setters write into a Parse. Then
 * ParseOptions checks how the options fit together and makes one OutputRequest from each table
 * named, which has to wait because --format may come after the outputs it governs. The help text
 * is built from the same table.
 */
#include "batch/options.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "cli/model_options.h"
#include "cli/option_table.h"
#include "input/text.h"
#include "smr/model.h"

namespace batch {
namespace {

// The suffix has to be given in lower case, since only the end of the text is lowered: "OUT.CSV"
// ends with ".csv", but nothing ends with ".CSV". The size is tested first because the subtraction
// is unsigned and would wrap for a shorter text.
bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         smr::input::ToLowerAscii(std::string_view(text).substr(text.size() - suffix.size())) ==
             suffix;
}

// No value means that the extension is not one of a plain table; ParseOptions then tries the layer
// formats for --stations and otherwise refuses the name.
std::optional<OutputFormat> FormatByExtension(const std::string& path) {
  if (EndsWith(path, ".csv")) return OutputFormat::Csv;
  if (EndsWith(path, ".jsonl") || EndsWith(path, ".ndjson")) return OutputFormat::JsonLines;
  return std::nullopt;
}

// Gives back the word that SetFormat accepts for the layer, so that a message quotes the option as
// the user can type it.
const char* LayerFormatName(GisFormat format) {
  switch (format) {
    case GisFormat::GeoPackage:
      return "gpkg";
    case GisFormat::GeoJson:
      return "geojson";
  }
  // Reached only by a value outside the enumerators; it gives the function a result on every path.
  return "gpkg";
}

// The command line as read so far: what only the whole of it decides (the
// outputs' formats, the default output) is settled at the end.
struct Parse {
  Options options;
  // Empty until --format names csv or jsonl. SetFormat leaves at most one of this and layer set.
  std::optional<OutputFormat> format;
  std::optional<GisFormat> layer;  // --format geojson|gpkg
  struct Named {
    OutputKind kind;
    std::string path;
  };
  // In the order of the command line, which becomes the order of Options::outputs; SetTable lets
  // each kind in once.
  std::vector<Named> named;
};

using cli::Error;
using cli::Refuse;

// The constant is a template argument, so that every instance has the same signature as the other
// setters and can stand in the option table.
template <smr::Constant kWhich>
Error SetConstant(Parse& parse, std::string_view name, const std::string& value) {
  return cli::SetConstant(parse.options.constants, kWhich, name, value, smr::input::ParseReal);
}

Error SetWhcSweep(Parse& parse, std::string_view name, const std::string& value) {
  return cli::SetWhcSweep(parse.options.whcSweep, parse.options.constants, name, value,
                          smr::input::ParseReal);
}

Error SetThreads(Parse& parse, std::string_view name, const std::string& value) {
  return cli::SetThreads(parse.options.threads, name, value, smr::input::ParseInteger);
}

Error SetInputFormat(Parse& parse, std::string_view name, const std::string& value) {
  if (value == "classic") {
    parse.options.inputFormat = smr::input::InputFormat::Classic;
  } else if (value == "csv") {
    parse.options.inputFormat = smr::input::InputFormat::Csv;
  } else {
    return Refuse(name, ": '" + value + "' is neither classic nor csv");
  }
  return std::nullopt;
}

// Tab can be given as the word or as the character itself, which is awkward to type in a shell.
// Without this option the separator stays unset, and each file's own is found from its header.
Error SetDelimiter(Parse& parse, std::string_view name, const std::string& value) {
  if (value == "," || value == ";") {
    parse.options.separator = value[0];
  } else if (value == "tab" || value == "\t") {
    parse.options.separator = '\t';
  } else {
    return Refuse(name, ": '" + value + "' is none of , ; tab");
  }
  return std::nullopt;
}

Error SetGroupBy(Parse& parse, std::string_view name, const std::string& value) {
  if (value != "station") return Refuse(name, ": '" + value + "' is not station");
  parse.options.groupByStation = true;
  return std::nullopt;
}

Error SetFormat(Parse& parse, std::string_view name, const std::string& value) {
  // The last --format given is the one.
  parse.format.reset();
  // Both are cleared because ParseOptions looks at the layer first: after "--format gpkg --format
  // csv" a layer left over would win over the later csv.
  parse.layer.reset();
  if (value == "csv") {
    parse.format = OutputFormat::Csv;
  } else if (value == "jsonl") {
    parse.format = OutputFormat::JsonLines;
  } else if (value == "geojson") {
    parse.layer = GisFormat::GeoJson;
  } else if (value == "gpkg") {
    parse.layer = GisFormat::GeoPackage;
  } else {
    return Refuse(name, ": '" + value + "' is none of csv jsonl geojson gpkg");
  }
  return std::nullopt;
}

// One instance for each kind of table. A second file for the same kind is refused, unlike
// --report, --plots and --html, where the last one given replaces the earlier. The name "-" is
// accepted here and counted later in ParseOptions.
template <OutputKind kKind>
Error SetTable(Parse& parse, std::string_view name, const std::string& value) {
  if (value.empty()) return Refuse(name, " needs a file name");
  for (const Parse::Named& earlier : parse.named) {
    if (earlier.kind == kKind) return Refuse(name, " is given twice");
  }
  parse.named.push_back({kKind, value});
  return std::nullopt;
}

Error SetReport(Parse& parse, std::string_view name, const std::string& value) {
  if (value.empty()) return Refuse(name, " needs a file name");
  parse.options.reportPath = value;
  return std::nullopt;
}

// MM/DD/YY naming a real day; YY is taken as 19YY or 20YY, which agree on
// leap years except for 00, a leap year as 2000.
bool IsReportDate(const std::string& text) {
  // The length comes first, so that every index used below lies within the text.
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return false;
  int parts[3] = {};
  for (int k = 0; k < 3; ++k) {
    // The two-digit groups start at 0, 3 and 6, so "03/14/87" gives the parts 3, 14 and 87.
    const char tens = text[3 * static_cast<std::size_t>(k)];
    const char ones = text[3 * static_cast<std::size_t>(k) + 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return false;
    parts[k] = (tens - '0') * 10 + (ones - '0');
  }
  // February has 29 days here; the last line of the function takes the 29th away in common years.
  constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int month = parts[0], day = parts[1], year = parts[2];
  // The month is checked before the day, because it is the index into kDays.
  if (month < 1 || month > 12 || day < 1 || day > kDays[static_cast<std::size_t>(month - 1)]) {
    return false;
  }
  // 02/29/87 is refused, since 87 leaves 3 when divided by 4; 02/29/88 passes, and so does
  // 02/29/00.
  return !(month == 2 && day == 29 && year % 4 != 0);
}

Error SetDate(Parse& parse, std::string_view name, const std::string& value) {
  if (!IsReportDate(value)) {
    return Refuse(name, ": '" + value + "' is not a date as MM/DD/YY (such as 03/14/87)");
  }
  parse.options.date = value;
  return std::nullopt;
}

Error SetPlots(Parse& parse, std::string_view name, const std::string& value) {
  if (value.empty()) return Refuse(name, " needs a folder name");
  parse.options.plotsFolder = value;
  return std::nullopt;
}

// Standard output is refused here, so ParseOptions need not count the page among the outputs that
// go there.
Error SetHtml(Parse& parse, std::string_view name, const std::string& value) {
  if (value.empty() || value == "-") return Refuse(name, " needs a file name");
  parse.options.htmlPath = value;
  return std::nullopt;
}

// The enumerators stand in the order of the entries of kSections, and a new section has to go into
// the same place in both.
enum SectionId : std::uint8_t { kInput, kConstants, kOutputs, kRunning };

// The sentence under the outputs describes the default that ParseOptions adds when no output is
// named; the two have to change together.
constexpr std::array<cli::Section, 4> kSections = {{
    {"Input", 31, ""},
    {"Model constants", 15, ""},
    {"Outputs (each optional, any combination; FILE - is standard output)", 20,
     "  Without any output option the station rows go to standard output as CSV.\n"},
    {"Running", 15, ""},
}};

// Every option, in the order of the help: a flag sets a member of the
// options, an option with a value gives it to a setter of the parse.
using Option = cli::Option<Options, Parse>;

// Each entry has either a pointer to a member, for a flag, or a setter, for an option with a
// value, and nullptr in the other place. The array's size is written out and has to be changed
// along with the entries.
constexpr std::array<Option, 22> kOptions = {{
    {"--input-format", "", "classic|csv", nullptr, SetInputFormat, kInput,
     "the format of every input; by default each file\n"
     "is CSV when its first line is a CSV header (it\n"
     "names \"station\" and one of \"year\", \"latitude\",\n"
     "\"t01\", \"p01\"), the classic 163-column layout if\n"
     "not"},
    {"--delimiter", "", ",|;|tab", nullptr, SetDelimiter, kInput,
     "the CSV separator of every input; by default each\n"
     "file's own, found from its header (with ; numbers\n"
     "may have a decimal comma)"},
    {"--group-by", "", "station", nullptr, SetGroupBy, kInput,
     "gather each station's rows wherever they stand\n"
     "and sort its years (holds the whole input in\n"
     "memory)"},
    {"--whc", "", "MM", nullptr, SetConstant<smr::Constant::Wtc>, kConstants,
     "water holding capacity of the soil profile, mm, above 0 (200)"},
    {"--whc-sweep", "", "LIST", nullptr, SetWhcSweep, kConstants,
     "simulate every station once for each WHC of LIST\n"
     "(50,100,150 or FROM:TO:STEP)"},
    {"--fc", "", "C", nullptr, SetConstant<smr::Constant::Fc>, kConstants,
     "soil temperature above air temperature, degrees C, above 0 (2.5)"},
    {"--fcd", "", "F", nullptr, SetConstant<smr::Constant::Fcd>, kConstants,
     "factor reducing the seasonal amplitude, above 0, at most 1 (0.66)"},
    {"--years", "", "FILE", nullptr, SetTable<OutputKind::Years>, kOutputs,
     "one row per station-year: soil temperatures and regime,\n"
     "moisture counts and regime, the fourteen conditions"},
    {"--stations", "", "FILE", nullptr, SetTable<OutputKind::Stations>, kOutputs,
     "one row per station: temperature regime, mean soil\n"
     "temperatures, precipitation and evapotranspiration,\n"
     "condition frequencies and the station moisture regime;\n"
     "FILE.gpkg (a GeoPackage) or FILE.geojson: the same\n"
     "columns as a point layer in WGS 84, stations without a\n"
     "longitude left out (builds with GDAL only)"},
    {"--calendars", "", "FILE", nullptr, SetTable<OutputKind::Calendars>, kOutputs,
     "one row per station-year with its 360 daily moisture states"},
    {"--report", "", "FILE", nullptr, SetReport, kOutputs,
     "the printed reports of the classic program, as text"},
    {"--with-calendars", "", "", &Options::withCalendars, nullptr, kOutputs,
     "include the moisture calendars in the report\n"
     "(needs --report)"},
    {"--with-explanations", "", "", &Options::withExplanations, nullptr, kOutputs,
     "end the report with the two pages that explain the\n"
     "fourteen conditions (needs --report)"},
    {"--date", "", "MM/DD/YY", nullptr, SetDate, kOutputs,
     "the date printed in the report (needs --report; default:\n"
     "today)"},
    {"--plots", "", "DIR", nullptr, SetPlots, kOutputs,
     "one SVG picture per station in DIR (created when missing):\n"
     "the daily moisture calendar of every year, the monthly\n"
     "precipitation and evapotranspiration, the soil temperatures"},
    {"--html", "", "FILE", nullptr, SetHtml, kOutputs,
     "one self-contained HTML page: the constants, a sortable\n"
     "table of all stations, the pictures of the first 200\n"
     "stations inline (later ones linked when --plots is given)"},
    {"--format", "", "csv|jsonl|geojson|gpkg", nullptr, SetFormat, kOutputs,
     "the format of every output; by default each file's format\n"
     "follows its extension (.csv or .jsonl; for --stations also\n"
     ".geojson or .gpkg); geojson and gpkg are for --stations\n"
     "alone, and a GeoPackage cannot go to standard output"},
    {"--threads", "", "N", nullptr, SetThreads, kRunning,
     "simulate N stations at a time (default: one per core); the\n"
     "output is the same for any N"},
    {"--strict", "", "", &Options::strict, nullptr, kRunning,
     "stop at the first bad record (exit status 2)"},
    {"--quiet", "", "", &Options::quiet, nullptr, kRunning,
     "no progress line and no summary line on standard error"},
    {"--help", "-h", "", &Options::help, nullptr, kRunning, "show this text"},
    {"--version", "", "", &Options::version, nullptr, kRunning, "show the version"},
}};

static_assert(cli::EachFlagSetsAMember(kOptions));

ParsedOptions Failure(std::string error) { return ParsedOptions::Failure(std::move(error)); }

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
  Parse parse;
  // An alias, not a copy: the flags, the setters and the file callback all write into this one
  // object, which is moved out at the end.
  Options& o = parse.options;
  const Error error = cli::ParseArguments(kOptions, arguments, o, parse,
                                          /*dashesEndOptions=*/true, [&o](const std::string& file) {
                                            // Files keep the order given, which is the order they
                                            // are read in. The empty Error returned accepts the
                                            // name.
                                            o.inputs.push_back(file);
                                            return Error();
                                          });
  if (error) return Failure(*error);

  // Options of the report mean nothing without one.
  if (o.reportPath.empty() && !o.date.empty()) return Failure("--date needs --report");
  if (o.reportPath.empty() && o.withCalendars) return Failure("--with-calendars needs --report");
  if (o.reportPath.empty() && o.withExplanations) {
    return Failure("--with-explanations needs --report");
  }
  // The report, the pictures and the page know one WHC a station.
  if (!o.whcSweep.empty()) {
    if (!o.reportPath.empty()) return Failure("--report cannot show a --whc-sweep");
    if (!o.plotsFolder.empty()) return Failure("--plots cannot show a --whc-sweep");
    if (!o.htmlPath.empty()) return Failure("--html cannot show a --whc-sweep");
  }
  // The default goes through the loop below like a table named by the user, so "--format jsonl"
  // alone writes the station rows as JSON Lines, and "--format gpkg" alone is refused because the
  // path is "-". A report, pictures or a page alone add no table.
  if (parse.named.empty() && o.reportPath.empty() && o.plotsFolder.empty() && o.htmlPath.empty()) {
    parse.named.push_back({OutputKind::Stations, "-"});
  }
  // The report is not among the named tables, so it is counted before the loop.
  int toStandardOutput = o.reportPath == "-" ? 1 : 0;
  for (const Parse::Named& n : parse.named) {
    // CSV is the starting value and stays for "-" when no --format is given, as there is no
    // extension to go by.
    OutputRequest request{n.kind, n.path, OutputFormat::Csv, std::nullopt};
    if (parse.layer) {
      // A layer has a point per station: no other table can be one.
      if (n.kind != OutputKind::Stations) {
        return Failure(std::string("--format ") + LayerFormatName(*parse.layer) +
                       " is for --stations alone");
      }
      request.layer = parse.layer;
    } else if (parse.format) {
      request.format = *parse.format;
    } else if (n.path != "-") {
      const std::optional<OutputFormat> byExtension = FormatByExtension(n.path);
      if (byExtension) {
        request.format = *byExtension;
      } else if (n.kind == OutputKind::Stations) {
        // Only the station table may become a layer by its extension: "--stations s.gpkg" is
        // accepted, while "--years y.gpkg" finds no format and fails just below.
        request.layer = GisFormatByExtension(n.path);
      }
      if (!byExtension && !request.layer) {
        return Failure("cannot tell the format of " + n.path +
                       " (use a .csv or .jsonl name, or --format csv|jsonl)");
      }
    }
    if (n.path == "-" && request.layer == GisFormat::GeoPackage) {
      return Failure("a GeoPackage cannot go to standard output (-)");
    }
    if (n.path == "-") ++toStandardOutput;
    // Comparing with the requests already accepted tests each pair of tables once. "-" is left out
    // here because the count after the loop covers it.
    for (const OutputRequest& other : o.outputs) {
      if (other.path == n.path && n.path != "-")
        return Failure(n.path + " is named for two outputs");
    }
    if (n.path == o.reportPath || n.path == o.htmlPath) {
      if (n.path != "-") return Failure(n.path + " is named for two outputs");
    }
    o.outputs.push_back(request);
  }
  // "--years - --report -" counts 2 and is refused, as the two texts would be mixed in one stream.
  if (toStandardOutput > 1) return Failure("only one output can go to standard output (-)");
  if (!o.htmlPath.empty() && o.htmlPath == o.reportPath) {
    return Failure(o.htmlPath + " is named for two outputs");
  }
  // This has to follow the check that --date needs --report: a date filled in earlier would look
  // like one the user gave, and every run without a report would be refused.
  if (o.date.empty()) o.date = TodayAsReportDate();
  return ParsedOptions::Success(std::move(o));
}

// The date is that of the local time zone, in the same MM/DD/YY form that IsReportDate demands of
// --date. It takes 8 characters and the closing null, which fit the buffer.
std::string TodayAsReportDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Starts empty, so that a failed conversion to local time returns an empty string instead of
  // unset bytes.
  char text[16] = "";
  if (::localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof text, "%m/%d/%y", &local);
  return text;
}

std::string HelpText() {
  std::string text = R"(Usage: smr-batch [OPTIONS] [FILE...]

Simulates the soil moisture and soil temperature regimes of every station-year
in the climate FILEs, read in order (standard input when no FILE is given, or
for the name -), and writes the results as tables. Consecutive records with the
same station name form one station; a station may have any number of years.
)";
  // The options come from the table that also drives the parsing, so a new entry there needs no
  // change here.
  text += cli::HelpSections(kSections, kOptions);
  text += R"(
Bad records are reported on standard error as FILE:LINE: reason and skipped.
Exit status: 0 success, 1 a file could not be opened, read or written, 2 a
usage error, a CSV header without its required columns, or (with --strict) a
bad record. Output files are written under a temporary name and renamed only
when the run succeeds.
)";
  return text;
}

}  // namespace batch
