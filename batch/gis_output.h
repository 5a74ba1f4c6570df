// The station table as a GIS layer: a GeoPackage point layer or one GeoJSON
// FeatureCollection, in WGS 84, with the columns of the station table as
// attributes. A station is placed only where it has a longitude: one
// without is left out and counted, never put at 0 degrees.
//
// The workers render each station as one GeoJSON Feature line
// (AppendStationFeature); the layer, an OutputStream like any table's
// file, takes those lines in order. Like an OutputFile it is written under a
// temporary name and renamed only on Commit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/output_file.h"
#include "batch/record_facts.h"
#include "smr/model.h"

namespace batch {

enum class GisFormat : std::uint8_t { GeoPackage, GeoJson };

// By the extension, case-blind: ".gpkg", ".geojson"; nothing otherwise.
std::optional<GisFormat> GisFormatByExtension(std::string_view path);

// Appends one line: {"type":"Feature","geometry":{"type":"Point",
// "coordinates":[longitude,latitude]},"properties":{...}} with the station
// table's columns and values as JSON Lines has them; "geometry":null for a
// station without a longitude. `facts` as for AppendStationRows.
void AppendStationFeature(std::string_view stationName, std::span<const RecordFacts> facts,
                          const smr::StationResult& result, std::string& out);

class GisStationLayer : public OutputStream {
 public:
  // `path` "-" is standard output, for GeoJSON only (the caller refuses a
  // GeoPackage there as a usage error).
  GisStationLayer(std::string path, GisFormat format);
  ~GisStationLayer() override;  // removes the temporary file unless committed
  GisStationLayer(const GisStationLayer&) = delete;
  GisStationLayer& operator=(const GisStationLayer&) = delete;

  [[nodiscard]] bool Open();
  // Whole lines of AppendStationFeature, in station order.
  [[nodiscard]] bool Write(std::string_view lines) override;
  // Ends the collection or the layer's transaction and closes the file.
  [[nodiscard]] bool Finish();
  // Renames the finished file into place; false after any failure.
  [[nodiscard]] bool Commit();
  const std::string& error() const override { return error_; }

  std::uint64_t stationsPlaced() const { return placed_; }
  // "3 stations without a longitude left out of stations.gpkg: A, B, C";
  // empty when every station had one. At most kNamedOmissions are named.
  std::string OmissionWarning() const;
  static constexpr std::size_t kNamedOmissions = 5;

 private:
  struct Layer;  // the GeoPackage's OGR objects
  bool Fail(std::string message);
  bool WriteFeature(std::string_view line);

  std::string path_;
  GisFormat format_;
  std::unique_ptr<OutputFile> json_;  // GeoJSON
  std::unique_ptr<Layer> layer_;      // GeoPackage
  std::string pending_;               // a line not yet complete
  bool finished_ = false;
  std::uint64_t placed_ = 0;
  std::uint64_t omitted_ = 0;
  std::vector<std::string> omittedNames_;
  std::string error_;
};

}  // namespace batch
