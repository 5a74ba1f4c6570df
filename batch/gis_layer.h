// The station table as a GIS layer, as smr-batch's program sees it: the
// formats, the layer's interface and the module that writes it. The layer
// is written by a module on GDAL, loaded only by a run that asks for one,
// so that every other run needs neither GDAL nor the memory its libraries
// take; builds without GDAL have no module and say so.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "io/output_file.h"
#include "io/run_output.h"
#include "smr/input.h"
#include "smr/model.h"

namespace batch {

enum class GisFormat : std::uint8_t { GeoPackage, GeoJson };

// By the extension, case-blind: ".gpkg", ".geojson"; nothing otherwise.
std::optional<GisFormat> GisFormatByExtension(std::string_view path);

// Appends one line: {"type":"Feature","geometry":{"type":"Point",
// "coordinates":[longitude,latitude]},"properties":{...}} with the station
// table's columns and values as JSON Lines has them; "geometry":null for a
// station without a longitude. `facts` as for AppendStationRows.
void AppendStationFeature(std::string_view stationName,
                          std::span<const smr::input::RecordFacts> facts,
                          const smr::StationResult& result, std::string& out);

// The fixed text of those lines, which the layer reads back.
namespace feature_line {
inline constexpr std::string_view kFeatureStart = R"({"type":"Feature","geometry":)";
inline constexpr std::string_view kNoGeometry = "null";
inline constexpr std::string_view kPointStart = R"({"type":"Point","coordinates":[)";
inline constexpr std::string_view kProperties = R"(,"properties":)";
}  // namespace feature_line

// A layer taking the lines of AppendStationFeature in station order, and,
// like an OutputFile, written under a temporary name and put in place only
// on Commit (batch/gis_output.h has the details).
// Its Finish ends the collection or the layer's transaction and closes the
// file; it is rewritten in place (writesInPlace) for a file with several
// links, and a GeoPackage also for a device or a FIFO; only a GeoJSON target
// written directly has bytes delivered before Commit.
class StationLayer : public smr::io::OutputStream, public smr::io::RunOutput {
 public:
  // Names a few of the stations left out for want of a longitude; empty
  // when there were none.
  virtual std::string OmissionWarning() const = 0;
};

// Whether this build has the module.
bool GisLayersBuilt();

// A layer for `path` ("-": standard output, GeoJSON only), not yet open;
// null with `error` ("cannot write PATH: ...") when the module cannot be
// loaded.
std::unique_ptr<StationLayer> LoadStationLayer(const std::string& path, GisFormat format,
                                               std::string& error);

// The module's one entry point, found by this name.
using NewStationLayer = StationLayer* (*)(const std::string& path, GisFormat format);
inline constexpr const char* kNewStationLayer = "smr_batch_new_station_layer";

}  // namespace batch
