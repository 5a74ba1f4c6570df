#include "grid/program.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

#include "cli/failure.h"
#include "gdal/gdal_errors.h"
#include "gdal_priv.h"
#include "grid/cell_model.h"
#include "grid/geometry.h"
#include "grid/hdf5_errors.h"
#include "grid/map_decoration.h"
#include "grid/options.h"
#include "grid/overviews.h"
#include "grid/png_map.h"
#include "grid/progress.h"
#include "grid/qgis_style.h"
#include "grid/raster_attributes.h"
#include "grid/raster_input.h"
#include "grid/raster_output.h"
#include "grid/regime_classes.h"
#include "grid/summary.h"
#include "grid/whc_input.h"
#include "input/plausibility.h"
#include "input/text.h"
#include "io/file_identity.h"
#include "io/output_file.h"
#include "io/run_output.h"
#include "io/worker_pool.h"
#include "smr/usable.h"
#include "smr/version.h"

namespace grid {
namespace {

// GDAL's block cache, unless GDAL_CACHEMAX says otherwise: enough for the
// tiles in flight, so that memory does not grow with the grid.
constexpr std::int64_t kCacheBytes = 8 << 20;

// Keeps the slash, so the result can be put straight before a name: "in/list.txt" gives "in/" and
// "list.txt" gives an empty string.
std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The files of one variable: the names given, or those of an @LIST (one a
// line, blank lines skipped, relative names taken from the list's folder).
std::optional<cli::Failure> ExpandInputs(const std::vector<std::string>& given,
                                         std::string_view option, std::vector<std::string>& files,
                                         std::vector<std::string>& lists) {
  files.clear();
  if (given.size() == 1 && given[0].starts_with("@")) {
    const std::string list = given[0].substr(1);
    std::ifstream in(list);
    if (!in)
      return cli::Failure::File("cannot read the list " + list + " of " + std::string(option));
    lists.push_back(list);
    std::string line;
    while (std::getline(in, line)) {
      const std::string name(smr::input::Trim(smr::input::TrimRight(
          line.ends_with('\r') ? std::string_view(line).substr(0, line.size() - 1)
                               : std::string_view(line))));
      if (name.empty()) continue;
      files.push_back(name.starts_with("/") ? name : Folder(list) + name);
    }
    if (in.bad()) return cli::Failure::File("cannot read the list " + list);
    if (files.size() != 1 && files.size() != 12) {
      return cli::Failure::RefusedInput(list + " names " + std::to_string(files.size()) +
                                        " files for " + std::string(option) +
                                        ": one, or twelve in month order");
    }
    return std::nullopt;
  }
  for (const std::string& name : given) {
    if (name.starts_with("@")) {
      return cli::Failure::RefusedInput(std::string(option) + " " + name +
                                        ": a list must be given alone");
    }
  }
  files = given;
  return std::nullopt;
}

// The two variables of a run, described and checked against each other.
struct Inputs {
  std::vector<std::string> lists;                                 // the @LIST files read
  std::vector<std::string> temperatureFiles, precipitationFiles;  // as given or listed
  VariableLayout temperature, precipitation;
  std::optional<WhcLayout> whc;  // --whc FILE
};

// Whether QGIS styles are written beside a raster: a GeoTIFF that is a
// file (QGIS looks for none beside a NetCDF variable).
bool WithStyles(const std::string& raster) { return !IsNetcdfName(raster) && IsFileName(raster); }

// An output that is one of the inputs, or the same file as an earlier
// output, by file identity (a name not yet there: its folder and name).
std::optional<cli::Failure> CheckOutputs(const Options& options, const Inputs& inputs) {
  // Each raster with its sidecar and its styles, as the messages name them.
  std::vector<std::pair<std::string, std::string>> outputs;  // label, path
  const auto add = [&](const std::string& path, const std::string& of, const char* what) {
    outputs.emplace_back(of.empty() ? path : path + " (" + what + " of " + of + ")", path);
  };
  const auto raster = [&](const std::string& path, bool styled) {
    add(path, "", "");
    add(path + ".aux.xml", path, "the sidecar");
    if (styled && WithStyles(path)) add(StylePath(path), path, "the style");
  };
  raster(options.output, true);
  if (WithStyles(options.output))
    add(TemperatureStylePath(options.output), options.output, "a style");
  if (options.values) raster(ValuesPath(options.output), false);
  if (!options.palettePath.empty()) raster(options.palettePath, true);
  for (const std::string* path : {&options.pngPath, &options.summaryPath}) {
    if (!path->empty()) add(*path, "", "");
  }
  std::vector<std::string> named = inputs.lists;
  for (const VariableLayout* layout : {&inputs.temperature, &inputs.precipitation}) {
    named.insert(named.end(), layout->paths.begin(), layout->paths.end());
  }
  if (inputs.whc) named.insert(named.end(), inputs.whc->paths.begin(), inputs.whc->paths.end());
  std::vector<std::pair<std::string, smr::io::FileIdentity>> seen;
  for (const std::string& input : named) {
    if (std::optional<smr::io::FileIdentity> identity = smr::io::IdentityOf(input, false)) {
      seen.emplace_back(input, *identity);
    }
  }
  const std::size_t inputCount = seen.size();
  for (const auto& [output, path] : outputs) {
    const std::optional<smr::io::FileIdentity> identity = smr::io::IdentityOf(path, false);
    if (!identity) continue;
    for (std::size_t k = 0; k < seen.size(); ++k) {
      if (seen[k].second != *identity) continue;
      if (k < inputCount) {
        return cli::Failure::Usage(output + " is an output and also an input (" + seen[k].first +
                                   ")");
      }
      return cli::Failure::Usage(output + " and " + seen[k].first + " are the same output file");
    }
    seen.emplace_back(output, *identity);
  }
  return std::nullopt;
}

struct Window {
  int x0, y0, w, h;
};

struct WindowShape {
  int width, height;  // cells; the grid's width: strips of whole rows
};

// A worker's window holds a bounded number of cell-years, so that its
// memory grows with neither the grid's width nor its height: strips of
// whole rows of about kCellYearsPerWindow (at least one row) while a row
// fits, aligned with the input's strips where they can be; when a row does
// not fit, tiles of 16 rows and up to kCellYearsPerTile, as wide as they
// can be, so that a striped input is decoded as few times as may be (GDAL's
// block cache keeps it only within its bound). The outputs' blocks are the
// windows (GeoTIFF's tiles are multiples of 16 cells), so that every window
// writes whole blocks.
constexpr std::size_t kCellYearsPerWindow = 4096;
constexpr std::size_t kCellYearsPerTile = 65536;
constexpr int kTileRows = 16;

WindowShape PlanWindowShape(int width, std::size_t years, int inputBlockRows) {
  const std::size_t perCell = std::max<std::size_t>(years, 1);
  const std::size_t perRow = static_cast<std::size_t>(width) * perCell;
  if (perRow <= kCellYearsPerWindow) {
    int rows = static_cast<int>(kCellYearsPerWindow / perRow);
    rows = std::min(rows, 1 << 16);
    if (inputBlockRows > 1 && rows >= inputBlockRows) rows -= rows % inputBlockRows;
    return {width, rows};
  }
  const std::size_t columns = kCellYearsPerTile / (kTileRows * perCell);
  return {static_cast<int>(std::max<std::size_t>(16, columns - columns % 16)), kTileRows};
}

std::vector<Window> PlanWindows(int width, int height, const WindowShape& shape) {
  std::vector<Window> windows;
  for (int y = 0; y < height; y += shape.height) {
    for (int x = 0; x < width; x += shape.width) {
      windows.push_back(
          {x, y, std::min(shape.width, width - x), std::min(shape.height, height - y)});
    }
  }
  return windows;
}

// The bytes a worker holds for a window of the shape: the two variables'
// months as read and converted, and the bands of the results.
std::size_t WindowBytes(const WindowShape& shape, std::size_t years, bool values) {
  const std::size_t cells =
      static_cast<std::size_t>(shape.width) * static_cast<std::size_t>(shape.height);
  const std::size_t months = 12 * years;
  std::size_t bytes = cells * months * 2 * (sizeof(float) + sizeof(double));
  bytes += cells * ClassBandCount(years);
  if (values) bytes += cells * ValueBandCount(years) * sizeof(float);
  bytes += cells * (sizeof(float) + sizeof(double));  // the WHC, as read and in mm
  return bytes + cells * 2 * sizeof(double);          // latitudes and areas
}

// What each window gives besides its bands.
struct WindowOutcome {
  Tally tally;
  std::uint64_t unusable = 0;
  std::uint64_t unplaced = 0;  // complete cells whose centre has no latitude
  std::string firstUnusable;   // "column C, row R: reason"
  // Its place in the grid, row by row (none: the largest), so that the
  // first of the run is the first in the grid whatever the windows' shape.
  std::uint64_t firstUnusableAt = std::numeric_limits<std::uint64_t>::max();
  // The lowest temperature read (NaN none): a grid whose every value lies
  // above the usable range is most likely in kelvin without saying so.
  float lowestTemperature = std::numeric_limits<float>::quiet_NaN();
  smr::input::PlausibilityCheck plausibility;  // of its sampled cells
  std::uint64_t noWhc = 0;                     // complete cells without a WHC
  std::string firstNoWhc;                      // "column C, row R"
  std::uint64_t firstNoWhcAt = std::numeric_limits<std::uint64_t>::max();
};

std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Cell c of window w's place in the grid, row by row.
std::uint64_t GridIndex(const Grid& grid, const Window& w, std::size_t c) {
  const int column = w.x0 + static_cast<int>(c) % w.w, row = w.y0 + static_cast<int>(c) / w.w;
  return static_cast<std::uint64_t>(row) * static_cast<std::uint64_t>(grid.width) +
         static_cast<std::uint64_t>(column);
}

std::string CellName(const Window& w, std::size_t c) {
  return "column " + std::to_string(w.x0 + static_cast<int>(c) % w.w + 1) + ", row " +
         std::to_string(w.y0 + static_cast<int>(c) / w.w + 1);
}

// The station moisture regime band of the finished output, resampled to
// the map's size (nearest cell).
std::optional<cli::Failure> ReadMap(const std::string& path, const std::string& name,
                                    const MapLayout& layout, std::vector<std::uint8_t>& codes) {
  smr::gdal::ResetGdalErrors();
  std::unique_ptr<GDALDataset> dataset(
      GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR));
  codes.resize(static_cast<std::size_t>(layout.mapWidth) *
               static_cast<std::size_t>(layout.mapHeight));
  if (!dataset ||
      dataset->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, dataset->GetRasterXSize(),
                                          dataset->GetRasterYSize(), codes.data(), layout.mapWidth,
                                          layout.mapHeight, GDT_Byte, 0, 0, nullptr) != CE_None) {
    return cli::Failure::File("cannot read back " + name +
                              " for the picture: " + smr::gdal::GdalFailure("GDAL cannot read it"));
  }
  return std::nullopt;
}

std::optional<cli::Failure> ReadInputs(const Options& options, Inputs& inputs) {
  std::vector<std::string>& temperatureFiles = inputs.temperatureFiles;
  std::vector<std::string>& precipitationFiles = inputs.precipitationFiles;
  if (auto f = ExpandInputs(options.temperature, "--temperature", temperatureFiles, inputs.lists))
    return f;
  if (auto f =
          ExpandInputs(options.precipitation, "--precipitation", precipitationFiles, inputs.lists))
    return f;
  VariableLayout& temperature = inputs.temperature;
  VariableLayout& precipitation = inputs.precipitation;
  if (auto f = DescribeVariable(Variable::Temperature, temperatureFiles, options.temperatureScaling,
                                temperature))
    return f;
  if (auto f = DescribeVariable(Variable::Precipitation, precipitationFiles,
                                options.precipitationScaling, precipitation))
    return f;
  const std::string& tName = temperatureFiles.front();
  const std::string& pName = precipitationFiles.front();
  if (auto f = CheckSameGrid(temperature.grid, tName, precipitation.grid, pName)) return f;
  if (temperature.years != precipitation.years) {
    return cli::Failure::RefusedInput(pName + ": " + Plural(precipitation.years, "year", "years") +
                                      " of months where " + tName + " has " +
                                      std::to_string(temperature.years));
  }
  if (temperature.firstYear && precipitation.firstYear &&
      *temperature.firstYear != *precipitation.firstYear) {
    return cli::Failure::RefusedInput(pName + ": starts in " +
                                      std::to_string(*precipitation.firstYear) + " where " + tName +
                                      " starts in " + std::to_string(*temperature.firstYear));
  }
  return CheckGeoreferencing(temperature.grid, tName, options.latitude);
}

// The rasters of a run: the class bands, and when asked for the values and
// the palette file.
struct Rasters {
  std::unique_ptr<PendingRaster> classes, values, palette;
  std::vector<smr::io::RunOutput*> All() const {
    std::vector<smr::io::RunOutput*> all;
    for (PendingRaster* raster : {classes.get(), values.get(), palette.get()}) {
      if (raster != nullptr) all.push_back(raster);
    }
    return all;
  }
};

std::optional<cli::Failure> OpenRaster(PendingRaster& raster) {
  if (!raster.Open()) return cli::Failure::File(raster.error());
  return std::nullopt;
}

std::optional<cli::Failure> CreateRasters(const Options& options, const Inputs& inputs,
                                          const WindowShape& shape, Rasters& rasters) {
  const Grid& grid = inputs.temperature.grid;
  const std::size_t years = inputs.temperature.years;
  const std::optional<int> firstYear =
      inputs.temperature.firstYear ? inputs.temperature.firstYear : inputs.precipitation.firstYear;
  const bool netcdf = IsNetcdfName(options.output);
  rasters.classes = std::make_unique<PendingRaster>(options.output);
  PendingRaster& classes = *rasters.classes;
  if (auto f = OpenRaster(classes)) return f;
  if (netcdf) {
    if (auto f = classes.CreateNetcdf(grid, years, firstYear, false)) return f;
  } else {
    if (auto f = classes.CreateGeoTiff(grid, static_cast<int>(ClassBandCount(years)), false,
                                       shape.width, shape.height))
      return f;
    DescribeClassBands(classes.dataset(), firstYear);
  }
  if (options.values) {
    rasters.values = std::make_unique<PendingRaster>(ValuesPath(options.output));
    PendingRaster& values = *rasters.values;
    if (auto f = OpenRaster(values)) return f;
    if (netcdf) {
      if (auto f = values.CreateNetcdf(grid, years, firstYear, true)) return f;
    } else {
      if (auto f = values.CreateGeoTiff(grid, static_cast<int>(ValueBandCount(years)), true,
                                        shape.width, shape.height))
        return f;
      DescribeValueBands(values.dataset(), years, firstYear);
    }
  }
  if (!options.palettePath.empty()) {
    rasters.palette = std::make_unique<PendingRaster>(options.palettePath);
    if (auto f = OpenRaster(*rasters.palette)) return f;
    if (auto f = rasters.palette->CreateGeoTiff(grid, 1, false, shape.width, shape.height))
      return f;
    DescribePaletteBand(rasters.palette->dataset());
  }
  return std::nullopt;
}

// What the windows of a run give besides their bands, added in window order.
struct RunOutcome {
  Tally tally;
  std::uint64_t unusable = 0, unplaced = 0;
  std::string firstUnusable;
  std::uint64_t firstUnusableAt = std::numeric_limits<std::uint64_t>::max();
  float lowestTemperature = std::numeric_limits<float>::quiet_NaN();
  smr::input::PlausibilityCheck plausibility;
  std::uint64_t noWhc = 0;
  std::string firstNoWhc;
  std::uint64_t firstNoWhcAt = std::numeric_limits<std::uint64_t>::max();
};

// A run that simulated no cell fails rather than put outputs in place that
// are missing throughout; the message gives the first reason its cells have.
cli::Failure NothingSimulated(const RunOutcome& run, std::uint64_t cells) {
  std::string text = "no cell simulated of " + std::to_string(cells) + ": ";
  if (run.unusable > 0) {
    text += Plural(run.unusable, "cell has", "cells have") +
            " values the model cannot use (first at " + run.firstUnusable + ")";
  } else if (run.unplaced > 0) {
    text += Plural(run.unplaced, "cell centre has", "cell centres have") + " no latitude in WGS 84";
  } else if (run.noWhc > 0) {
    text += Plural(run.noWhc, "cell has", "cells have") + " no WHC above 0 (first at " +
            run.firstNoWhc + ")";
  } else {
    text += "every cell has a missing (no-data) month";
  }
  if (run.lowestTemperature > smr::kHighestUsableTemperature) {
    char highest[16];
    std::snprintf(highest, sizeof highest, "%.1f", double{smr::kHighestUsableTemperature});
    text.append("; every temperature is above ")
        .append(highest)
        .append(" °C: kelvin given as degrees C?");
  }
  return cli::Failure::NothingUsable(std::move(text));
}

// Simulates every window on the run's threads and writes its bands.
std::optional<cli::Failure> SimulateGrid(const Options& options, const Inputs& inputs,
                                         const WindowShape& shape, int threads, Rasters& rasters,
                                         Progress& progress, RunOutcome& run) {
  const Grid& grid = inputs.temperature.grid;
  const std::size_t years = inputs.temperature.years;
  const std::vector<Window> windows = PlanWindows(grid.width, grid.height, shape);
  std::vector<WindowOutcome> outcomes(windows.size());
  const bool withAreas = !options.summaryPath.empty();
  const std::size_t sampleStride = smr::input::SampleStride(static_cast<std::size_t>(grid.width) *
                                                            static_cast<std::size_t>(grid.height));
  std::mutex mutex;  // the output datasets and `failure`
  std::optional<cli::Failure> failure;
  const auto stop = [&](smr::io::IndexQueue& queue, cli::Failure f) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!failure) failure = std::move(f);
    queue.Stop();
  };
  // Each thread reads and simulates its windows with readers of its own,
  // HDF5 silenced on it as on the main thread.
  const auto simulate = [&](smr::io::IndexQueue& queue) {
    SilenceHdf5Errors();
    WindowReader temperatureReader(inputs.temperature), precipitationReader(inputs.precipitation);
    std::optional<WhcReader> whcReader;
    if (inputs.whc) whcReader.emplace(*inputs.whc);
    const GridGeometry geometry(grid, options.latitude);
    WindowClimate climate;
    climate.years = years;
    std::vector<double> areas;
    while (const std::optional<std::size_t> i = queue.Next()) {
      const Window& w = windows[*i];
      climate.cells = static_cast<std::size_t>(w.w) * static_cast<std::size_t>(w.h);
      if (auto f = temperatureReader.Read(w.x0, w.y0, w.w, w.h, climate.temperature))
        return stop(queue, *f);
      if (auto f = precipitationReader.Read(w.x0, w.y0, w.w, w.h, climate.precipitation))
        return stop(queue, *f);
      if (whcReader) {
        if (auto f = whcReader->Read(w.x0, w.y0, w.w, w.h, climate.whc)) return stop(queue, *f);
      }
      geometry.Latitudes(w.x0, w.y0, w.w, w.h, climate.latitude);
      WindowResult result = SimulateWindow(climate, options.constants, options.values);
      if (withAreas) geometry.Areas(w.x0, w.y0, w.w, w.h, areas);
      WindowOutcome& outcome = outcomes[*i];
      outcome.tally = TallyWindow(result.classes, climate.cells, areas);
      outcome.unusable = result.unusableCells;
      if (result.firstUnusableCell) {
        const std::size_t c = *result.firstUnusableCell;
        outcome.firstUnusableAt = GridIndex(grid, w, c);
        outcome.firstUnusable = CellName(w, c) + ": " + result.firstUnusableReason;
      }
      outcome.noWhc = result.noWhcCells;
      if (result.firstNoWhcCell) {
        outcome.firstNoWhcAt = GridIndex(grid, w, *result.firstNoWhcCell);
        outcome.firstNoWhc = CellName(w, *result.firstNoWhcCell);
      }
      for (std::size_t c = 0; c < climate.cells; ++c) {
        outcome.unplaced += std::isnan(climate.latitude[c]) ? 1 : 0;
        const int column = w.x0 + static_cast<int>(c) % w.w, row = w.y0 + static_cast<int>(c) / w.w;
        const std::size_t cell =
            static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.width) +
            static_cast<std::size_t>(column);
        if (cell % sampleStride != 0) continue;
        const std::size_t at = c * years * 12;
        outcome.plausibility.AddCell(
            "column " + std::to_string(column + 1) + ", row " + std::to_string(row + 1),
            {0.0, climate.temperature.data() + at, climate.precipitation.data() + at, years, 12},
            WhcOf(climate, c, options.constants));
      }
      // std::fmin passes NaN over.
      for (const float t : climate.temperature) {
        outcome.lowestTemperature = std::fmin(outcome.lowestTemperature, t);
      }
      {
        const std::lock_guard<std::mutex> lock(mutex);
        std::optional<cli::Failure> f = rasters.classes->WriteWindow(
            w.x0, w.y0, w.w, w.h, static_cast<int>(ClassBandCount(years)), false,
            result.classes.data());
        if (!f && rasters.values) {
          f = rasters.values->WriteWindow(w.x0, w.y0, w.w, w.h,
                                          static_cast<int>(ValueBandCount(years)), true,
                                          result.values.data());
        }
        if (!f && rasters.palette) {
          f = rasters.palette->WriteWindow(w.x0, w.y0, w.w, w.h, 1, false, result.classes.data());
        }
        if (f) {
          if (!failure) failure = std::move(*f);
          queue.Stop();
          return;
        }
      }
      progress.CellsDone(climate.cells);
    }
  };
  // An exception on a thread ends the run with its message, as on the
  // main thread, never by std::terminate.
  const auto work = [&](smr::io::IndexQueue& queue) {
    try {
      simulate(queue);
    } catch (const std::bad_alloc&) {
      stop(queue, cli::Failure::Resources("out of memory while simulating a window of the grid"));
    } catch (const std::exception& e) {
      stop(queue, cli::Failure::Resources(e.what()));
    }
  };
  smr::io::RunWorkers(windows.size(), threads, work);
  progress.Stop();
  if (failure) return failure;
  for (const WindowOutcome& outcome : outcomes) {
    run.tally.Add(outcome.tally);
    if (outcome.firstUnusableAt < run.firstUnusableAt) {
      run.firstUnusableAt = outcome.firstUnusableAt;
      run.firstUnusable = outcome.firstUnusable;
    }
    run.unusable += outcome.unusable;
    run.unplaced += outcome.unplaced;
    run.lowestTemperature = std::fmin(run.lowestTemperature, outcome.lowestTemperature);
    run.plausibility.Merge(outcome.plausibility);
    if (outcome.firstNoWhcAt < run.firstNoWhcAt) {
      run.firstNoWhcAt = outcome.firstNoWhcAt;
      run.firstNoWhc = outcome.firstNoWhc;
    }
    run.noWhc += outcome.noWhc;
  }
  return std::nullopt;
}

// The files made from the finished class bands: the PNG map, the CSV of
// areas and QGIS's default styles beside the GeoTIFFs (of the classes
// present), each an OutputFile opened and written here.
std::optional<cli::Failure> WriteProducts(
    const Options& options, const Inputs& inputs, const RunOutcome& run,
    const PendingRaster& classes, std::vector<std::unique_ptr<smr::io::OutputFile>>& files) {
  const Grid& grid = inputs.temperature.grid;
  const auto writeFile = [&](const std::string& path,
                             const std::string& bytes) -> std::optional<cli::Failure> {
    files.push_back(std::make_unique<smr::io::OutputFile>(path));
    smr::io::OutputFile& file = *files.back();
    if (!file.Open() || !file.Write(bytes)) return cli::Failure::File(file.error());
    return std::nullopt;
  };
  if (!options.pngPath.empty()) {
    PresentCodes present{};
    for (std::size_t code = 0; code < present.size(); ++code) {
      present[code] = run.tally.moistureCells[code] > 0;
    }
    const std::optional<int> firstYear = inputs.temperature.firstYear
                                             ? inputs.temperature.firstYear
                                             : inputs.precipitation.firstYear;
    const MapDecoration decoration = {
        MapTitle(options.output),
        MapSubtitle(inputs.temperatureFiles, inputs.precipitationFiles, inputs.temperature.years,
                    firstYear),
        CoordinatesOf(grid)};
    const MapLayout layout = LayoutMap(grid.width, grid.height, present, decoration);
    std::vector<std::uint8_t> codes;
    if (auto f = ReadMap(classes.FirstBandName(), options.output, layout, codes)) return f;
    std::string png, error;
    if (!RenderMapPng(layout, codes, png, error)) {
      return cli::Failure::File("cannot draw " + options.pngPath + ": " + error);
    }
    if (auto f = writeFile(options.pngPath, png)) return f;
  }
  if (!options.summaryPath.empty()) {
    const bool withArea = grid.geoTransform.has_value() && !grid.crsWkt.empty();
    if (auto f = writeFile(options.summaryPath, SummaryCsv(run.tally, withArea))) return f;
  }
  const std::vector<RegimeClass> moistureClasses = PresentClasses(StationBand::Moisture, run.tally);
  if (WithStyles(options.output)) {
    if (auto f = writeFile(StylePath(options.output), PalettedStyleQml(1, moistureClasses)))
      return f;
    if (auto f =
            writeFile(TemperatureStylePath(options.output),
                      PalettedStyleQml(2, PresentClasses(StationBand::Temperature, run.tally))))
      return f;
  }
  if (!options.palettePath.empty() && WithStyles(options.palettePath)) {
    if (auto f = writeFile(StylePath(options.palettePath), PalettedStyleQml(1, moistureClasses)))
      return f;
  }
  return std::nullopt;
}

// The class bands' attribute tables, and each GeoTIFF's overviews: internal
// ones, or with --cog those of the COG each is copied to when finished.
// Classes reduce to their commonest code, values to their mean.
std::optional<cli::Failure> CompleteRasters(const Options& options, const RunOutcome& run,
                                            Rasters& rasters) {
  const bool geoTiff = !IsNetcdfName(options.output);
  if (geoTiff && !SetStationAttributeTables(rasters.classes->dataset(), run.tally)) {
    return cli::Failure::File("cannot write " + options.output +
                              ": GDAL refuses its attribute tables");
  }
  const std::pair<PendingRaster*, Resampling> kRasters[] = {
      {rasters.classes.get(), Resampling::Mode},
      {rasters.values.get(), Resampling::Average},
      {rasters.palette.get(), Resampling::Mode}};
  for (const auto& [raster, resampling] : kRasters) {
    if (raster == nullptr) continue;
    if (raster != rasters.palette.get() && !geoTiff) continue;
    if (options.cog) {
      raster->MakeCloudOptimised(resampling);
    } else if (auto f = AddInternalOverviews(raster->dataset(), resampling, raster->path())) {
      return f;
    }
  }
  return std::nullopt;
}

// Besides its window, a worker holds its own datasets of the inputs (a
// NetCDF variable's chunk cache among them), its stack and its arena of
// the C library's allocator (64 MB of address space); the run as a whole,
// GDAL's block cache and the libraries' own. GDAL ends the process when an
// allocation of its own fails, so these are had before the work starts.
constexpr std::size_t kWorkerBytes = std::size_t{96} << 20;
constexpr std::size_t kRunBytes = std::size_t{64} << 20;

// The threads of the run: those asked for (one per core by default), fewer
// when the memory for their windows cannot be had, with one warning; a
// failure when not even one window's can.
std::optional<cli::Failure> ThreadsWithMemory(const Options& options, std::size_t windowBytes,
                                              std::size_t windows, std::ostream& err,
                                              int& threads) {
  const int asked = smr::io::ThreadCount(options.threads, windows);
  const std::size_t perWorker = windowBytes + kWorkerBytes;
  // Reserved, not touched: what an address-space limit allows.
  const auto canHave = [&](int n) {
    const std::size_t bytes = kRunBytes + perWorker * static_cast<std::size_t>(n);
    return std::unique_ptr<char[]>(new (std::nothrow) char[bytes]) != nullptr;
  };
  threads = asked;
  while (threads > 0 && !canHave(threads)) threads = threads > 8 ? threads / 2 : threads - 1;
  const auto megabytes = [](std::size_t bytes) {
    return std::to_string((bytes + (1 << 20) - 1) >> 20);
  };
  if (threads == 0) {
    return cli::Failure::Resources("out of memory: a worker needs about " + megabytes(perWorker) +
                                   " MB for its window and datasets");
  }
  if (threads < asked) {
    err << "smr-grid: warning: the memory for " << asked << " threads' windows (about "
        << megabytes(perWorker * static_cast<std::size_t>(asked))
        << " MB) cannot be had; going on with " << threads << " (--threads " << threads << ")\n";
  }
  return std::nullopt;
}

// Runs the grid; the failure that stopped it, or none.
std::optional<cli::Failure> RunGrid(const Options& options, const GridEnvironment& environment) {
  KeepHdf5OutOfExit();
  GDALAllRegister();
  smr::gdal::InstallGdalErrorHandler();
  SilenceHdf5Errors();
  if (CPLGetConfigOption("GDAL_CACHEMAX", nullptr) == nullptr) GDALSetCacheMax64(kCacheBytes);

  Inputs inputs;
  if (auto f = ReadInputs(options, inputs)) return f;
  if (!options.whcPath.empty()) {
    inputs.whc.emplace();
    if (auto f = DescribeWhc(options.whcPath, options.whcScaling, inputs.temperature.grid,
                             inputs.temperatureFiles.front(), *inputs.whc))
      return f;
  }
  if (auto f = CheckOutputs(options, inputs)) return f;
  const Grid& grid = inputs.temperature.grid;
  const std::size_t years = inputs.temperature.years;
  const WindowShape shape = PlanWindowShape(grid.width, years, inputs.temperature.blockRows);
  int threads = 1;
  if (auto f = ThreadsWithMemory(options, WindowBytes(shape, years, options.values),
                                 PlanWindows(grid.width, grid.height, shape).size(),
                                 environment.err, threads)) {
    return f;
  }
  Rasters rasters;
  if (auto f = CreateRasters(options, inputs, shape, rasters)) return f;
  if (!RecordWhc(rasters.classes->dataset(), IsNetcdfName(options.output),
                 WhcMetadata(options, inputs.whc ? &*inputs.whc : nullptr))) {
    return cli::Failure::File("cannot write " + options.output + ": GDAL refuses its metadata");
  }
  if (inputs.whc && inputs.whc->warped) {
    environment.err << "smr-grid: " << inputs.whc->file
                    << " is not on the climate grid: its WHC is averaged onto it\n";
  }
  const std::uint64_t totalCells =
      static_cast<std::uint64_t>(grid.width) * static_cast<std::uint64_t>(grid.height);
  Progress progress(environment.err, environment.errIsTerminal && !options.quiet, totalCells);
  RunOutcome run;
  if (auto f = SimulateGrid(options, inputs, shape, threads, rasters, progress, run)) return f;
  if (run.tally.moistureCells[smr::kMissingCode] == totalCells) {
    return NothingSimulated(run, totalCells);
  }
  if (auto f = CompleteRasters(options, run, rasters)) return f;

  // The rasters are finished before the files made from them; every output
  // is finished, and every target known to take it, before the first is
  // put in place.
  std::vector<smr::io::RunOutput*> all = rasters.All();
  if (const smr::io::RunOutput* failed = smr::io::FinishAll(all)) {
    return cli::Failure::File(failed->error());
  }
  std::vector<std::unique_ptr<smr::io::OutputFile>> files;
  if (auto f = WriteProducts(options, inputs, run, *rasters.classes, files)) return f;
  std::vector<smr::io::RunOutput*> products;
  products.reserve(files.size());
  for (const auto& file : files) products.push_back(file.get());
  if (const smr::io::RunOutput* failed = smr::io::FinishAll(products)) {
    return cli::Failure::File(failed->error());
  }
  all.insert(all.end(), products.begin(), products.end());
  if (const smr::io::RunOutput* failed = smr::io::CommitAll(all)) {
    return cli::Failure::File(failed->error());
  }

  std::ostream& err = environment.err;
  const auto where = [&](smr::input::PlausibilityQuantity quantity) {
    switch (quantity) {
      case smr::input::PlausibilityQuantity::LowestTemperature:
        return inputs.temperatureFiles.front();
      case smr::input::PlausibilityQuantity::HighestPrecipitation:
        return inputs.precipitationFiles.front();
      case smr::input::PlausibilityQuantity::Whc:
        if (inputs.whc) return inputs.whc->file;
        break;
    }
    return std::string("smr-grid");
  };
  for (const std::string& warning : run.plausibility.Warnings(where, "cells sampled")) {
    err << warning << '\n';
  }
  if (run.unusable > 0) {
    err << "smr-grid: " << Plural(run.unusable, "cell", "cells")
        << " left missing for values the model cannot use (first at " << run.firstUnusable << ")\n";
  }
  if (run.noWhc > 0) {
    err << "smr-grid: " << Plural(run.noWhc, "cell", "cells") << " left missing: no WHC above 0 in "
        << inputs.whc->file << " (no-data or a value not above 0; first at " << run.firstNoWhc
        << ")\n";
  }
  if (run.unplaced > 0) {
    err << "smr-grid: " << Plural(run.unplaced, "cell", "cells")
        << " left missing: their centres have no latitude in WGS 84\n";
  }
  if (!options.quiet) {
    const std::uint64_t missing = run.tally.moistureCells[smr::kMissingCode];
    err << "smr-grid: " << grid.width << " x " << grid.height << " cells, "
        << Plural(years, "year", "years") << ": " << (totalCells - missing) << " simulated, "
        << missing << " missing\n";
  }
  return std::nullopt;
}

}  // namespace

int RunGridProgram(const std::vector<std::string>& arguments, const GridEnvironment& environment) {
  std::ostream& err = environment.err;
  const ParsedOptions parsed = ParseOptions(arguments);
  if (!parsed.ok) return cli::UsageError(err, "smr-grid", parsed.error);
  const Options& options = parsed.options;
  if (options.help) {
    environment.out << HelpText() << std::flush;
    return 0;
  }
  if (options.version) {
    environment.out << "smr-grid " << smr::kVersion << " (GDAL " << GDALVersionInfo("RELEASE_NAME")
                    << ")\n"
                    << std::flush;
    return 0;
  }
  if (const std::optional<cli::Failure> failure = RunGrid(options, environment)) {
    return cli::Fail(err, "smr-grid", *failure);
  }
  return 0;
}

}  // namespace grid
