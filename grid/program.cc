#include "grid/program.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>

#include "cli/failure.h"
#include "gdal_priv.h"
#include "grid/cell_model.h"
#include "grid/geometry.h"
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
#include "input/text.h"
#include "io/file_identity.h"
#include "io/output_file.h"
#include "io/run_output.h"
#include "io/worker_pool.h"
#include "smr/version.h"

namespace grid {
namespace {

// GDAL's block cache, unless GDAL_CACHEMAX says otherwise: enough for the
// tiles in flight, so that memory does not grow with the grid.
constexpr std::int64_t kCacheBytes = 8 << 20;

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

// An output that is one of the inputs, or the same file as an earlier
// output, by file identity (a name not yet there: its folder and name).
std::optional<cli::Failure> CheckOutputs(const Options& options, const Inputs& inputs) {
  std::vector<std::string> outputs = {options.output, options.output + ".aux.xml"};
  if (!IsNetcdfName(options.output)) {
    outputs.insert(outputs.end(),
                   {StylePath(options.output), TemperatureStylePath(options.output)});
  }
  if (options.values) outputs.push_back(ValuesPath(options.output));
  for (const std::string* path : {&options.palettePath, &options.pngPath, &options.summaryPath}) {
    if (!path->empty()) outputs.push_back(*path);
  }
  if (!options.palettePath.empty()) outputs.push_back(StylePath(options.palettePath));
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
  for (const std::string& output : outputs) {
    const std::optional<smr::io::FileIdentity> identity = smr::io::IdentityOf(output, false);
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

// Windows are strips of whole rows holding about kCellYearsPerWindow
// cell-years (at least one row), so that a worker's memory does not grow
// with the grid, and every input strip and output strip is read or written
// once. A strip aligns with the input's strips where it can.
constexpr std::size_t kCellYearsPerWindow = 4096;

int WindowRows(int width, std::size_t years, int inputBlockRows) {
  const std::size_t perRow = static_cast<std::size_t>(width) * std::max<std::size_t>(years, 1);
  int rows = static_cast<int>(std::max<std::size_t>(1, kCellYearsPerWindow / perRow));
  rows = std::min(rows, 1 << 16);
  if (inputBlockRows > 1 && rows >= inputBlockRows) rows -= rows % inputBlockRows;
  return rows;
}

std::vector<Window> PlanWindows(int width, int height, int rows) {
  std::vector<Window> windows;
  for (int y = 0; y < height; y += rows)
    windows.push_back({0, y, width, std::min(rows, height - y)});
  return windows;
}

// What each window gives besides its bands.
struct WindowOutcome {
  Tally tally;
  std::uint64_t unusable = 0;
  std::uint64_t unplaced = 0;  // complete cells whose centre has no latitude
  std::string firstUnusable;   // "column C, row R: reason"
  std::uint64_t noWhc = 0;     // complete cells without a WHC
  std::string firstNoWhc;      // "column C, row R"
};

std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string CellName(const Window& w, std::size_t c) {
  return "column " + std::to_string(w.x0 + static_cast<int>(c) % w.w + 1) + ", row " +
         std::to_string(w.y0 + static_cast<int>(c) / w.w + 1);
}

// The station moisture regime band of the finished output, resampled to
// the map's size (nearest cell).
std::optional<cli::Failure> ReadMap(const std::string& path, const std::string& name,
                                    const MapLayout& layout, std::vector<std::uint8_t>& codes) {
  std::unique_ptr<GDALDataset> dataset(
      GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  codes.resize(static_cast<std::size_t>(layout.mapWidth) *
               static_cast<std::size_t>(layout.mapHeight));
  if (!dataset ||
      dataset->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, dataset->GetRasterXSize(),
                                          dataset->GetRasterYSize(), codes.data(), layout.mapWidth,
                                          layout.mapHeight, GDT_Byte, 0, 0, nullptr) != CE_None) {
    return cli::Failure::File("cannot read back " + name + " for the picture");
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

std::optional<cli::Failure> CreateRasters(const Options& options, const Inputs& inputs, int rows,
                                          Rasters& rasters) {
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
    if (auto f = classes.CreateGeoTiff(grid, static_cast<int>(ClassBandCount(years)), false, rows))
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
      if (auto f = values.CreateGeoTiff(grid, static_cast<int>(ValueBandCount(years)), true, rows))
        return f;
      DescribeValueBands(values.dataset(), years, firstYear);
    }
  }
  if (!options.palettePath.empty()) {
    rasters.palette = std::make_unique<PendingRaster>(options.palettePath);
    if (auto f = OpenRaster(*rasters.palette)) return f;
    if (auto f = rasters.palette->CreateGeoTiff(grid, 1, false, rows)) return f;
    DescribePaletteBand(rasters.palette->dataset());
  }
  return std::nullopt;
}

// What the windows of a run give besides their bands, added in window order.
struct RunOutcome {
  Tally tally;
  std::uint64_t unusable = 0, unplaced = 0;
  std::string firstUnusable;
  std::uint64_t noWhc = 0;
  std::string firstNoWhc;
};

// Simulates every window on the run's threads and writes its bands.
std::optional<cli::Failure> SimulateGrid(const Options& options, const Inputs& inputs, int rows,
                                         Rasters& rasters, Progress& progress, RunOutcome& run) {
  const Grid& grid = inputs.temperature.grid;
  const std::size_t years = inputs.temperature.years;
  const std::vector<Window> windows = PlanWindows(grid.width, grid.height, rows);
  std::vector<WindowOutcome> outcomes(windows.size());
  const bool withAreas = !options.summaryPath.empty();
  std::mutex mutex;  // the output datasets and `failure`
  std::optional<cli::Failure> failure;
  // Each thread reads and simulates its windows with readers of its own.
  const auto work = [&](smr::io::IndexQueue& queue) {
    WindowReader temperatureReader(inputs.temperature), precipitationReader(inputs.precipitation);
    std::optional<WhcReader> whcReader;
    if (inputs.whc) whcReader.emplace(*inputs.whc);
    const GridGeometry geometry(grid, options.latitude);
    WindowClimate climate;
    climate.years = years;
    std::vector<double> areas;
    const auto stop = [&](cli::Failure f) {
      const std::lock_guard<std::mutex> lock(mutex);
      if (!failure) failure = std::move(f);
      queue.Stop();
    };
    while (const std::optional<std::size_t> i = queue.Next()) {
      const Window& w = windows[*i];
      climate.cells = static_cast<std::size_t>(w.w) * static_cast<std::size_t>(w.h);
      if (auto f = temperatureReader.Read(w.x0, w.y0, w.w, w.h, climate.temperature))
        return stop(*f);
      if (auto f = precipitationReader.Read(w.x0, w.y0, w.w, w.h, climate.precipitation))
        return stop(*f);
      if (whcReader) {
        if (auto f = whcReader->Read(w.x0, w.y0, w.w, w.h, climate.whc)) return stop(*f);
      }
      geometry.Latitudes(w.x0, w.y0, w.w, w.h, climate.latitude);
      WindowResult result = SimulateWindow(climate, options.constants, options.values);
      if (withAreas) geometry.Areas(w.x0, w.y0, w.w, w.h, areas);
      WindowOutcome& outcome = outcomes[*i];
      outcome.tally = TallyWindow(result.classes, climate.cells, areas);
      outcome.unusable = result.unusableCells;
      if (result.firstUnusableCell) {
        outcome.firstUnusable =
            CellName(w, *result.firstUnusableCell) + ": " + result.firstUnusableReason;
      }
      outcome.noWhc = result.noWhcCells;
      if (result.firstNoWhcCell) outcome.firstNoWhc = CellName(w, *result.firstNoWhcCell);
      for (std::size_t c = 0; c < climate.cells; ++c) {
        outcome.unplaced += std::isnan(climate.latitude[c]) ? 1 : 0;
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
  smr::io::RunWorkers(windows.size(), options.threads, work);
  progress.Stop();
  if (failure) return failure;
  for (const WindowOutcome& outcome : outcomes) {
    run.tally.Add(outcome.tally);
    if (run.firstUnusable.empty()) run.firstUnusable = outcome.firstUnusable;
    run.unusable += outcome.unusable;
    run.unplaced += outcome.unplaced;
    if (run.firstNoWhc.empty()) run.firstNoWhc = outcome.firstNoWhc;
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
  if (!IsNetcdfName(options.output)) {
    if (auto f = writeFile(StylePath(options.output), PalettedStyleQml(1, moistureClasses)))
      return f;
    if (auto f =
            writeFile(TemperatureStylePath(options.output),
                      PalettedStyleQml(2, PresentClasses(StationBand::Temperature, run.tally))))
      return f;
  }
  if (!options.palettePath.empty()) {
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

// Runs the grid; the failure that stopped it, or none.
std::optional<cli::Failure> RunGrid(const Options& options, const GridEnvironment& environment) {
  GDALAllRegister();
  CPLSetErrorHandler(CPLQuietErrorHandler);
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
  const int rows = WindowRows(grid.width, years, inputs.temperature.blockRows);
  Rasters rasters;
  if (auto f = CreateRasters(options, inputs, rows, rasters)) return f;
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
  if (auto f = SimulateGrid(options, inputs, rows, rasters, progress, run)) return f;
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
