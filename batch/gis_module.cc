// The module smr-batch loads to write a GIS layer: GDAL is linked here, the
// rest of smr-batch is the program's own (it exports its symbols).
#include <cstdint>
#include <type_traits>

#include "batch/gis_layer.h"
#include "batch/gis_output.h"

// The layout of the features this module was built to take.
extern "C" std::uint32_t smr_batch_gis_layout() { return batch::kFeatureLayout; }

extern "C" batch::StationLayer* smr_batch_new_station_layer(const std::string& path,
                                                            batch::GisFormat format) {
  return new batch::GisStationLayer(path, format);
}

// The loader finds the entry points by their names and their types.
static_assert(std::is_same_v<decltype(&smr_batch_gis_layout), batch::GisLayout>);
static_assert(std::is_same_v<decltype(&smr_batch_new_station_layer), batch::NewStationLayer>);
