/*
 * Checks the command line of smr-grid by passing whole argument lists to ParseOptions and reading
 * the Options or the error text that comes back. None of the tests creates a file, so the names in
 * them are only strings. Further tests look at the text of HelpText and the names made by
 * ValuesPath. The tests share no state and can run in any order.
 */
#include "grid/options.h"

#include <gtest/gtest.h>

namespace grid {
namespace {

// Gives 24 strings, the option before each name: Twelve("-p", "p") starts with "-p", "p1.tif" and
// ends with "-p", "p12.tif".
std::vector<std::string> Twelve(const std::string& option, const std::string& stem) {
  std::vector<std::string> out;
  for (int m = 1; m <= 12; ++m) {
    out.push_back(option);
    out.push_back(stem + std::to_string(m) + ".tif");
  }
  return out;
}

TEST(GridOptions, ReadsTheCommandLine) {
  // Mixes the ways to give a value: after a short name, after a long one and behind "=". "-33.5"
  // as an argument of its own shows that a value may start with a dash without being read as an
  // option.
  const ParsedOptions parsed = ParseOptions({"-t",
                                             "t.tif",
                                             "--precipitation=p.tif",
                                             "-o",
                                             "out.tif",
                                             "--whc",
                                             "150",
                                             "--fc=2",
                                             "--fcd",
                                             "0.5",
                                             "--threads",
                                             "3",
                                             "--quiet",
                                             "--bands",
                                             "--summary",
                                             "s.csv",
                                             "--png",
                                             "m.png",
                                             "--palette",
                                             "c.tif",
                                             "--latitude",
                                             "-33.5",
                                             "--temperature-scale",
                                             "0.1",
                                             "--temperature-offset=-273.15",
                                             "--precipitation-scale",
                                             "2",
                                             "--cog"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const Options& o = parsed.options;
  EXPECT_EQ(o.temperature, std::vector<std::string>{"t.tif"});
  EXPECT_EQ(o.precipitation, std::vector<std::string>{"p.tif"});
  EXPECT_EQ(o.output, "out.tif");
  // 150, 2 and 0.5 are exact as floats, so equality needs no tolerance.
  EXPECT_EQ(o.constants.wtc, 150.0f);
  EXPECT_EQ(o.constants.fc, 2.0f);
  EXPECT_EQ(o.constants.fcd, 0.5f);
  EXPECT_EQ(o.threads, 3);
  EXPECT_TRUE(o.quiet);
  EXPECT_TRUE(o.values);
  EXPECT_TRUE(o.cog);
  EXPECT_EQ(o.summaryPath, "s.csv");
  EXPECT_EQ(o.pngPath, "m.png");
  EXPECT_EQ(o.palettePath, "c.tif");
  // latitude is an optional, so the comparison also fails if it was left empty.
  EXPECT_EQ(o.latitude, -33.5);
  EXPECT_EQ(o.temperatureScaling.scale, 0.1);
  EXPECT_EQ(o.temperatureScaling.offset, -273.15);
  EXPECT_EQ(o.precipitationScaling.scale, 2.0);
  // Not on the command line above, so it must still be the default although the temperature offset
  // was set.
  EXPECT_EQ(o.precipitationScaling.offset, 0.0);
}

TEST(GridOptions, TakesTwelveFilesPerVariable) {
  std::vector<std::string> arguments = Twelve("--temperature", "t");
  const std::vector<std::string> p = Twelve("-p", "p");
  arguments.insert(arguments.end(), p.begin(), p.end());
  arguments.insert(arguments.end(), {"-o", "out.tif"});
  // 50 arguments: 24 for each variable and 2 for the output. A list of any size but 1 or 12 would
  // be refused, so success also vouches for the number of precipitation files.
  const ParsedOptions parsed = ParseOptions(arguments);
  ASSERT_TRUE(parsed.ok) << parsed.error;
  ASSERT_EQ(parsed.options.temperature.size(), 12u);
  // The twelfth file is the last entry: command-line order is kept as month order.
  EXPECT_EQ(parsed.options.temperature[11], "t12.tif");
}

TEST(GridOptions, RefusesBadCommandLines) {
  struct Case {
    std::vector<std::string> arguments;
    // A part of the message, enough to tell which check refused the arguments.
    const char* error;
  };
  const std::vector<std::string> tp = {"-t", "t.tif", "-p", "p.tif"};
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = tp;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // Each entry is meant to break one rule, so that the message comes from the check under test.
  // "--whc 0" reads as a number and so meets the range check of the constant, not the raster path.
  // The clash over o_values.tif arises only because --bands adds that name to the outputs.
  const Case kCases[] = {
      {{"-p", "p.tif", "-o", "o.tif"}, "--temperature is required"},
      {{"-t", "t.tif", "-o", "o.tif"}, "--precipitation is required"},
      {tp, "--output is required"},
      {with({"-o", "o.tif", "-t", "t2.tif"}), "--temperature is given 2 times"},
      {with({"-o", "o.tif", "--whc", "0"}), "--whc: the water holding capacity"},
      {with({"-o", "o.tif", "--fcd", "1.5"}), "--fcd: "},
      {with({"-o", "o.tif", "--fc", "warm"}), "--fc: 'warm' is not a number"},
      {with({"-o", "o.tif", "--threads", "0"}), "--threads: '0' is not a whole number"},
      {with({"-o", "o.tif", "--latitude", "91"}), "--latitude: '91' is not a latitude"},
      {with({"-o", "o.tif", "--temperature-scale", "0"}), "--temperature-scale cannot be 0"},
      {with({"-o", "o.tif", "--summary", "o.tif"}), "o.tif is named for two outputs"},
      {with({"-o", "o.tif", "--bands", "--png", "o_values.tif"}), "o_values.tif is named for two"},
      {with({"-o", "o.tif", "--png", "o.tif.aux.xml"}), "o.tif.aux.xml is named for two"},
      {with({"-o", "o.tif", "--png", "-"}), "--png needs a file name"},
      // QGIS's styles beside the GeoTIFFs are outputs too.
      {with({"-o", "o.tif", "--summary", "o.qml"}), "o.qml is named for two outputs (--output's"},
      {with({"-o", "o.tif", "--png", "o_temperature.qml"}), "o_temperature.qml is named for two"},
      {with({"-o", "o.tif", "--palette", "o.tiff"}), "o.qml is named for two outputs"},
      {with({"-o", "o.nc", "--cog"}), "--cog writes GeoTIFFs: o.nc is NetCDF"},
      {with({"-o", "o.tif", "--quiet=yes"}), "--quiet takes no value"},
      {with({"-o", "o.tif", "--frobnicate"}), "unknown option --frobnicate"},
      {with({"-o", "o.tif", "extra.tif"}), "unexpected argument 'extra.tif'"},
      {with({"-o"}), "-o needs a value"},
      {with({"-o", "a.tif", "-o", "b.tif"}), "-o is given twice"},
  };
  for (const Case& c : kCases) {
    const ParsedOptions parsed = ParseOptions(c.arguments);
    // EXPECT lets the remaining cases run after a failure, and the expected error tells which case
    // it was.
    EXPECT_FALSE(parsed.ok) << c.error;
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
}

// The same "o.qml" is refused beside "o.tif" in the cases above. With "o.nc" the list of outputs
// holds just "o.nc" and "o.qml", which differ.
TEST(GridOptions, ANetcdfOutputHasNoStyleToClashWith) {
  const ParsedOptions parsed =
      ParseOptions({"-t", "t.tif", "-p", "p.tif", "-o", "o.nc", "--summary", "o.qml"});
  EXPECT_TRUE(parsed.ok) << parsed.error;
}

// A single argument must do, because ParseOptions returns for these flags before it asks for
// inputs and an output.
TEST(GridOptions, HelpAndVersionNeedNothingElse) {
  EXPECT_TRUE(ParseOptions({"--help"}).options.help);
  EXPECT_TRUE(ParseOptions({"-h"}).ok);
  EXPECT_TRUE(ParseOptions({"--version"}).options.version);
}

TEST(GridOptions, HelpNamesEveryOptionInSections) {
  const std::string help = HelpText();
  for (const char* name : {"--temperature",
                           "--precipitation",
                           "--temperature-scale",
                           "--temperature-offset",
                           "--precipitation-scale",
                           "--precipitation-offset",
                           "--latitude",
                           "--whc",
                           "--fc",
                           "--fcd",
                           "--output",
                           "--bands",
                           "--palette",
                           "--png",
                           "--summary",
                           "--threads",
                           "--quiet",
                           "--help",
                           "--version",
                           "Exit status"}) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
  // Steps through the text line by line. It relies on the help ending in a line break: each find
  // then hits one, and after the last of them start equals size() and the loop ends. The break
  // itself is not counted in the 80.
  for (std::size_t start = 0, end; start < help.size(); start = end + 1) {
    end = help.find('\n', start);
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
  }
}

TEST(GridOptions, NamesTheValuesFileBesideTheOutput) {
  struct Case {
    const char* output;
    const char* values;
  };
  // The rows cover the branches of ValuesPath: in "dir.d/map" the dot at 3 comes before the slash
  // at 5, and in ".hidden" it is at 0, so both count as names without an extension.
  const Case kCases[] = {
      {"map.tif", "map_values.tif"}, {"out/map.v1.tif", "out/map.v1_values.tif"},
      {"map", "map_values"},         {"dir.d/map", "dir.d/map_values"},
      {".hidden", ".hidden_values"},
  };
  for (const Case& c : kCases) EXPECT_EQ(ValuesPath(c.output), c.values) << c.output;
}

}  // namespace
}  // namespace grid
