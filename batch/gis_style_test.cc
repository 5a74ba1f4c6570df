/*
 * Checks the style at two levels. The first tests call the builders directly and read their XML
 * back with GDAL's parser, taking the expected names and colours from the same smr functions. The
 * last two run the smr-batch program on a small input in a temporary directory, then compare the
 * style it leaves in a GeoPackage, or beside a GeoJSON file, with what the builders return in this
 * process. That comparison relies on the builders' text depending on nothing but their arguments.
 */
#include "batch/gis_style.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cpl_minixml.h"
#include "gdal_priv.h"
#include "ogrsf_frmts.h"
#include "smr/colours.h"
#include "smr/regimes.h"
#include "tests/smr_process.h"

namespace batch {
namespace {

// Written out apart from the list in gis_style.cc, which is local to that file. The order matters
// too, since the tests compare whole vectors and index this array by symbol position.
const smr::MoistureRegime kAll[] = {smr::MoistureRegime::Aridic,  smr::MoistureRegime::Xeric,
                                    smr::MoistureRegime::Ustic,   smr::MoistureRegime::Udic,
                                    smr::MoistureRegime::Perudic, smr::MoistureRegime::Undefined};

// The third case has its only dot in the directory, and the fourth has two in the name, of which
// just the last starts the extension.
TEST(StationLayerStyle, LiesWhereQgisLooksForIt) {
  struct Case {
    const char* layer;
    const char* style;
  };
  const Case kCases[] = {
      {"stations.geojson", "stations.qml"},
      {"out/stations.geojson", "out/stations.qml"},
      {"a.b/stations", "a.b/stations.qml"},
      {"stations.v2.geojson", "stations.v2.qml"},
  };
  for (const Case& c : kCases) EXPECT_EQ(LayerStylePath(c.layer), c.style) << c.layer;
}

// The QML read back by an XML parser: a category per regime, its symbol's
// colour, and the labels of the name field.
TEST(StationLayerStyle, QmlColoursEachRegimeAndLabelsTheNames) {
  // The parser returns a tree that the test owns and frees at the end with CPLDestroyXMLNode.
  CPLXMLNode* root = CPLParseXMLString(StationLayerQml().c_str());
  ASSERT_NE(root, nullptr);
  // The leading = makes the path start at the top-level element itself and not among its children;
  // it also passes over the DOCTYPE, which is a sibling of qgis in this tree.
  const CPLXMLNode* renderer = CPLGetXMLNode(root, "=qgis.renderer-v2");
  ASSERT_NE(renderer, nullptr);
  EXPECT_STREQ(CPLGetXMLValue(renderer, "type", ""), "categorizedSymbol");
  EXPECT_STREQ(CPLGetXMLValue(renderer, "attr", ""), kRegimeField);
  std::vector<std::string> values, symbols;
  // This parser keeps attributes as child nodes too. The categories element has none, so its
  // children are the category elements alone.
  for (const CPLXMLNode* c = CPLGetXMLNode(renderer, "categories")->psChild; c != nullptr;
       c = c->psNext) {
    values.emplace_back(CPLGetXMLValue(c, "value", ""));
    EXPECT_STREQ(CPLGetXMLValue(c, "label", ""), values.back().c_str());
    symbols.emplace_back(CPLGetXMLValue(c, "symbol", ""));
  }
  std::vector<std::string> names;
  for (const smr::MoistureRegime r : kAll) names.emplace_back(smr::RegimeName(r));
  // Comparing the vectors checks the count, the order and the spelling at once.
  EXPECT_EQ(values, names);
  // Each category's symbol: a circle of its regime's colour.
  std::size_t i = 0;
  for (const CPLXMLNode* s = CPLGetXMLNode(renderer, "symbols")->psChild; s != nullptr;
       s = s->psNext, ++i) {
    // Stops the test before symbols[i] could be read past its end, if there are more symbols than
    // categories.
    ASSERT_LT(i, symbols.size());
    EXPECT_EQ(std::string(CPLGetXMLValue(s, "name", "")), symbols[i]);
    std::string colour, shape;
    // The outer Option's type attribute is among these children as well. It yields no "name"
    // value, so neither comparison below picks it.
    for (const CPLXMLNode* o = CPLGetXMLNode(s, "layer.Option")->psChild; o != nullptr;
         o = o->psNext) {
      const std::string name = CPLGetXMLValue(o, "name", "");
      if (name == "color") colour = CPLGetXMLValue(o, "value", "");
      if (name == "name") shape = CPLGetXMLValue(o, "value", "");
    }
    const smr::Colour c = smr::MoistureRegimeColour(kAll[i]);
    EXPECT_EQ(colour, std::to_string(c.red) + "," + std::to_string(c.green) + "," +
                          std::to_string(c.blue) + ",255")
        << names[i];
    EXPECT_EQ(shape, "circle");
  }
  // The loop alone would pass with too few symbols, or none, so the count is checked after it.
  EXPECT_EQ(i, std::size(kAll));
  EXPECT_STREQ(CPLGetXMLValue(root, "=qgis.labelsEnabled", ""), "1");
  EXPECT_STREQ(CPLGetXMLValue(root, "=qgis.labeling.type", ""), "simple");
  EXPECT_STREQ(CPLGetXMLValue(root, "=qgis.labeling.settings.text-style.fieldName", ""),
               kNameField);
  CPLDestroyXMLNode(root);
}

TEST(StationLayerStyle, SldHasARuleOfEachRegimeAndTheLabels) {
  // The name holds the three characters that XML markup is made of. It must come back unchanged
  // from the parser below, which shows that it was escaped once and not twice.
  const std::string sld = StationLayerSld("stations <&>");
  CPLXMLNode* root = CPLParseXMLString(sld.c_str());
  ASSERT_NE(root, nullptr) << sld;
  // A null namespace strips every prefix, and TRUE does so through the whole tree. It has to come
  // before the lookups, whose paths say Name and not se:Name.
  CPLStripXMLNamespace(root, nullptr, TRUE);
  const CPLXMLNode* style = CPLGetXMLNode(root, "=StyledLayerDescriptor.NamedLayer");
  ASSERT_NE(style, nullptr);
  EXPECT_STREQ(CPLGetXMLValue(style, "Name", ""), "stations <&>");
  std::vector<std::string> rules, fills;
  std::string label;
  for (const CPLXMLNode* r = CPLGetXMLNode(style, "UserStyle.FeatureTypeStyle")->psChild;
       r != nullptr; r = r->psNext) {
    if (r->eType != CXT_Element) continue;
    // The label rule has no filter and no fill; without the continue it would add an empty entry
    // to both vectors and upset the comparisons with the regimes.
    if (CPLGetXMLNode(r, "TextSymbolizer") != nullptr) {
      label = CPLGetXMLValue(r, "TextSymbolizer.Label.PropertyName", "");
      continue;
    }
    rules.emplace_back(CPLGetXMLValue(r, "Filter.PropertyIsEqualTo.Literal", ""));
    EXPECT_STREQ(CPLGetXMLValue(r, "Filter.PropertyIsEqualTo.PropertyName", ""), kRegimeField);
    fills.emplace_back(CPLGetXMLValue(r, "PointSymbolizer.Graphic.Mark.Fill.SvgParameter", ""));
  }
  std::vector<std::string> names, hex;
  for (const smr::MoistureRegime r : kAll) {
    names.emplace_back(smr::RegimeName(r));
    const smr::Colour c = smr::MoistureRegimeColour(r);
    char text[8];
    // Formats the colour here because the builder's own helper is local to its file. Six hex
    // digits, the # and the terminating null fill the eight bytes.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    hex.emplace_back(text);
  }
  // The rules must stand in the order of kAll, one for each regime, with no extra ones.
  EXPECT_EQ(rules, names);
  EXPECT_EQ(fills, hex);
  EXPECT_EQ(label, kNameField);
  CPLDestroyXMLNode(root);
}

// Two stations a year each, one in the west, one in the east.
constexpr const char* kInput =
    "station,year,latitude,longitude,t01,t02,t03,t04,t05,t06,t07,t08,t09,t10,t11,t12,"
    "p01,p02,p03,p04,p05,p06,p07,p08,p09,p10,p11,p12\n"
    "WEST,71,40.5,-88.25,-5,-3,1,3,9,14,18,17,12,7,1,-3,40,35,45,50,45,30,20,25,35,45,50,45\n"
    "EAST,85,-41.0,72.5,20,18,12,6,2,0,-1,1,4,9,14,19,6,5,6,7,9,8,8,7,6,6,5,6\n";

// File names in the arguments are relative to dir, where the tests put the input and look for the
// results.
testing_support::ProcessResult RunBatch(const testing_support::TempDir& dir,
                                        const std::vector<std::string>& arguments) {
  return testing_support::RunProgram(testing_support::BuiltProgram("batch/smr-batch"), arguments,
                                     dir.path(), "");
}

TEST(StationLayerStyle, AGeoPackageHoldsItAsTheLayersDefaultInQgissTable) {
  const testing_support::TempDir dir;
  dir.Write("in.csv", kInput);
  const testing_support::ProcessResult run =
      RunBatch(dir, {"--quiet", "--stations", "stations.gpkg", "in.csv"});
  // Nothing below makes sense if the program failed, so the test ends here and shows its error
  // output.
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  // The program ran as a separate process, so this one must register the GDAL drivers for itself
  // before it can open the file.
  GDALAllRegister();
  std::unique_ptr<GDALDataset> dataset(
      GDALDataset::Open(dir.File("stations.gpkg").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  ASSERT_TRUE(dataset);
  // Both layers belong to the dataset and stay valid only while it is open.
  OGRLayer* stations = dataset->GetLayerByName("stations");
  OGRLayer* styles = dataset->GetLayerByName("layer_styles");
  ASSERT_NE(stations, nullptr);
  ASSERT_NE(styles, nullptr);
  EXPECT_EQ(styles->GetGeomType(), wkbNone);  // a table, not a layer of the map
  EXPECT_STREQ(styles->GetFIDColumn(), "id");
  struct Column {
    const char* name;
    OGRFieldType type;
    int width;
  };
  // Repeats the expected schema by hand, so that a changed name, type, width or order in
  // AddDefaultStyle shows up here. The key column id is not listed, as GDAL does not count it
  // among the fields.
  const Column kColumns[] = {
      {"f_table_catalog", OFTString, 256},
      {"f_table_schema", OFTString, 256},
      {"f_table_name", OFTString, 256},
      {"f_geometry_column", OFTString, 256},
      {"styleName", OFTString, 30},
      {"styleQML", OFTString, 0},
      {"styleSLD", OFTString, 0},
      {"useAsDefault", OFTInteger, 0},
      {"description", OFTString, 0},
      {"owner", OFTString, 30},
      {"ui", OFTString, 30},
      {"update_time", OFTDateTime, 0},
  };
  OGRFeatureDefn* definition = styles->GetLayerDefn();
  // Must be an assertion that ends the test, because the loop uses the field's index to read
  // kColumns.
  ASSERT_EQ(definition->GetFieldCount(), static_cast<int>(std::size(kColumns)));
  for (int i = 0; i < definition->GetFieldCount(); ++i) {
    const Column& c = kColumns[i];
    const OGRFieldDefn* field = definition->GetFieldDefn(i);
    EXPECT_STREQ(field->GetNameRef(), c.name);
    EXPECT_EQ(field->GetType(), c.type) << c.name;
    EXPECT_EQ(field->GetWidth(), c.width) << c.name;
  }
  // Index 7 is useAsDefault, counting from 0 in the list above.
  EXPECT_EQ(definition->GetFieldDefn(7)->GetSubType(), OFSTBoolean);
  ASSERT_EQ(styles->GetFeatureCount(), 1);
  styles->ResetReading();
  // GetNextFeature hands the feature over to the caller, hence the owning pointer.
  const std::unique_ptr<OGRFeature> row(styles->GetNextFeature());
  ASSERT_TRUE(row);
  EXPECT_STREQ(row->GetFieldAsString("f_table_catalog"), "");
  // GetFieldAsString gives an empty string for null as well, so only this check tells a stored
  // empty string from a missing value.
  EXPECT_TRUE(row->IsFieldSetAndNotNull(row->GetFieldIndex("f_table_schema")));
  EXPECT_STREQ(row->GetFieldAsString("f_table_schema"), "");
  EXPECT_STREQ(row->GetFieldAsString("f_table_name"), "stations");
  // Compared with the column the layer really has, not with a fixed name, since the style has to
  // point at that one.
  EXPECT_STREQ(row->GetFieldAsString("f_geometry_column"), stations->GetGeometryColumn());
  EXPECT_STREQ(row->GetFieldAsString("styleName"), "stations");
  EXPECT_EQ(row->GetFieldAsString("styleQML"), StationLayerQml());
  EXPECT_EQ(row->GetFieldAsString("styleSLD"), StationLayerSld("stations"));
  EXPECT_EQ(row->GetFieldAsInteger("useAsDefault"), 1);
  // The time depends on the moment of the run, so only its presence is checked.
  EXPECT_TRUE(row->IsFieldSetAndNotNull(row->GetFieldIndex("update_time")));
  // The fields the style reads are the layer's.
  EXPECT_GE(stations->GetLayerDefn()->GetFieldIndex(kRegimeField), 0);
  // GetFieldIndex returns -1 for a name the layer lacks, so renaming the column on one side alone
  // fails here.
  EXPECT_GE(stations->GetLayerDefn()->GetFieldIndex(kNameField), 0);
}

TEST(StationLayerStyle, AGeoJsonFileHasItBesideAndStandardOutputNone) {
  const testing_support::TempDir dir;
  dir.Write("in.csv", kInput);
  // Puts a different file in the way first, so that the comparison below proves it was replaced
  // and not merely left alone.
  dir.Write("stations.qml", "<!-- saved in QGIS -->\n");
  const testing_support::ProcessResult run =
      RunBatch(dir, {"--quiet", "--stations", "stations.geojson", "in.csv"});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(dir.Read("stations.qml"), StationLayerQml());  // the next run replaces it
  // A fresh directory, so that the listing at the end cannot pick up files of the first run.
  const testing_support::TempDir out;
  out.Write("in.csv", kInput);
  const testing_support::ProcessResult piped =
      RunBatch(out, {"--quiet", "--format", "geojson", "in.csv"});
  ASSERT_EQ(piped.exitStatus, 0) << piped.errors;
  EXPECT_TRUE(piped.output.starts_with(R"({"type":"FeatureCollection")"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
    names.push_back(entry.path().filename().string());
  }
  // Only the input remains, so output to standard output wrote no .qml. The order in which the
  // directory is listed does not matter with a single expected entry.
  EXPECT_EQ(names, std::vector<std::string>{"in.csv"});
}

}  // namespace
}  // namespace batch
