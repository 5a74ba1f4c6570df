// The raster attribute tables of a class raster's two station bands: one
// row per regime present, with the columns that GIS without QGIS's style
// read (GDAL's usages: the code as GFU_MinMax, the name as GFU_Name, the
// colour as GFU_Red, GFU_Green and GFU_Blue). A GeoTIFF keeps them in its
// sidecar OUT.aux.xml beside the category names.
#pragma once

#include <vector>

#include "grid/regime_classes.h"
#include "grid/summary.h"

class GDALDataset;
class GDALRasterBand;

namespace grid {

// The columns, in this order.
inline constexpr const char* kValueColumn = "Value";
inline constexpr const char* kNameColumn = "Name";
inline constexpr const char* kRedColumn = "Red";
inline constexpr const char* kGreenColumn = "Green";
inline constexpr const char* kBlueColumn = "Blue";

// Gives `band` the table of `classes`; false when GDAL refuses it.
[[nodiscard]] bool SetAttributeTable(GDALRasterBand& band, const std::vector<RegimeClass>& classes);

// Bands 1 and 2 of a class raster, each with the classes `tally` counts.
[[nodiscard]] bool SetStationAttributeTables(GDALDataset& dataset, const Tally& tally);

}  // namespace grid
