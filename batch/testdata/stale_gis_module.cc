// A GIS module built for features of another layout: the loader must refuse
// it without calling it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "batch/gis_layer.h"

extern "C" std::uint32_t smr_batch_gis_layout() { return batch::kFeatureLayout + 1; }

extern "C" batch::StationLayer* smr_batch_new_station_layer(const std::string&, batch::GisFormat) {
  std::abort();  // never to be called
}
