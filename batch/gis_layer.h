// The station table as a GIS layer, as smr-batch's program sees it: the
// formats, the typed stations the layer takes, the layer's interface and
// the module that writes it. The layer is written by a module on GDAL,
// loaded only by a run that asks for one, so that every other run needs
// neither GDAL nor the memory its libraries take; builds without GDAL have
// no module and say so.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/writers.h"
#include "io/run_output.h"
#include "smr/input.h"
#include "smr/model.h"

namespace batch {

enum class GisFormat : std::uint8_t { GeoPackage, GeoJson };

// By the extension, case-blind: ".gpkg", ".geojson"; nothing otherwise.
std::optional<GisFormat> GisFormatByExtension(std::string_view path);

// One station as a layer takes it: its row of the station table, and its
// point where it has a longitude.
struct StationFeature {
  std::optional<double> longitude;  // none: the station is left out of the layer
  double latitude = 0.0;
  std::vector<RowValue> values;  // in the order of StationColumns()
};

// The feature of one simulated station; `facts` and `whc` as for
// AppendStationRows.
StationFeature StationFeatureOf(std::string_view stationName,
                                std::span<const smr::input::RecordFacts> facts,
                                const smr::StationResult& result,
                                std::optional<float> whc = std::nullopt);

// The layout of the features that the program hands the module, which the
// module reports and the loader compares with its own: a module built with
// other structures is refused, never called. Raise kFeatureLayoutVersion
// when the meaning of the values changes without their sizes.
inline constexpr std::uint32_t kFeatureLayoutVersion = 2;
inline constexpr std::uint32_t kFeatureLayout = (kFeatureLayoutVersion << 24) |
                                                static_cast<std::uint32_t>(sizeof(RowValue) << 12) |
                                                static_cast<std::uint32_t>(sizeof(StationFeature));
static_assert(sizeof(RowValue) < (1u << 12) && sizeof(StationFeature) < (1u << 12));

// A layer taking the stations in station order, written under a temporary
// name and put in place only on Commit (batch/gis_output.h has the
// details). Its Finish ends the collection or the layer's transaction and
// closes the file; it is rewritten in place (writesInPlace) for a file with
// several links, and a GeoPackage also for a device or a FIFO; only a
// GeoJSON target written directly has bytes delivered before Commit.
class StationLayer : public smr::io::RunOutput {
 public:
  // False when they could not be written; error() then says why.
  [[nodiscard]] virtual bool WriteStations(std::span<const StationFeature> stations) = 0;
  // The layer's columns are StationColumns(withWhc): set before Open.
  void SetWhcColumn(bool withWhc) { withWhc_ = withWhc; }
  bool withWhc() const { return withWhc_; }
  // Names a few of the stations left out for want of a longitude; empty
  // when there were none.
  virtual std::string OmissionWarning() const = 0;

 private:
  bool withWhc_ = false;
};

// Whether this build has the module.
bool GisLayersBuilt();

// A layer for `path` ("-": standard output, GeoJSON only), not yet open;
// null with `error` ("cannot write PATH: ...") when the module cannot be
// loaded, or is one of another layout.
std::unique_ptr<StationLayer> LoadStationLayer(const std::string& path, GisFormat format,
                                               std::string& error);
// The same from the first of `modules` that loads.
std::unique_ptr<StationLayer> LoadStationLayerFrom(const std::vector<std::string>& modules,
                                                   const std::string& path, GisFormat format,
                                                   std::string& error);

// The module's entry points, found by these names: its layout, and a new layer.
using GisLayout = std::uint32_t (*)();
inline constexpr const char* kGisLayout = "smr_batch_gis_layout";
using NewStationLayer = StationLayer* (*)(const std::string& path, GisFormat format);
inline constexpr const char* kNewStationLayer = "smr_batch_new_station_layer";

}  // namespace batch
