// The QGIS style of a class raster: a QML file that QGIS loads with the
// layer as its default style when it lies beside the file with the same name
// and the extension .qml (regimes.tif: regimes.qml). It draws one band
// through QGIS's paletted renderer, a class per regime present with its
// colour and name; no-data cells and codes outside the classes stay
// transparent. QGIS looks for no such file beside a NetCDF variable.
#pragma once

#include <string>
#include <vector>

#include "grid/regime_classes.h"

namespace grid {

// Where QGIS looks for the default style of the raster at `path`: the name
// up to its last dot, then ".qml" ("a/regimes.tif" gives "a/regimes.qml",
// "a/regimes" gives "a/regimes.qml").
std::string StylePath(const std::string& path);

// The style of a class raster's band 2 that a user loads by hand:
// "a/regimes.tif" gives "a/regimes_temperature.qml".
std::string TemperatureStylePath(const std::string& path);

// The QML of a paletted renderer on `band` (from 1) with `classes` in order.
std::string PalettedStyleQml(int band, const std::vector<RegimeClass>& classes);

}  // namespace grid
