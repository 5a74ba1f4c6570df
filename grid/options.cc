/*
 * Turns the arguments of smr-grid into an Options value or an error message. A constexpr table
 * pairs each option with a bool member or a setter; cli::ParseArguments works through the
 * arguments with that table, and a setter judges one value and writes it into the shared Options,
 * returning nullopt to accept it. ParseOptions then checks what no setter can see: missing inputs,
 * wrong counts, options that exclude each other and outputs that share a name. The help is built
 * from the same table.
 */
#include "grid/options.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "cli/model_options.h"
#include "cli/option_table.h"
#include "grid/qgis_style.h"
#include "input/text.h"
#include "smr/model.h"

namespace grid {
namespace {

using cli::Error;
using cli::Refuse;

template <smr::Constant kWhich>
Error SetConstant(Options& options, std::string_view name, const std::string& value) {
  return cli::SetConstant(options.constants, kWhich, name, value, smr::input::ParseReal);
}

// A given 0 is refused, so options.threads is 0, one thread per core, just when the option is left
// out.
Error SetThreads(Options& options, std::string_view name, const std::string& value) {
  return cli::SetThreads(options.threads, name, value, smr::input::ParseInteger);
}

// Appends instead of replacing, so twelve uses of the option build the list in command-line order,
// which is taken as month order. The count is left to ParseOptions, as a setter cannot know
// whether more files follow.
template <std::vector<std::string> Options::*kList>
Error AddInput(Options& options, std::string_view name, const std::string& value) {
  // "@" introduces a list file, so alone it names nothing; "@months.txt" passes and is stored with
  // its "@" as one entry.
  if (value.empty() || value == "@") return Refuse(name, " needs a file name");
  (options.*kList).push_back(value);
  return std::nullopt;
}

template <std::string Options::*kPath>
Error SetPath(Options& options, std::string_view name, const std::string& value) {
  if (value.empty() || value == "-") return Refuse(name, " needs a file name");
  // A non-empty member doubles as the mark that the option was given, which works because the line
  // above lets no empty value through.
  if (!(options.*kPath).empty()) return Refuse(name, " is given twice");
  options.*kPath = value;
  return std::nullopt;
}

Error SetLatitude(Options& options, std::string_view name, const std::string& value) {
  double number = 0.0;
  if (!smr::input::ParseReal(value, number) || number < -90.0 || number > 90.0) {
    return Refuse(name, ": '" + value + "' is not a latitude from -90 to 90 degrees");
  }
  options.latitude = number;
  return std::nullopt;
}

// A value that reads as a number is the WHC of every cell; any other names
// a raster ("./150" is the file 150).
Error SetWhc(Options& options, std::string_view name, const std::string& value) {
  double number = 0.0;
  if (smr::input::ParseReal(value, number)) {
    // The last --whc wins: after "--whc soil.tif --whc 150" the path must be empty, or the raster
    // would still take the place of the constant.
    options.whcPath.clear();
    return SetConstant<smr::Constant::Wtc>(options, name, value);
  }
  if (value.empty()) return Refuse(name, " needs a number of mm or a raster file");
  options.whcPath = value;
  return std::nullopt;
}

template <Scaling Options::*kScaling, double Scaling::*kPart>
Error SetScaling(Options& options, std::string_view name, const std::string& value) {
  double number = 0.0;
  if (!smr::input::ParseReal(value, number))
    return Refuse(name, ": '" + value + "' is not a number");
  // A scale of 0 would turn each cell into the bare offset. An offset of 0 is the default and
  // passes.
  if (kPart == &Scaling::scale && number == 0.0) return Refuse(name, " cannot be 0");
  options.*kScaling.*kPart = number;
  return std::nullopt;
}

// The enumerators stand in the order of kSections, from kInput at 0 to kRunning at 3, so a new
// section must go in the same place in both.
enum SectionId : std::uint8_t { kInput, kConstants, kOutputs, kRunning };

constexpr std::array<cli::Section, 4> kSections = {{
    {"Input (each raster in any format GDAL reads)", 26,
     "  Units: degrees C and mm unless the raster's units say K or kg m-2 s-1.\n"},
    {"Model constants", 18, ""},
    {"Outputs", 22, ""},
    {"Running", 15, ""},
}};

// Every option, in the order of the help.
using Option = cli::Option<Options, Options>;

// A row has either a bool member, for a flag, or a setter, for an option with a value, and nullptr
// for the other. The array size must grow with each new row: too small a number does not compile,
// too large a one leaves blank rows at the end. Defaults in the help, such as 200 for --whc, are
// plain text and do not follow a change of smr::ModelConstants.
constexpr std::array<Option, 22> kOptions = {{
    {"--temperature", "-t", "FILE", nullptr, AddInput<&Options::temperature>, kInput,
     "monthly mean air temperatures: 12 bands (normals),\n"
     "12 x Y bands (Y years, January first), a NetCDF\n"
     "variable with a monthly time axis (FILE or\n"
     "NETCDF:\"FILE\":VAR), or given twelve times, one\n"
     "single-band file per month; @LIST reads the\n"
     "names from LIST, one a line"},
    {"--precipitation", "-p", "FILE", nullptr, AddInput<&Options::precipitation>, kInput,
     "monthly precipitation totals, laid out the same\n"
     "way"},
    {"--temperature-scale", "", "X", nullptr,
     SetScaling<&Options::temperatureScaling, &Scaling::scale>, kInput,
     "multiply the temperatures by X (after the band's\n"
     "own scale and offset)"},
    {"--temperature-offset", "", "X", nullptr,
     SetScaling<&Options::temperatureScaling, &Scaling::offset>, kInput, "then add X"},
    {"--precipitation-scale", "", "X", nullptr,
     SetScaling<&Options::precipitationScaling, &Scaling::scale>, kInput,
     "the same for the precipitation"},
    {"--precipitation-offset", "", "X", nullptr,
     SetScaling<&Options::precipitationScaling, &Scaling::offset>, kInput, "then add X"},
    {"--latitude", "", "DEG", nullptr, SetLatitude, kInput,
     "every cell at this latitude, degrees north\n"
     "(needed for rasters without georeferencing;\n"
     "overrides it otherwise)"},
    {"--whc", "", "MM|FILE", nullptr, SetWhc, kConstants,
     "water holding capacity of the soil profile, mm, above\n"
     "0 (200); or a one-band raster of each cell's WHC in mm,\n"
     "averaged onto the climate grid when on another grid\n"
     "(./150 for a file named 150)"},
    {"--whc-scale", "", "X", nullptr, SetScaling<&Options::whcScaling, &Scaling::scale>, kConstants,
     "multiply the WHC raster's values by X (after the\n"
     "band's own scale and offset; 10 for cm, 1000 for a\n"
     "fraction of a 1 m profile)"},
    {"--whc-offset", "", "X", nullptr, SetScaling<&Options::whcScaling, &Scaling::offset>,
     kConstants, "then add X"},
    {"--fc", "", "C", nullptr, SetConstant<smr::Constant::Fc>, kConstants,
     "soil temperature above air temperature, degrees C,\n"
     "above 0 (2.5)"},
    {"--fcd", "", "F", nullptr, SetConstant<smr::Constant::Fcd>, kConstants,
     "factor reducing the seasonal amplitude, above 0, at\n"
     "most 1 (0.66)"},
    {"--output", "-o", "OUT", nullptr, SetPath<&Options::output>, kOutputs,
     "the class bands, Byte, 0 no-data: the station moisture\n"
     "regime, the station temperature regime (the most\n"
     "frequent yearly one), each year's moisture regime;\n"
     "GeoTIFF with the category names and attribute tables in\n"
     "OUT.aux.xml and QGIS styles (OUT.qml: band 1,\n"
     "OUT_temperature.qml: band 2), or NetCDF when OUT ends in\n"
     ".nc (flag_values/flag_meanings)"},
    {"--bands", "", "", &Options::values, nullptr, kOutputs,
     "also the soil temperatures and the yearly counts, one\n"
     "Float32 band per quantity and year, in OUT_values"},
    {"--palette", "", "FILE", nullptr, SetPath<&Options::palettePath>, kOutputs,
     "the station moisture regime as a one-band GeoTIFF with a\n"
     "colour table, for direct display, and its QGIS style"},
    {"--png", "", "FILE", nullptr, SetPath<&Options::pngPath>, kOutputs,
     "a picture of the station moisture regime map: a legend,\n"
     "a frame with coordinates and a title"},
    {"--summary", "", "FILE", nullptr, SetPath<&Options::summaryPath>, kOutputs,
     "CSV: the cells and the geodesic area (km2) of each\n"
     "station moisture and temperature regime"},
    {"--cog", "", "", &Options::cog, nullptr, kOutputs,
     "write the GeoTIFFs as Cloud Optimized GeoTIFFs (tiled,\n"
     "with overviews; not with a NetCDF OUT)"},
    {"--threads", "", "N", nullptr, SetThreads, kRunning,
     "simulate on N threads (default: one per core); the\n"
     "output is the same for any N"},
    {"--quiet", "", "", &Options::quiet, nullptr, kRunning,
     "no progress line and no summary line on standard error"},
    {"--help", "-h", "", &Options::help, nullptr, kRunning, "show this text"},
    {"--version", "", "", &Options::version, nullptr, kRunning, "show the version"},
}};

static_assert(cli::EachFlagSetsAMember(kOptions));

ParsedOptions Failure(std::string error) { return ParsedOptions::Failure(std::move(error)); }

// Only the tail of text is lowered, so suffix must be given in lower case. The length test comes
// first because the subtraction would wrap around for a short text: "a" against ".nc" would give a
// start far past the end, and substr would throw.
bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         smr::input::ToLowerAscii(std::string_view(text).substr(text.size() - suffix.size())) ==
             suffix;
}

}  // namespace

bool IsNetcdfName(const std::string& path) { return EndsWith(path, ".nc"); }

std::string ValuesPath(const std::string& output) {
  const std::size_t slash = output.rfind('/');
  const std::size_t dot = output.rfind('.');
  // The last dot starts an extension only when it lies in the file name and is not its first
  // character. In "a.b/map" it comes before the slash, and in "out/.map" it is at 4, just after
  // the slash at 3; both get the suffix at the end.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1)) {
    return output + "_values";
  }
  return output.substr(0, dot) + "_values" + output.substr(dot);
}

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
  Options o;
  for (const std::string& argument : arguments) {
    // Looked for before the table is used, which has no such option and would lead to a plain
    // unknown-option error.
    if (argument == "--whc-sweep" || argument.starts_with("--whc-sweep=")) {
      return Failure(
          "--whc-sweep is smr-batch's: smr-grid simulates each cell with one WHC (--whc MM or "
          "--whc FILE); run it once for each value");
    }
  }
  // o is passed twice because Option<Options, Options> names the same type for both arguments. The
  // lambda answers for an argument that is not an option: smr-grid takes none, so it returns an
  // error.
  const Error error = cli::ParseArguments(
      kOptions, arguments, o, o, /*dashesEndOptions=*/false, [](const std::string& argument) {
        return Error("unexpected argument '" + argument +
                     "' (name the inputs with --temperature and --precipitation)");
      });
  if (error) return Failure(*error);
  // Returns before the required options are checked, so the Options may lack inputs and an output;
  // a caller must look at these two flags first.
  if (o.help || o.version) return ParsedOptions::Success(std::move(o));
  for (const auto& [list, name] : {std::pair{&o.temperature, "--temperature"},
                                   std::pair{&o.precipitation, "--precipitation"}}) {
    if (list->empty()) return Failure(std::string(name) + " is required");
    if (list->size() != 1 && list->size() != 12) {
      return Failure(std::string(name) + " is given " + std::to_string(list->size()) +
                     " times: once, or twelve times (one file per month)");
    }
  }
  if (o.output.empty()) return Failure("--output is required");
  // Checked after parsing because --whc may follow --whc-scale. Use is read from the values
  // themselves, so "--whc-scale 1" without a raster passes: it equals the default and changes
  // nothing.
  if (o.whcPath.empty() && (o.whcScaling.scale != 1.0 || o.whcScaling.offset != 0.0)) {
    return Failure("--whc-scale and --whc-offset scale a WHC raster: give it with --whc FILE");
  }
  if (o.cog && IsNetcdfName(o.output)) {
    return Failure("--cog writes GeoTIFFs: " + o.output + " is NetCDF (name a .tif)");
  }
  // Every output is a distinct file.
  std::vector<std::pair<std::string, std::string_view>> outputs = {{o.output, "--output"}};
  if (!IsNetcdfName(o.output)) {
    outputs.push_back({o.output + ".aux.xml", "--output's sidecar"});
    outputs.push_back({StylePath(o.output), "--output's style"});
    outputs.push_back({TemperatureStylePath(o.output), "--output's band 2 style"});
  }
  if (o.values) outputs.push_back({ValuesPath(o.output), "--bands"});
  if (!o.palettePath.empty()) {
    outputs.push_back({o.palettePath, "--palette"});
    // Two different rasters can share a style: "o.tif" and "o.tiff" both lead to "o.qml". Listing
    // the derived names lets the loop below catch this.
    outputs.push_back({StylePath(o.palettePath), "--palette's style"});
  }
  if (!o.pngPath.empty()) outputs.push_back({o.pngPath, "--png"});
  if (!o.summaryPath.empty()) outputs.push_back({o.summaryPath, "--summary"});
  // b starts after a, so a pair is compared once and the message names the earlier entry first.
  // The list holds at most 9 names, or 36 pairs.
  for (std::size_t a = 0; a < outputs.size(); ++a) {
    for (std::size_t b = a + 1; b < outputs.size(); ++b) {
      if (outputs[a].first == outputs[b].first) {
        return Failure(outputs[b].first + " is named for two outputs (" +
                       std::string(outputs[a].second) + " and " + std::string(outputs[b].second) +
                       ")");
      }
    }
  }
  return ParsedOptions::Success(std::move(o));
}

// The options are listed from kOptions, so a new row appears without a change here, while the exit
// statuses are prose to be kept up by hand. A test holds the lines to 80 characters.
std::string HelpText() {
  std::string text = R"(Usage: smr-grid --temperature T --precipitation P --output OUT [OPTIONS]

Simulates the soil moisture and soil temperature regimes of every cell of a
climate grid, each cell a station whose years are the grid's years, and writes
them as a raster on the same grid and coordinate system. Each cell's latitude
comes from the rasters' georeferencing. A cell with any missing month is
missing (0) in every output.
)";
  text += cli::HelpSections(kSections, kOptions);
  text += R"(
Exit status: 0 success, 1 a file could not be opened, read or written, 2 a
usage error, a wrong band count, rasters whose grids differ, or an output that
is an input. Outputs are written under a temporary name and renamed only when
the run succeeds.
)";
  return text;
}

}  // namespace grid
