// The command line of smr-grid:
//   smr-grid --temperature T --precipitation P --output OUT [OPTIONS].
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/option_table.h"
#include "smr/model.h"

namespace grid {

// How the values of a variable are scaled before their units convert:
// value * scale + offset, after the band's own scale and offset.
struct Scaling {
  double scale = 1.0;
  double offset = 0.0;
};

struct Options {
  // One raster (12 or 12 x Y bands, or a NetCDF variable with a time axis),
  // or twelve single-band rasters in month order; an @LIST argument stays
  // as given here and is expanded when the run opens it.
  std::vector<std::string> temperature;
  std::vector<std::string> precipitation;
  std::string output;
  Scaling temperatureScaling, precipitationScaling;
  // --whc FILE: a raster of each cell's WHC (empty: constants.wtc for every
  // cell), its values scaled as the climate's are.
  std::string whcPath;
  Scaling whcScaling;
  std::optional<double> latitude;  // degrees north for every cell
  smr::ModelConstants constants;
  std::string summaryPath;  // empty: none
  std::string pngPath;
  std::string palettePath;
  bool values = false;  // --bands: the values file beside OUT
  bool cog = false;     // the GeoTIFFs as Cloud Optimized GeoTIFFs
  int threads = 0;      // 0: one per available core
  bool quiet = false;
  bool help = false;
  bool version = false;
};

using ParsedOptions = cli::Parsed<Options>;

// Parses the arguments after the program name. Options take their value as
// the next argument or after "=" ("--whc 150", "--whc=150").
ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

// The --help text.
std::string HelpText();

// OUT with "_values" before its extension: "map.tif" gives "map_values.tif".
std::string ValuesPath(const std::string& output);

// Whether an output name asks for NetCDF (it ends in ".nc").
bool IsNetcdfName(const std::string& path);

}  // namespace grid
