/*
 * Builds the path and the text of a QGIS style without touching the disk: both come back as
 * strings, and the writing is left to the caller. The two path functions drop the extension by one
 * shared rule, so a raster's styles lie side by side under the same stem. The QML is joined from a
 * fixed head, one palette entry per class in the order given, and a fixed tail.
 */
#include "grid/qgis_style.h"

#include <cstdio>
#include <string_view>

#include "plots/escape.h"

namespace grid {
namespace {

std::string Hex(const smr::Colour& c) {
  // Room for "#", six hex digits and the terminating zero.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
  return text;
}

// The path without the extension that QGIS drops: what follows the name's
// last dot, as in "regimes.v2.tif".
std::string Stem(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // A dot in a directory or at the start of the name begins no extension: in "maps.d/regimes" the
  // dot is at 4 and the name starts at 7, so the path stays whole.
  const bool hasExtension = dot != std::string::npos && dot > start;
  return path.substr(0, hasExtension ? dot : path.size());
}

}  // namespace

std::string StylePath(const std::string& path) { return Stem(path).append(".qml"); }

std::string TemperatureStylePath(const std::string& path) {
  return Stem(path).append("_temperature.qml");
}

std::string PalettedStyleQml(int band, const std::vector<RegimeClass>& classes) {
  std::string qml =
      "<!DOCTYPE qgis PUBLIC 'http://mrcc.com/qgis.dtd' 'SYSTEM'>\n"
      "<qgis version=\"3.22.0\" styleCategories=\"AllStyleCategories\""
      " hasScaleBasedVisibilityFlag=\"0\" minScale=\"1e+08\" maxScale=\"0\">\n"
      "  <pipe>\n"
      "    <provider>\n"
      // Classes are never blended: nearest cell at every scale.
      "      <resampling enabled=\"false\" zoomedInResamplingMethod=\"nearestNeighbour\""
      " zoomedOutResamplingMethod=\"nearestNeighbour\" maxOversampling=\"2\"/>\n"
      "    </provider>\n";
  qml.append("    <rasterrenderer type=\"paletted\" band=\"")
      .append(std::to_string(band))
      .append("\" opacity=\"1\" alphaBand=\"-1\" nodataColor=\"\">\n")
      .append("      <rasterTransparency/>\n")
      .append("      <colorPalette>\n");
  // Without classes the palette element stays empty and the document is still complete. Names are
  // escaped because a raw quote or "<" would break the attribute they stand in.
  for (const RegimeClass& c : classes) {
    qml.append("        <paletteEntry value=\"")
        .append(std::to_string(c.code))
        .append("\" color=\"")
        .append(Hex(c.colour))
        .append("\" alpha=\"255\" label=\"")
        .append(plots::EscapeMarkup(c.name))
        .append("\"/>\n");
  }
  qml.append(
      "      </colorPalette>\n"
      "    </rasterrenderer>\n"
      "    <brightnesscontrast brightness=\"0\" contrast=\"0\" gamma=\"1\"/>\n"
      "    <huesaturation saturation=\"0\" grayscaleMode=\"0\" invertColors=\"0\""
      " colorizeOn=\"0\" colorizeRed=\"255\" colorizeGreen=\"128\" colorizeBlue=\"128\""
      " colorizeStrength=\"100\"/>\n"
      "    <rasterresampler maxOversampling=\"2\"/>\n"
      "    <resamplingStage>resamplingFilter</resamplingStage>\n"
      "  </pipe>\n"
      "  <blendMode>0</blendMode>\n"
      "</qgis>\n");
  return qml;
}

}  // namespace grid
