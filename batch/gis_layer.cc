#include "batch/gis_layer.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cmath>

#include "input/text.h"
#include "io/file_identity.h"

namespace batch {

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
  std::string why;
  for (const std::string& candidate : modules) {
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* message = ::dlerror();
      if (why.empty() || ::access(candidate.c_str(), F_OK) == 0) {
        why = message != nullptr ? message : candidate;
      }
      continue;
    }
    // Never closed: the layer's code lives there until the process ends.
    const auto layout = reinterpret_cast<GisLayout>(::dlsym(module, kGisLayout));
    if (layout == nullptr || layout() != kFeatureLayout) {
      why = candidate + " is the module of another smr-batch (built with it, it would match)";
      continue;
    }
    const auto make = reinterpret_cast<NewStationLayer>(::dlsym(module, kNewStationLayer));
    if (make == nullptr) {
      why = candidate + " has no layer";
      continue;
    }
    return std::unique_ptr<StationLayer>(make(path, format));
  }
  error = "cannot write " + path + ": the GIS support cannot be loaded (" + why + ")";
  return nullptr;
}

#ifdef SMR_GIS_MODULE

bool GisLayersBuilt() { return true; }

std::unique_ptr<StationLayer> LoadStationLayer(const std::string& path, GisFormat format,
                                               std::string& error) {
  // Beside the program in the build tree, under the library folder once
  // installed.
  std::array<char, 4096> self{};
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  const std::string folder =
      length > 0 ? smr::io::FolderOf(std::string(self.data(), static_cast<std::size_t>(length)))
                 : "";
  return LoadStationLayerFrom({folder + SMR_GIS_MODULE, folder + SMR_GIS_MODULE_INSTALLED}, path,
                              format, error);
}

#else

bool GisLayersBuilt() { return false; }

std::unique_ptr<StationLayer> LoadStationLayer(const std::string& path, GisFormat,
                                               std::string& error) {
  error = "cannot write " + path + ": this smr-batch is built without GIS support";
  return nullptr;
}

#endif

}  // namespace batch
