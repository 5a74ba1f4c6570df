// The station table as a GIS layer: a GeoPackage point layer or one GeoJSON
// FeatureCollection, in WGS 84, with the columns of the station table as
// attributes. A station is placed only where it has a longitude: one
// without is left out and counted, never put at 0 degrees.
//
// The workers make each station's typed row (StationFeatureOf); the layer
// takes them in order. Its file is an OutputFile: written under a temporary
// name and put in place only on Commit, as every output is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/gis_layer.h"
#include "io/output_file.h"
#include "smr/input.h"
#include "smr/model.h"

namespace batch {

class GisStationLayer : public StationLayer {
 public:
  // `path` "-" is standard output, for GeoJSON only (the caller refuses a
  // GeoPackage there as a usage error).
  GisStationLayer(std::string path, GisFormat format);
  ~GisStationLayer() override;  // removes the temporary file unless committed
  GisStationLayer(const GisStationLayer&) = delete;
  GisStationLayer& operator=(const GisStationLayer&) = delete;

  [[nodiscard]] bool Open() override;
  // In station order; a row that does not match the station table's
  // columns fails the layer.
  [[nodiscard]] bool WriteStations(std::span<const StationFeature> stations) override;
  [[nodiscard]] bool Finish() override;
  [[nodiscard]] bool CheckCommittable() override;
  // Puts the finished file in place as OutputFile::Commit does; false after
  // any failure.
  [[nodiscard]] bool Commit() override;
  const std::string& error() const override { return error_; }
  const std::string& path() const override { return path_; }
  bool writesInPlace() const override;
  bool commitsToStream() const override;
  void HoldUntilCommit() override { hold_ = true; }
  std::uint64_t bytesDelivered() const override;

  std::uint64_t stationsPlaced() const { return placed_; }
  // "3 stations without a longitude left out of stations.gpkg: A, B, C";
  // empty when every station had one. At most kNamedOmissions are named.
  std::string OmissionWarning() const override;
  static constexpr std::size_t kNamedOmissions = 5;

 private:
  struct Layer;  // the GeoPackage's OGR objects
  bool Fail(std::string message);
  bool WriteFeature(const StationFeature& feature);

  std::string path_;
  GisFormat format_;
  std::unique_ptr<smr::io::OutputFile> json_;   // GeoJSON
  std::unique_ptr<smr::io::OutputFile> style_;  // GeoJSON's QGIS style beside it
  std::unique_ptr<Layer> layer_;                // GeoPackage
  bool finished_ = false;
  bool hold_ = false;  // a GeoJSON target written directly gets its bytes at Commit
  std::uint64_t placed_ = 0;
  std::uint64_t omitted_ = 0;
  std::vector<std::string> omittedNames_;
  std::string error_;
};

}  // namespace batch
