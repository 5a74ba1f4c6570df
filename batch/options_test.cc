/*
 * Pins down what ParseOptions makes of a command line and what HelpText prints. Several tests are
 * tables: a local Case struct holds the arguments and the expected outcome, and a loop parses each
 * row afresh, so rows share no state. A parse gives ok, error and options, and refusals are
 * compared with the exact message. A failed ASSERT ends its test, so it stands before lines that
 * index or rely on the checked value; EXPECT lets the remaining checks run.
 */
#include "batch/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace batch {
namespace {

// Each row must fail with exactly this text, so rewording a message in the parser means changing
// its row here.
TEST(ParseOptions, RefusesEveryBadValueWithAMessage) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  // The rows probe the limits. For --fcd, 0 and 1.01 lie just outside the range. '0.' is read as a
  // number and refused for its size, while 'nan' is not taken as a number at all. 1:1001:1 would
  // give 1001 values, one more than a sweep may hold. Other rows are refused only for the
  // combination, such as --date without --report.
  const Case kCases[] = {
      {{"--whc", "0"}, "--whc: the water holding capacity must be above 0 mm"},
      {{"--whc=-5"}, "--whc: the water holding capacity must be above 0 mm"},
      {{"--whc", "200mm"}, "--whc: '200mm' is not a number"},
      {{"--fc", "0."}, "--fc: the soil temperature excess must be above 0"},
      {{"--fc", "nan"}, "--fc: 'nan' is not a number"},
      {{"--fcd", "0"}, "--fcd: the amplitude factor must be above 0 and at most 1"},
      {{"--fcd", "1.01"}, "--fcd: the amplitude factor must be above 0 and at most 1"},
      {{"--fcd"}, "--fcd needs a value"},
      {{"--threads", "0"}, "--threads: '0' is not a whole number from 1 to 1024"},
      {{"--threads", "2.5"}, "--threads: '2.5' is not a whole number from 1 to 1024"},
      {{"--input-format", "dbf"}, "--input-format: 'dbf' is neither classic nor csv"},
      {{"--format", "json"}, "--format: 'json' is none of csv jsonl geojson gpkg"},
      {{"--format", "gpkg"}, "a GeoPackage cannot go to standard output (-)"},
      {{"--format", "gpkg", "--stations", "-"}, "a GeoPackage cannot go to standard output (-)"},
      {{"--format", "geojson", "--years", "y.csv"}, "--format geojson is for --stations alone"},
      {{"--years", "y.gpkg"},
       "cannot tell the format of y.gpkg (use a .csv or .jsonl name, or --format csv|jsonl)"},
      {{"--years", "out.txt"},
       "cannot tell the format of out.txt (use a .csv or .jsonl name, or --format csv|jsonl)"},
      {{"--years", "a.csv", "--stations", "a.csv"}, "a.csv is named for two outputs"},
      {{"--years", "a.csv", "--report", "a.csv"}, "a.csv is named for two outputs"},
      {{"--years", "-", "--stations", "-"}, "only one output can go to standard output (-)"},
      {{"--years", "a.csv", "--years", "b.csv"}, "--years is given twice"},
      {{"--quiet=yes"}, "--quiet takes no value"},
      {{"--verbose"}, "unknown option --verbose"},
      {{"-x"}, "unknown option -x"},
      {{"--report", "r.txt", "--date", "13/01/99"},
       "--date: '13/01/99' is not a date as MM/DD/YY (such as 03/14/87)"},
      {{"--report", "r.txt", "--date", "02/30/99"},
       "--date: '02/30/99' is not a date as MM/DD/YY (such as 03/14/87)"},
      {{"--report", "r.txt", "--date", "02/29/99"},
       "--date: '02/29/99' is not a date as MM/DD/YY (such as 03/14/87)"},
      {{"--report", "r.txt", "--date", "1/2/99"},
       "--date: '1/2/99' is not a date as MM/DD/YY (such as 03/14/87)"},
      {{"--report", "r.txt", "--date", "2026-12-22"},
       "--date: '2026-12-22' is not a date as MM/DD/YY (such as 03/14/87)"},
      {{"--report", "r.txt", "--date", "00/10/99"},
       "--date: '00/10/99' is not a date as MM/DD/YY (such as 03/14/87)"},
      {{"--date", "12/22/26"}, "--date needs --report"},
      {{"--years", "y.csv", "--with-calendars"}, "--with-calendars needs --report"},
      {{"--with-explanations"}, "--with-explanations needs --report"},
      {{"--whc", "150,5"}, "--whc: '150,5' is not a number"},  // never a sweep
      {{"--whc-sweep", "50,0"}, "--whc-sweep: the water holding capacity must be above 0 mm"},
      {{"--whc-sweep", "50,,100"}, "--whc-sweep: '' is not a number"},
      {{"--whc-sweep", "50:100"}, "--whc-sweep: '50:100' is not FROM:TO:STEP"},
      {{"--whc-sweep", "50:100:0"}, "--whc-sweep: the step of '50:100:0' is not above 0"},
      {{"--whc-sweep", "50:100:-5"}, "--whc-sweep: the step of '50:100:-5' is not above 0"},
      {{"--whc-sweep", "100:50:5"}, "--whc-sweep: '100:50:5' runs from above its end"},
      {{"--whc-sweep", "1:1001:1"}, "--whc-sweep: more than 1000 values"},
      {{"--whc-sweep", "0:10:5"}, "--whc-sweep: the water holding capacity must be above 0 mm"},
      {{"--whc-sweep", "50,100", "--report", "r.txt"}, "--report cannot show a --whc-sweep"},
      {{"--whc-sweep", "50,100", "--plots", "p"}, "--plots cannot show a --whc-sweep"},
      {{"--whc-sweep", "50,100", "--html", "p.html"}, "--html cannot show a --whc-sweep"},
  };
  for (const Case& c : kCases) {
    const ParsedOptions parsed = ParseOptions(c.arguments);
    // The expected message labels the row in a failure, since the arguments are not printed.
    EXPECT_FALSE(parsed.ok) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(ParseOptions, TakesAWhcSweepAsAListOrARange) {
  struct Case {
    const char* sweep;
    std::vector<float> values;
  };
  // A range starts at FROM and goes up by STEP without passing TO: 50:210:50 gives 50, 100, 150
  // and 200, since 250 is beyond 210. TO is itself a value only when a step lands on it, as in
  // 50:200:50. With both ends equal, 100:100:7 gives just 100.
  const Case kCases[] = {
      {"50,100,150", {50.0f, 100.0f, 150.0f}},
      {"150", {150.0f}},
      {"200,50", {200.0f, 50.0f}},  // in the order given
      {"50:200:50", {50.0f, 100.0f, 150.0f, 200.0f}},
      {"50:210:50", {50.0f, 100.0f, 150.0f, 200.0f}},
      {"100:100:7", {100.0f}},
      // Counted, not summed: 0.1 + 0.1 + 0.1 passes 0.3 by a rounding error.
      {"0.1:0.3:0.1", {0.1f, 0.2f, 0.3f}},
      {"1:1000:1", {}},  // 1000 values, the most a sweep takes
  };
  for (const Case& c : kCases) {
    const ParsedOptions parsed = ParseOptions({"--whc-sweep", c.sweep});
    ASSERT_TRUE(parsed.ok) << c.sweep << ": " << parsed.error;
    // An empty list marks the row too long to write out. For 1:1000:1 the count and the last value
    // are checked instead: 999 steps of 1 from 1 end at 1000.
    if (c.values.empty()) {
      EXPECT_EQ(parsed.options.whcSweep.size(), 1000u);
      EXPECT_EQ(parsed.options.whcSweep.back(), 1000.0f);
    } else {
      // Floats are compared exactly, so the third value of 0.1:0.3:0.1 has to equal 0.3f and not a
      // neighbour of it.
      EXPECT_EQ(parsed.options.whcSweep, c.values) << c.sweep;
    }
  }
  EXPECT_TRUE(ParseOptions({}).options.whcSweep.empty());
}

// An empty command line is valid: the inputs stay empty, which stands for standard input, and one
// default output is added.
TEST(ParseOptions, DefaultsToStationRowsOnStandardOutput) {
  const ParsedOptions parsed = ParseOptions({});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const Options& o = parsed.options;
  EXPECT_TRUE(o.inputs.empty());
  EXPECT_EQ(o.inputFormat, smr::input::InputFormat::Auto);
  EXPECT_EQ(o.constants.wtc, 200.0f);
  EXPECT_EQ(o.constants.fc, 2.5f);
  EXPECT_EQ(o.constants.fcd, 0.66f);
  ASSERT_EQ(o.outputs.size(), 1u);
  EXPECT_EQ(o.outputs[0].kind, OutputKind::Stations);
  EXPECT_EQ(o.outputs[0].path, "-");
  EXPECT_EQ(o.outputs[0].format, OutputFormat::Csv);
  // Parsing leaves the 0 in place and does not turn it into a core count. As --threads 0 is
  // refused, 0 here means that the option was not given.
  EXPECT_EQ(o.threads, 0);
  // Only the shape can be checked, since the day changes from run to run. The size comes first so
  // that indexes 2 and 5 exist.
  ASSERT_EQ(o.date.size(), 8u);  // today as MM/DD/YY
  EXPECT_EQ(o.date[2], '/');
  EXPECT_EQ(o.date[5], '/');
}

// One long command line mixes both ways of giving a value with flags and file names. --date stands
// before the --report it needs and is still accepted, so that rule must not depend on the order of
// the arguments.
TEST(ParseOptions, TakesValuesBothWaysAndFilesInOrder) {
  const ParsedOptions parsed = ParseOptions({"a.dat",
                                             "--whc=150",
                                             "--fc",
                                             "1.5",
                                             "--fcd",
                                             "1",
                                             "-",
                                             "--years",
                                             "y.JSONL",
                                             "--calendars",
                                             "c.csv",
                                             "--threads",
                                             "3",
                                             "--strict",
                                             "--quiet",
                                             "--date",
                                             "12/31/99",
                                             "--report=r.txt",
                                             "--with-calendars",
                                             "--input-format",
                                             "csv",
                                             "--",
                                             "--odd-name.csv"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const Options& o = parsed.options;
  // The names keep their order although options stand between them. '-' stays in the list, while
  // '--' is dropped and makes --odd-name.csv a file name instead of an unknown option.
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.dat", "-", "--odd-name.csv"}));
  EXPECT_EQ(o.constants.wtc, 150.0f);
  EXPECT_EQ(o.constants.fc, 1.5f);
  EXPECT_EQ(o.constants.fcd, 1.0f);  // 1 is allowed
  ASSERT_EQ(o.outputs.size(), 2u);   // no default output beside named ones
  // Outputs keep the order in which they were given. The extension counts whatever its case:
  // y.JSONL gives JSON lines.
  EXPECT_EQ(o.outputs[0].kind, OutputKind::Years);
  EXPECT_EQ(o.outputs[0].format, OutputFormat::JsonLines);
  EXPECT_EQ(o.outputs[1].kind, OutputKind::Calendars);
  EXPECT_EQ(o.outputs[1].format, OutputFormat::Csv);
  EXPECT_EQ(o.threads, 3);
  EXPECT_TRUE(o.strict);
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ(o.date, "12/31/99");
  EXPECT_EQ(o.reportPath, "r.txt");
  EXPECT_TRUE(o.withCalendars);
  EXPECT_EQ(o.inputFormat, smr::input::InputFormat::Csv);
}

// With --format the name no longer decides: s.csv gets JSON lines, and y, which has no extension,
// is accepted.
TEST(ParseOptions, FormatOptionOverridesTheExtension) {
  const ParsedOptions parsed =
      ParseOptions({"--format", "jsonl", "--stations", "s.csv", "--years", "y"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  for (const OutputRequest& r : parsed.options.outputs) {
    EXPECT_EQ(r.format, OutputFormat::JsonLines) << r.path;
  }
  // The option also applies to the default output, whose name '-' has no extension to go by.
  const ParsedOptions toStandardOutput = ParseOptions({"--format=jsonl"});
  ASSERT_TRUE(toStandardOutput.ok);
  EXPECT_EQ(toStandardOutput.options.outputs.at(0).format, OutputFormat::JsonLines);
}

// Dates must be kept as typed. 02/29/96 and 02/29/00 pass while 02/29/99 is among the refusals
// above, so the day limit depends on the year, and 00 counts as a leap year, as 2000 is and 1900
// is not.
TEST(ParseOptions, TakesRealDatesOnly) {
  for (const char* date : {"03/14/87", "02/29/96", "02/29/00", "12/31/99", "01/01/00"}) {
    // --report is passed along because --date is refused without it.
    const ParsedOptions parsed = ParseOptions({"--report", "r.txt", "--date", date});
    EXPECT_TRUE(parsed.ok) << date << ": " << parsed.error;
    EXPECT_EQ(parsed.options.date, date);
  }
}

TEST(ParseOptions, TakesTheSeparatorAndTheGrouping) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<char> separator;
    bool group;
    const char* error;
  };
  // The tab is spelled 'tab' on the command line and becomes the single character. Without
  // --delimiter the separator stays nullopt, which differs from a comma asked for explicitly.
  const Case kCases[] = {
      {{}, std::nullopt, false, ""},
      {{"--delimiter", ";"}, ';', false, ""},
      {{"--delimiter=,"}, ',', false, ""},
      {{"--delimiter", "tab"}, '\t', false, ""},
      {{"--group-by", "station"}, std::nullopt, true, ""},
      {{"--delimiter", "|"}, std::nullopt, false, "--delimiter: '|' is none of , ; tab"},
      {{"--group-by", "year"}, std::nullopt, false, "--group-by: 'year' is not station"},
  };
  for (const Case& c : kCases) {
    const ParsedOptions parsed = ParseOptions(c.arguments);
    EXPECT_EQ(parsed.error, c.error) << c.error;
    // A refused row ends here; its separator and group columns are not compared.
    if (!parsed.ok) continue;
    EXPECT_EQ(parsed.options.separator, c.separator) << c.error;
    EXPECT_EQ(parsed.options.groupByStation, c.group) << c.error;
  }
}

// The search is for plain substrings, so '--fc ' needs its trailing space: '--fc' alone would also
// be found inside '--fcd'.
TEST(HelpText, DocumentsEveryOption) {
  const std::string help = HelpText();
  for (const char* option :
       {"--input-format", "--whc", "--fc ", "--fcd", "--years", "--stations", "--calendars",
        "--report", "--with-calendars", "--date", "--format", "--delimiter", "--group-by",
        "--threads", "--strict", "--quiet", "--help", "--version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

// The descriptions line up in each group; an option too long for its
// group's column has its description on the next line.
TEST(HelpText, LaysOutEachGroupInItsColumns) {
  const std::string help = HelpText();
  // The fragments include line breaks and spaces, so a shifted column fails the search. '
  // --input-format classic|csv' is 28 characters wide and three spaces put its description after
  // 31, where the continuation line starts too. The output options use 20: '  --format
  // csv|jsonl|geojson|gpkg' takes 33, so its description moves to the next line.
  const char* const kLines[] = {
      "\nInput:\n  --input-format classic|csv   the format of every input; by default each "
      "file\n                               is CSV when its first line is a CSV header (it\n",
      "\n  --delimiter ,|;|tab          the CSV separator of every input; by default each\n",
      "\n\nModel constants:\n  --whc MM     water holding capacity",
      "\n  --calendars FILE  one row per station-year with its 360 daily moisture states\n",
      "\n  --format csv|jsonl|geojson|gpkg\n                    the format of every output; by "
      "default",
      "a GeoPackage cannot go to standard output\n  Without any output option the station rows "
      "go to standard output as CSV.\n\nRunning:\n",
      "\n                    FILE.gpkg (a GeoPackage) or FILE.geojson: the same\n",
      "\n  -h, --help   show this text\n  --version    show the version\n\nBad records",
  };
  for (const char* lines : kLines) {
    EXPECT_NE(help.find(lines), std::string::npos) << lines;
  }
}

// The station table is a layer by its extension or by --format; the last
// --format given wins, and --format csv keeps a .gpkg name a CSV table.
TEST(ParseOptions, TheStationTableIsALayerByItsNameOrTheFormat) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<GisFormat> layer;
    OutputFormat format;
  };
  // Rows with a layer still expect Csv, the default of format, which means nothing beside a layer.
  // s.dat tells no format, so --format gpkg decides. Where jsonl follows gpkg, s.gpkg is no layer
  // and gets JSON lines.
  const Case kCases[] = {
      {{"--stations", "s.gpkg"}, GisFormat::GeoPackage, OutputFormat::Csv},
      {{"--stations", "S.GeoJSON"}, GisFormat::GeoJson, OutputFormat::Csv},
      {{"--format", "geojson"}, GisFormat::GeoJson, OutputFormat::Csv},
      {{"--format", "gpkg", "--stations", "s.dat"}, GisFormat::GeoPackage, OutputFormat::Csv},
      {{"--format", "gpkg", "--format", "jsonl", "--stations", "s.gpkg"},
       std::nullopt,
       OutputFormat::JsonLines},
      {{"--format", "csv", "--stations", "s.gpkg"}, std::nullopt, OutputFormat::Csv},
      {{"--stations", "s.csv"}, std::nullopt, OutputFormat::Csv},
  };
  for (const Case& c : kCases) {
    const ParsedOptions parsed = ParseOptions(c.arguments);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    // A named station table must not leave the default output beside it, and --format alone must
    // give just the default one.
    ASSERT_EQ(parsed.options.outputs.size(), 1u);
    EXPECT_EQ(parsed.options.outputs[0].layer, c.layer) << c.arguments.back();
    EXPECT_EQ(parsed.options.outputs[0].format, c.format) << c.arguments.back();
  }
}

// Asking for help is a successful parse that sets a flag, not an error.
TEST(ParseOptions, TheShortNameOfHelpIsAFlagLikeTheLongOne) {
  for (const char* name : {"-h", "--help"}) {
    const ParsedOptions parsed = ParseOptions({name});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_TRUE(parsed.options.help) << name;
  }
  // The long name is split at '=', so --help=1 is a known flag with a value it may not have. The
  // short one is not split, and the whole argument is reported as unknown.
  EXPECT_EQ(ParseOptions({"--help=1"}).error, "--help takes no value");
  EXPECT_EQ(ParseOptions({"-h=1"}).error, "unknown option -h=1");
}

}  // namespace
}  // namespace batch
