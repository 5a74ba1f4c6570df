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
#include "grid/options.h"
#include "grid/png_map.h"
#include "grid/progress.h"
#include "grid/raster_input.h"
#include "grid/raster_output.h"
#include "grid/summary.h"
#include "input/text.h"
#include "io/output_file.h"
#include "io/worker_pool.h"

#ifndef SMR_VERSION
#define SMR_VERSION "unknown"
#endif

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

std::optional<cli::Failure> CheckOutputsAreNotInputs(const std::vector<std::string>& outputs,
                                                     const std::vector<std::string>& inputs) {
  for (const std::string& output : outputs) {
    struct stat o {};
    if (::stat(output.c_str(), &o) != 0) continue;
    for (const std::string& input : inputs) {
      struct stat i {};
      if (::stat(input.c_str(), &i) == 0 && i.st_dev == o.st_dev && i.st_ino == o.st_ino) {
        return cli::Failure::Usage(output + " is an output and also an input (" + input + ")");
      }
    }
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
};

std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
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

int Fail(const GridEnvironment& environment, const cli::Failure& failure) {
  return cli::Fail(environment.err, "smr-grid", failure);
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
    environment.out << "smr-grid " << SMR_VERSION << " (GDAL " << GDALVersionInfo("RELEASE_NAME")
                    << ")\n"
                    << std::flush;
    return 0;
  }

  GDALAllRegister();
  CPLSetErrorHandler(CPLQuietErrorHandler);
  if (CPLGetConfigOption("GDAL_CACHEMAX", nullptr) == nullptr) GDALSetCacheMax64(kCacheBytes);

  std::vector<std::string> lists;
  std::vector<std::string> temperatureFiles, precipitationFiles;
  if (std::optional<cli::Failure> f =
          ExpandInputs(options.temperature, "--temperature", temperatureFiles, lists))
    return Fail(environment, *f);
  if (std::optional<cli::Failure> f =
          ExpandInputs(options.precipitation, "--precipitation", precipitationFiles, lists))
    return Fail(environment, *f);
  VariableLayout temperature, precipitation;
  if (std::optional<cli::Failure> f = DescribeVariable(Variable::Temperature, temperatureFiles,
                                                       options.temperatureScaling, temperature))
    return Fail(environment, *f);
  if (std::optional<cli::Failure> f = DescribeVariable(Variable::Precipitation, precipitationFiles,
                                                       options.precipitationScaling, precipitation))
    return Fail(environment, *f);
  const std::string& tName = temperatureFiles.front();
  const std::string& pName = precipitationFiles.front();
  if (std::optional<cli::Failure> f =
          CheckSameGrid(temperature.grid, tName, precipitation.grid, pName))
    return Fail(environment, *f);
  if (temperature.years != precipitation.years) {
    return Fail(environment,
                cli::Failure::RefusedInput(
                    pName + ": " + Plural(precipitation.years, "year", "years") +
                    " of months where " + tName + " has " + std::to_string(temperature.years)));
  }
  if (temperature.firstYear && precipitation.firstYear &&
      *temperature.firstYear != *precipitation.firstYear) {
    return Fail(environment, cli::Failure::RefusedInput(pName + ": starts in " +
                                                        std::to_string(*precipitation.firstYear) +
                                                        " where " + tName + " starts in " +
                                                        std::to_string(*temperature.firstYear)));
  }
  const Grid& grid = temperature.grid;
  if (std::optional<cli::Failure> f = CheckGeoreferencing(grid, tName, options.latitude))
    return Fail(environment, *f);

  std::vector<std::string> outputs = {options.output, options.output + ".aux.xml"};
  if (options.values) outputs.push_back(ValuesPath(options.output));
  for (const std::string* path : {&options.palettePath, &options.pngPath, &options.summaryPath}) {
    if (!path->empty()) outputs.push_back(*path);
  }
  std::vector<std::string> inputs = lists;
  inputs.insert(inputs.end(), temperature.paths.begin(), temperature.paths.end());
  inputs.insert(inputs.end(), precipitation.paths.begin(), precipitation.paths.end());
  if (std::optional<cli::Failure> f = CheckOutputsAreNotInputs(outputs, inputs))
    return Fail(environment, *f);

  const std::size_t years = temperature.years;
  const std::optional<int> firstYear =
      temperature.firstYear ? temperature.firstYear : precipitation.firstYear;
  const int rows = WindowRows(grid.width, years, temperature.blockRows);
  PendingRaster classes(options.output);
  if (IsNetcdfName(options.output)) {
    if (std::optional<cli::Failure> f = classes.CreateNetcdf(grid, years, firstYear, false))
      return Fail(environment, *f);
  } else {
    if (std::optional<cli::Failure> f =
            classes.CreateGeoTiff(grid, static_cast<int>(ClassBandCount(years)), false, rows))
      return Fail(environment, *f);
    DescribeClassBands(classes.dataset(), firstYear);
  }
  std::unique_ptr<PendingRaster> values, palette;
  if (options.values) {
    values = std::make_unique<PendingRaster>(ValuesPath(options.output));
    if (IsNetcdfName(options.output)) {
      if (std::optional<cli::Failure> f = values->CreateNetcdf(grid, years, firstYear, true))
        return Fail(environment, *f);
    } else {
      if (std::optional<cli::Failure> f =
              values->CreateGeoTiff(grid, static_cast<int>(ValueBandCount(years)), true, rows))
        return Fail(environment, *f);
      DescribeValueBands(values->dataset(), years, firstYear);
    }
  }
  if (!options.palettePath.empty()) {
    palette = std::make_unique<PendingRaster>(options.palettePath);
    if (std::optional<cli::Failure> f = palette->CreateGeoTiff(grid, 1, false, rows))
      return Fail(environment, *f);
    DescribePaletteBand(palette->dataset());
  }

  const std::vector<Window> windows = PlanWindows(grid.width, grid.height, rows);
  std::vector<WindowOutcome> outcomes(windows.size());
  const std::uint64_t totalCells =
      static_cast<std::uint64_t>(grid.width) * static_cast<std::uint64_t>(grid.height);
  const bool withAreas = !options.summaryPath.empty();
  std::mutex mutex;  // the output datasets and `failure`
  std::optional<cli::Failure> failure;
  Progress progress(err, environment.errIsTerminal && !options.quiet, totalCells);
  // Each thread reads and simulates its windows with readers of its own.
  const auto work = [&](smr::io::IndexQueue& queue) {
    WindowReader temperatureReader(temperature), precipitationReader(precipitation);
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
      if (std::optional<cli::Failure> f =
              temperatureReader.Read(w.x0, w.y0, w.w, w.h, climate.temperature))
        return stop(*f);
      if (std::optional<cli::Failure> f =
              precipitationReader.Read(w.x0, w.y0, w.w, w.h, climate.precipitation))
        return stop(*f);
      geometry.Latitudes(w.x0, w.y0, w.w, w.h, climate.latitude);
      WindowResult result = SimulateWindow(climate, options.constants, options.values);
      if (withAreas) geometry.Areas(w.x0, w.y0, w.w, w.h, areas);
      WindowOutcome& outcome = outcomes[*i];
      outcome.tally = TallyWindow(result.classes, climate.cells, areas);
      outcome.unusable = result.unusableCells;
      if (result.firstUnusableCell) {
        const std::size_t c = *result.firstUnusableCell;
        outcome.firstUnusable = "column " + std::to_string(w.x0 + static_cast<int>(c) % w.w + 1) +
                                ", row " + std::to_string(w.y0 + static_cast<int>(c) / w.w + 1) +
                                ": " + result.firstUnusableReason;
      }
      for (std::size_t c = 0; c < climate.cells; ++c) {
        outcome.unplaced += std::isnan(climate.latitude[c]) ? 1 : 0;
      }
      {
        const std::lock_guard<std::mutex> lock(mutex);
        std::optional<cli::Failure> f =
            classes.WriteWindow(w.x0, w.y0, w.w, w.h, static_cast<int>(ClassBandCount(years)),
                                false, result.classes.data());
        if (!f && values) {
          f = values->WriteWindow(w.x0, w.y0, w.w, w.h, static_cast<int>(ValueBandCount(years)),
                                  true, result.values.data());
        }
        if (!f && palette) {
          f = palette->WriteWindow(w.x0, w.y0, w.w, w.h, 1, false, result.classes.data());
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
  if (failure) return Fail(environment, *failure);

  Tally tally;
  std::uint64_t unusable = 0, unplaced = 0;
  std::string firstUnusable;
  for (const WindowOutcome& outcome : outcomes) {
    tally.Add(outcome.tally);
    if (firstUnusable.empty()) firstUnusable = outcome.firstUnusable;
    unusable += outcome.unusable;
    unplaced += outcome.unplaced;
  }
  for (PendingRaster* raster : {&classes, values.get(), palette.get()}) {
    if (raster == nullptr) continue;
    if (std::optional<cli::Failure> f = raster->Close()) return Fail(environment, *f);
  }

  std::vector<std::unique_ptr<smr::io::OutputFile>> files;
  const auto writeFile = [&](const std::string& path,
                             const std::string& bytes) -> std::optional<cli::Failure> {
    files.push_back(std::make_unique<smr::io::OutputFile>(path));
    smr::io::OutputFile& file = *files.back();
    if (!file.Open() || !file.Write(bytes) || !file.Finish())
      return cli::Failure::File(file.error());
    return std::nullopt;
  };
  if (!options.pngPath.empty()) {
    PresentCodes present{};
    for (std::size_t code = 0; code < present.size(); ++code) {
      present[code] = tally.moistureCells[code] > 0;
    }
    const MapLayout layout = LayoutMap(grid.width, grid.height, present);
    std::vector<std::uint8_t> codes;
    if (std::optional<cli::Failure> f =
            ReadMap(classes.FirstBandName(), options.output, layout, codes))
      return Fail(environment, *f);
    std::string png, error;
    if (!RenderMapPng(layout, codes, png, error)) {
      return Fail(environment, cli::Failure::File("cannot draw " + options.pngPath + ": " + error));
    }
    if (std::optional<cli::Failure> f = writeFile(options.pngPath, png))
      return Fail(environment, *f);
  }
  if (!options.summaryPath.empty()) {
    const bool withArea = grid.geoTransform.has_value() && !grid.crsWkt.empty();
    if (std::optional<cli::Failure> f = writeFile(options.summaryPath, SummaryCsv(tally, withArea)))
      return Fail(environment, *f);
  }
  for (PendingRaster* raster : {&classes, values.get(), palette.get()}) {
    if (raster == nullptr) continue;
    if (std::optional<cli::Failure> f = raster->Commit()) return Fail(environment, *f);
  }
  for (const std::unique_ptr<smr::io::OutputFile>& file : files) {
    if (!file->Commit()) return Fail(environment, cli::Failure::File(file->error()));
  }

  if (unusable > 0) {
    err << "smr-grid: " << Plural(unusable, "cell", "cells")
        << " left missing for values the model cannot use (first at " << firstUnusable << ")\n";
  }
  if (unplaced > 0) {
    err << "smr-grid: " << Plural(unplaced, "cell", "cells")
        << " left missing: their centres have no latitude in WGS 84\n";
  }
  if (!options.quiet) {
    const std::uint64_t missing = tally.moistureCells[smr::kMissingCode];
    err << "smr-grid: " << grid.width << " x " << grid.height << " cells, "
        << Plural(years, "year", "years") << ": " << (totalCells - missing) << " simulated, "
        << missing << " missing\n";
  }
  return 0;
}

}  // namespace grid
