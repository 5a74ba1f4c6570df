#include "batch/gis_layer.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>

#include "batch/writers.h"
#include "input/text.h"
#include "io/file_identity.h"

namespace batch {
namespace {

// The text of a number the row gives for `key` (a top-level key: its quote
// follows a comma, which no quote inside a JSON string does unescaped).
std::string_view NumberOf(std::string_view row, std::string_view key) {
  const std::string pattern = ",\"" + std::string(key) + "\":";
  const std::size_t at = row.find(pattern);
  if (at == std::string_view::npos) return {};
  const std::size_t start = at + pattern.size();
  const std::size_t end = row.find_first_of(",}", start);
  return row.substr(start, end - start);
}

}  // namespace

std::optional<GisFormat> GisFormatByExtension(std::string_view path) {
  const std::string lower = smr::input::ToLowerAscii(path);
  if (lower.ends_with(".gpkg")) return GisFormat::GeoPackage;
  if (lower.ends_with(".geojson")) return GisFormat::GeoJson;
  return std::nullopt;
}

void AppendStationFeature(std::string_view stationName,
                          std::span<const smr::input::RecordFacts> facts,
                          const smr::StationResult& result, std::string& out) {
  std::string row;
  AppendStationRows(OutputKind::Stations, OutputFormat::JsonLines, stationName, facts, result, row);
  while (!row.empty() && row.back() == '\n') row.pop_back();
  out += feature_line::kFeatureStart;
  // The table says whether the longitude is known: null when it is not.
  const std::string_view longitude = NumberOf(row, "longitude");
  if (!longitude.empty() && longitude != "null") {
    // The point is where the row's own columns say.
    out += feature_line::kPointStart;
    out += NumberOf(row, "longitude");
    out += ',';
    out += NumberOf(row, "latitude");
    out += "]}";
  } else {
    out += feature_line::kNoGeometry;
  }
  out += feature_line::kProperties;
  out += row;
  out += "}\n";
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
  std::string why;
  for (const std::string& candidate :
       {folder + SMR_GIS_MODULE, folder + SMR_GIS_MODULE_INSTALLED}) {
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* message = ::dlerror();
      if (why.empty() || ::access(candidate.c_str(), F_OK) == 0) {
        why = message != nullptr ? message : candidate;
      }
      continue;
    }
    // Never closed: the layer's code lives there until the process ends.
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

#else

bool GisLayersBuilt() { return false; }

std::unique_ptr<StationLayer> LoadStationLayer(const std::string& path, GisFormat,
                                               std::string& error) {
  error = "cannot write " + path + ": this smr-batch is built without GIS support";
  return nullptr;
}

#endif

}  // namespace batch
