// The default style of the station layer in QGIS: every station a point in
// the colour of its station moisture regime (smr/colours.h), labelled with
// its name. A GeoPackage holds it in QGIS's table of styles, layer_styles,
// marked as the layer's default, which QGIS applies when it opens the
// layer; a GeoJSON file has it beside it as FILE.qml (the name up to its
// last dot, then .qml), which QGIS loads the same way.
#pragma once

#include <string>
#include <string_view>

class GDALDataset;

namespace batch {

// The station table's columns the style reads.
inline constexpr const char* kRegimeField = "moisture_regime";
inline constexpr const char* kNameField = "station";

// The style as QGIS reads it (QML) and as other GIS do (SLD 1.1), a
// category per moisture regime.
std::string StationLayerQml();
std::string StationLayerSld(std::string_view layerName);

// Where QGIS looks for the style of the layer file at `path`.
std::string LayerStylePath(const std::string& path);

// Adds the table layer_styles, with QGIS's columns, to a GeoPackage, and in
// it the style as the default of `layerName` (its geometry in
// `geometryColumn`). False with `error` when GDAL fails.
[[nodiscard]] bool AddDefaultStyle(GDALDataset& dataset, const std::string& layerName,
                                   const std::string& geometryColumn, std::string& error);

}  // namespace batch
