/*
 * Turns station results into typed features and finds the writer that puts them in a GIS file. A
 * feature is built from the same columns and values as the station table. The writer is made by a
 * shared module: its possible places are worked out from the running program, each is opened and
 * checked in turn, and the first that passes makes the layer. Failures come back as a null pointer
 * with the reason in `error`. A build without the module keeps the same functions, which then only
 * refuse.
 */
#include "batch/gis_layer.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>

#include "input/text.h"
#include "io/file_identity.h"

namespace batch {

// Only the ending decides: "a.GPKG" gives GeoPackage, while "a.json" gives nothing.
std::optional<GisFormat> GisFormatByExtension(std::string_view path) {
  const std::string lower = smr::input::ToLowerAscii(path);
  if (lower.ends_with(".gpkg")) return GisFormat::GeoPackage;
  if (lower.ends_with(".geojson")) return GisFormat::GeoJson;
  return std::nullopt;
}

StationFeature StationFeatureOf(std::string_view stationName,
                                std::span<const smr::input::RecordFacts> facts,
                                const smr::StationResult& result, std::optional<float> whc) {
  StationFeature feature;
  feature.values = StationValues(stationName, facts, result, whc);
  // The point is where the row's own columns say.
  const std::vector<RowColumn>& columns = StationColumns(whc.has_value());
  // Values and columns are paired by index, so both must come from the same choice of `whc`. A
  // null longitude fails the kind test and leaves `longitude` empty.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const RowValue& value = feature.values[i];
    if (value.kind != RowValue::Kind::Coordinate) continue;
    if (columns[i].name == "longitude") feature.longitude = value.coordinate;
    if (columns[i].name == "latitude") feature.latitude = value.coordinate;
  }
  return feature;
}

std::unique_ptr<StationLayer> LoadStationLayerFrom(const std::vector<std::string>& modules,
                                                   const std::string& path, GisFormat format,
                                                   std::string& error) {
  // Why each place failed, all of them named when none loads.
  std::string tried;
  // Collects the reasons in the order tried, as in "a.so: it has no layer; b.so: it cannot be
  // loaded".
  const auto fail = [&tried](const std::string& candidate, std::string why) {
    if (!tried.empty()) tried += "; ";
    // dlerror names the file itself, mostly.
    if (why.find(candidate) == std::string::npos) why = candidate + ": " + why;
    tried += why;
  };
  for (const std::string& candidate : modules) {
    // RTLD_NOW makes an unresolved symbol fail here, where the next candidate can still be tried,
    // and not at a later call.
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      // dlerror clears its message when read, so it is called once and the result kept.
      const char* message = ::dlerror();
      fail(candidate, message != nullptr ? message : "it cannot be loaded");
      continue;
    }
    // Never closed: the layer's code lives there until the process ends.
    const auto layout = reinterpret_cast<GisLayout>(::dlsym(module, kGisLayout));
    // Checked before the layer's maker is even looked up, since features of another layout would
    // be misread.
    if (layout == nullptr || layout() != kFeatureLayout) {
      fail(candidate, "it is the module of another smr-batch (built with it, it would match)");
      continue;
    }
    const auto make = reinterpret_cast<NewStationLayer>(::dlsym(module, kNewStationLayer));
    if (make == nullptr) {
      fail(candidate, "it has no layer");
      continue;
    }
    return std::unique_ptr<StationLayer>(make(path, format));
  }
  if (modules.empty()) tried = "no place to look for it";
  error = "cannot write " + path + ": the GIS support cannot be loaded (" + tried + ")";
  return nullptr;
}

#ifdef SMR_GIS_MODULE

bool GisLayersBuilt() { return true; }

namespace {

std::vector<std::string> GisModulePlaces(std::string& why) {
  // The build tree's program takes the build tree's module; any other copy
  // the module of its install, in the library folder that the install put
  // beside its program folder. Never beside the program itself, nor any
  // place the current folder or the environment could change.
  struct stat running {};
  struct stat built {};
  // Device and inode identify the file itself, so a link to the built program still matches, while
  // a copy does not.
  if (::stat("/proc/self/exe", &running) == 0 && ::stat(SMR_BATCH_BUILT, &built) == 0 &&
      running.st_dev == built.st_dev && running.st_ino == built.st_ino) {
    return {SMR_GIS_MODULE_BUILT};
  }
  std::array<char, 4096> self{};
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0) {
    why = "the program's own file is unknown";
    return {};
  }
  // readlink writes no terminating NUL; the length alone bounds the text.
  const std::string program(self.data(), static_cast<std::size_t>(length));
  return {std::filesystem::path(smr::io::FolderOf(program) + SMR_GIS_MODULE_INSTALLED)
              .lexically_normal()
              .string()};
}

}  // namespace

std::unique_ptr<StationLayer> LoadStationLayer(const std::string& path, GisFormat format,
                                               std::string& error) {
  std::string why;
  const std::vector<std::string> places = GisModulePlaces(why);
  // Handled here so that the message carries the specific reason in `why`.
  if (places.empty()) {
    error = "cannot write " + path + ": the GIS support cannot be loaded (" + why + ")";
    return nullptr;
  }
  return LoadStationLayerFrom(places, path, format, error);
}

#else

bool GisLayersBuilt() { return false; }

// Same signature as with the module, so callers need no conditional code.
std::unique_ptr<StationLayer> LoadStationLayer(const std::string& path, GisFormat,
                                               std::string& error) {
  error = "cannot write " + path + ": this smr-batch is built without GIS support";
  return nullptr;
}

#endif

}  // namespace batch
