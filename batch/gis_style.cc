/*
 * Builds the text of a point style, once as QML and once as SLD, and stores both in a dataset's
 * layer_styles table. The two builders walk the same regime list and take names and colours from
 * smr, so their texts agree on order, categories and fills. They touch neither files nor GDAL;
 * AddDefaultStyle calls them both and does the GDAL work in a fixed order: table, columns, then
 * one row. LayerStylePath only works out a file name and leaves writing the QML there to its
 * caller.
 */
#include "batch/gis_style.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "gdal/gdal_errors.h"
#include "gdal_priv.h"
#include "ogrsf_frmts.h"
#include "plots/escape.h"
#include "smr/colours.h"
#include "smr/regimes.h"

namespace batch {
namespace {

// A regime's position here is also its symbol's name in the QML, and sets the order of the
// categories and rules. A regime left out would get neither category nor rule, so its stations
// would be drawn without a point.
constexpr std::array<smr::MoistureRegime, 6> kRegimes = {
    smr::MoistureRegime::Aridic, smr::MoistureRegime::Xeric,   smr::MoistureRegime::Ustic,
    smr::MoistureRegime::Udic,   smr::MoistureRegime::Perudic, smr::MoistureRegime::Undefined};

// The points' size and outline, in millimetres on the map (QGIS's unit).
constexpr const char* kPointSize = "3";
constexpr const char* kOutlineWidth = "0.2";

// Leaves out the alpha that a QML colour ends with: 35, 35, 35 gives "35,35,35", and the caller
// appends ",255" for opaque.
std::string Rgb(const smr::Colour& c) {
  return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// Needs channels from 0 to 255. Two hex digits for each make seven characters with the #, and the
// eighth place of the buffer takes the terminating null: 35, 35, 35 gives "#232323".
std::string Hex(const smr::Colour& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
  return text;
}

// Writes name and value as they stand, without escaping, so both must be free of quotes and markup
// characters. The callers pass constants, or digits and commas from Rgb.
void AppendOption(std::string& out, const char* name, const std::string& value) {
  out.append("            <Option type=\"QString\" name=\"")
      .append(name)
      .append("\" value=\"")
      .append(value)
      .append("\"/>\n");
}

}  // namespace

// Works in two passes over kRegimes, first the categories and then the symbols they refer to,
// because the format keeps them in separate lists joined by the symbol's name.
std::string StationLayerQml() {
  std::string qml =
      "<!DOCTYPE qgis PUBLIC 'http://mrcc.com/qgis.dtd' 'SYSTEM'>\n"
      "<qgis version=\"3.22.0\" styleCategories=\"AllStyleCategories\" labelsEnabled=\"1\""
      " hasScaleBasedVisibilityFlag=\"0\" minScale=\"100000000\" maxScale=\"0\">\n";
  qml.append("  <renderer-v2 type=\"categorizedSymbol\" attr=\"")
      .append(kRegimeField)
      .append(
          "\" forceraster=\"0\" symbollevels=\"0\" enableorderby=\"0\" referencescale=\"-1\">\n"
          "    <categories>\n");
  // The value is matched against the text in the kRegimeField column, so that column has to hold
  // the spelling RegimeName gives.
  for (std::size_t i = 0; i < kRegimes.size(); ++i) {
    const std::string name(smr::RegimeName(kRegimes[i]));
    qml.append("      <category render=\"true\" value=\"")
        .append(name)
        .append("\" label=\"")
        .append(name)
        .append("\" symbol=\"")
        .append(std::to_string(i))
        .append("\"/>\n");
  }
  qml.append("    </categories>\n    <symbols>\n");
  // Must number the symbols as the loop above did: Ustic, at index 2, has symbol="2" in its
  // category and finds name="2" here.
  for (std::size_t i = 0; i < kRegimes.size(); ++i) {
    qml.append("      <symbol type=\"marker\" name=\"")
        .append(std::to_string(i))
        .append(
            "\" alpha=\"1\" clip_to_extent=\"1\" force_rhr=\"0\">\n"
            "        <layer class=\"SimpleMarker\" enabled=\"1\" locked=\"0\" pass=\"0\">\n"
            "          <Option type=\"Map\">\n");
    // In a simple marker's options, "name" is the key for the shape.
    AppendOption(qml, "name", "circle");
    AppendOption(qml, "color", Rgb(smr::MoistureRegimeColour(kRegimes[i])) + ",255");
    AppendOption(qml, "outline_color", "35,35,35,255");
    AppendOption(qml, "outline_style", "solid");
    AppendOption(qml, "outline_width", kOutlineWidth);
    AppendOption(qml, "outline_width_unit", "MM");
    AppendOption(qml, "size", kPointSize);
    AppendOption(qml, "size_unit", "MM");
    qml.append("          </Option>\n        </layer>\n      </symbol>\n");
  }
  qml.append("    </symbols>\n  </renderer-v2>\n");
  // The name beside its point, on a white halo so that it reads over any map.
  qml.append(
         "  <labeling type=\"simple\">\n"
         "    <settings calloutType=\"simple\">\n"
         "      <text-style fieldName=\"")
      .append(kNameField)
      .append(
          "\" isExpression=\"0\" fontFamily=\"DejaVu Sans\" fontSize=\"9\""
          " fontSizeUnit=\"Point\" textColor=\"50,50,50,255\" textOpacity=\"1\">\n"
          "        <text-buffer bufferDraw=\"1\" bufferSize=\"0.7\" bufferSizeUnits=\"MM\""
          " bufferColor=\"255,255,255,255\" bufferOpacity=\"1\"/>\n"
          "      </text-style>\n"
          "      <placement placement=\"0\" dist=\"1\" distUnits=\"MM\" priority=\"5\"/>\n"
          "      <rendering drawLabels=\"1\" obstacle=\"1\" displayAll=\"0\"/>\n"
          "    </settings>\n"
          "  </labeling>\n"
          "</qgis>\n");
  return qml;
}

// Has one filtered rule per regime and a last rule for the labels. The layer name appears twice,
// as the name of the layer and of its style.
std::string StationLayerSld(std::string_view layerName) {
  // The layer name is free text, so a character such as & or < would otherwise break the XML.
  const std::string name = plots::EscapeMarkup(layerName);
  std::string sld =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<StyledLayerDescriptor version=\"1.1.0\" xmlns=\"http://www.opengis.net/sld\""
      " xmlns:se=\"http://www.opengis.net/se\" xmlns:ogc=\"http://www.opengis.net/ogc\">\n";
  sld.append(" <NamedLayer>\n  <se:Name>")
      .append(name)
      .append("</se:Name>\n  <UserStyle>\n   <se:Name>")
      .append(name)
      .append("</se:Name>\n   <se:FeatureTypeStyle>\n");
  for (const smr::MoistureRegime regime : kRegimes) {
    const std::string regimeName(smr::RegimeName(regime));
    sld.append("    <se:Rule>\n     <se:Name>")
        .append(regimeName)
        .append("</se:Name>\n     <ogc:Filter>\n      <ogc:PropertyIsEqualTo>\n")
        .append("       <ogc:PropertyName>")
        .append(kRegimeField)
        .append("</ogc:PropertyName>\n       <ogc:Literal>")
        .append(regimeName)
        .append(
            "</ogc:Literal>\n      </ogc:PropertyIsEqualTo>\n     </ogc:Filter>\n"
            "     <se:PointSymbolizer>\n      <se:Graphic>\n       <se:Mark>\n"
            "        <se:WellKnownName>circle</se:WellKnownName>\n"
            "        <se:Fill><se:SvgParameter name=\"fill\">")
        .append(Hex(smr::MoistureRegimeColour(regime)))
        .append(
            "</se:SvgParameter></se:Fill>\n"
            "        <se:Stroke><se:SvgParameter name=\"stroke\">#232323</se:SvgParameter>"
            "</se:Stroke>\n"
            "       </se:Mark>\n       <se:Size>11</se:Size>\n      </se:Graphic>\n"
            "     </se:PointSymbolizer>\n    </se:Rule>\n");
  }
  // This rule has no filter, so it applies to stations of any regime, and the label is written
  // once instead of in each rule above.
  sld.append("    <se:Rule>\n     <se:TextSymbolizer>\n      <se:Label><ogc:PropertyName>")
      .append(kNameField)
      .append(
          "</ogc:PropertyName></se:Label>\n"
          "      <se:Fill><se:SvgParameter name=\"fill\">#323232</se:SvgParameter></se:Fill>\n"
          "     </se:TextSymbolizer>\n    </se:Rule>\n"
          "   </se:FeatureTypeStyle>\n  </UserStyle>\n </NamedLayer>\n"
          "</StyledLayerDescriptor>\n");
  return sld;
}

// Replaces the extension of the last path component, or appends .qml if it has none.
std::string LayerStylePath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // A dot counts only after the first character of the file name. In "a.b/stations" the name
  // starts at 4 and the dot is at 1, so the directory stays whole; in "out/.stations" both are 4,
  // and the result is "out/.stations.qml".
  const bool hasExtension = dot != std::string::npos && dot > start;
  return path.substr(0, hasExtension ? dot : path.size()).append(".qml");
}

bool AddDefaultStyle(GDALDataset& dataset, const std::string& layerName,
                     const std::string& geometryColumn, std::string& error) {
  // Fills the caller's error and returns false, so that a failing step can report and leave in one
  // statement.
  const auto fail = [&](const char* what) {
    error =
        std::string(what).append(": ").append(smr::gdal::GdalFailure("GDAL said no more", errno));
    return false;
  };
  // QGIS's own layout of the table, its key named id.
  char** options = CSLSetNameValue(nullptr, "FID", "id");
  // With wkbNone the table has no geometry column. The dataset owns the returned layer; the option
  // list is ours, and is freed before the null check so that both outcomes release it.
  OGRLayer* table = dataset.CreateLayer("layer_styles", nullptr, wkbNone, options);
  CSLDestroy(options);
  if (table == nullptr) return fail("GDAL cannot add the table layer_styles");
  struct Column {
    const char* name;
    OGRFieldType type;
    int width;  // 0: unbounded
    OGRFieldSubType subtype = OFSTNone;
  };
  const Column kColumns[] = {
      {"f_table_catalog", OFTString, 256},
      {"f_table_schema", OFTString, 256},
      {"f_table_name", OFTString, 256},
      {"f_geometry_column", OFTString, 256},
      {"styleName", OFTString, 30},
      {"styleQML", OFTString, 0},
      {"styleSLD", OFTString, 0},
      {"useAsDefault", OFTInteger, 0, OFSTBoolean},
      {"description", OFTString, 0},
      {"owner", OFTString, 30},
      {"ui", OFTString, 30},
      {"update_time", OFTDateTime, 0},
  };
  // Columns are created in list order. The subtype is set on a field that already has its type,
  // since Boolean is a refinement of OFTInteger.
  for (const Column& c : kColumns) {
    OGRFieldDefn field(c.name, c.type);
    field.SetWidth(c.width);
    field.SetSubType(c.subtype);
    if (table->CreateField(&field) != OGRERR_NONE) return fail("GDAL cannot add a style column");
  }
  // Built after the columns exist, because a feature takes its fields from the layer's definition.
  // The fields "ui" and the key are left unset; GDAL assigns the key on insertion.
  OGRFeature row(table->GetLayerDefn());
  // An empty string is stored, not null; a field never set would be null.
  row.SetField("f_table_catalog", "");
  row.SetField("f_table_schema", "");
  row.SetField("f_table_name", layerName.c_str());
  row.SetField("f_geometry_column", geometryColumn.c_str());
  // The column holds 30 characters: a longer name is cut, between two of them.
  std::size_t cut = std::min<std::size_t>(layerName.size(), 30);
  // Steps back while the first byte left out is a UTF-8 continuation byte (10xxxxxx). With 29
  // ASCII letters and then a two-byte letter, size is 31 and cut starts at 30, inside that letter,
  // so it drops to 29. A name of at most 30 bytes has cut equal to its size and skips the loop.
  while (cut > 0 && cut < layerName.size() &&
         (static_cast<unsigned char>(layerName[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  // Only this display name is shortened; f_table_name above keeps the full name, which ties the
  // style to its layer.
  row.SetField("styleName", layerName.substr(0, cut).c_str());
  row.SetField("styleQML", StationLayerQml().c_str());
  row.SetField("styleSLD", StationLayerSld(layerName).c_str());
  row.SetField("useAsDefault", 1);
  row.SetField("description", "stations by their soil moisture regime, labelled by name");
  row.SetField("owner", "");
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. The float seconds
  // select the date and time overload of SetField.
  row.SetField("update_time", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
               utc.tm_min, static_cast<float>(utc.tm_sec), 100);  // 100: UTC
  if (table->CreateFeature(&row) != OGRERR_NONE) return fail("GDAL cannot add the style");
  return true;
}

}  // namespace batch
