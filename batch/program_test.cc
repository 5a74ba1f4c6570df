// End to end: the built smr-batch on small fixtures in a temporary folder.
#include "batch/program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/gis_layer.h"
#include "batch/writers.h"
#include "input/csv_input.h"
#include "input/text.h"
#include "plots/file_names.h"
#include "smr/input.h"
#include "tests/smr_process.h"

namespace {

// Maps a status to an exit status in two steps, as a run does: FailureOf turns the pipeline's
// status into a failure, or none, and cli::ExitStatus turns that failure's kind into a number.
// Going through both means a change to either mapping shows up here. A new PipelineStatus needs
// its own row in the table.
TEST(FailureOf, FilesFailWithOneUsageWithTwo) {
  struct Case {
    batch::PipelineStatus status;
    int exitStatus;
  };
  const Case kCases[] = {
      {batch::PipelineStatus::Done, 0},           {batch::PipelineStatus::InputFailed, 1},
      {batch::PipelineStatus::OutputFailed, 1},   {batch::PipelineStatus::ReportFailed, 1},
      {batch::PipelineStatus::BadRecord, 2},      {batch::PipelineStatus::BadHeader, 2},
      {batch::PipelineStatus::OutOfResources, 1},
  };
  for (const Case& c : kCases) {
    batch::PipelineResult result;
    result.status = c.status;
    const std::optional<cli::Failure> failure = batch::FailureOf(result, "");
    // An empty optional means success and has no kind to ask for, so the test supplies the 0
    // itself instead of dereferencing it.
    EXPECT_EQ(failure ? cli::ExitStatus(failure->kind) : 0, c.exitStatus)
        << static_cast<int>(c.status);
  }
}

// Pins the default number of workers at chosen core counts. Up to 3 cores each core gets a worker,
// and a count of 0 still gives 1, so a run has somebody to simulate. From 4 on some cores are held
// back: 1 of 4, 3 of 8, 5 of 16, 9 of 64.
TEST(DefaultWorkers, LeaveTheParseHelpersAndFromEightCoresTheReaderACoreOfTheirOwn) {
  struct Case {
    int cores, workers;
  };
  // The best of each count measured on 10,000,000 station-years: 2 cores 2,
  // 4 cores 3, 8 cores 5, 15 cores 10.
  const Case kCases[] = {{0, 1},   {1, 1},   {2, 2},   {3, 3},   {4, 3},      {8, 5},
                         {15, 10}, {16, 11}, {32, 23}, {64, 55}, {1024, 1015}};
  for (const Case& c : kCases) {
    const int workers = batch::DefaultWorkers(c.cores);
    EXPECT_EQ(workers, c.workers) << c.cores << " cores";
    // The workers and the parse helpers that go with them must fit the cores together: at 8 cores
    // the 5 workers leave room for 3 helpers at most. Below 4 cores the workers already take every
    // core, so the sum isn't checked there.
    if (c.cores >= 4) {
      EXPECT_LE(workers + smr::input::ClimateInput::ParseHelpers(workers), c.cores) << c.cores;
    }
  }
}

using testing_support::ProcessResult;
using testing_support::TempDir;

// 8 hex digits of the hash a picture's file name takes.
std::string HashText(const std::string& name) {
  // Eight digits and the terminating zero. The %08x keeps leading zeros, so a small hash still
  // fills all 8 places and matches the file name.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(plots::NameHash(name)));
  return hex;
}

// Reads from the source tree, not from the temporary folder, so a test can alter the returned text
// and leave the fixture itself as it was.
std::string Fixture(const std::string& name) {
  return testing_support::ReadFile(testing_support::SourceFile("batch/testdata/" + name));
}

// A temporary folder holding the named fixtures.
struct Folder : TempDir {
  // Copies each fixture under its own name, so that arguments can use bare names such as
  // two_stations.dat. An empty list gives an empty folder, for tests that write all their inputs
  // themselves.
  explicit Folder(std::initializer_list<const char*> fixtures) {
    for (const char* name : fixtures) Write(name, Fixture(name));
  }
  // Runs the built program with this folder as its working directory, which is why relative names
  // in `arguments` land here. `input` is what the program finds on its standard input. The result
  // holds the exit status and both output streams separately.
  ProcessResult Run(const std::vector<std::string>& arguments,
                    const std::string& input = "") const {
    return testing_support::RunProgram(testing_support::BuiltProgram("batch/smr-batch"), arguments,
                                       path(), input);
  }
  // Counts the entries directly in the folder; a subfolder counts as one and its contents not at
  // all. Tests use the count to prove that a run created no output and left nothing temporary
  // behind.
  std::size_t Files() const {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(path())) ++count;
    return count;
  }
};

// Counts line ends, not lines: a last line without its newline is left out, so "a\nb" gives 1. A
// table that ends in the middle of a row therefore falls short of the expected count.
std::size_t Lines(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) count += c == '\n' ? 1 : 0;
  return count;
}

TEST(SmrBatch, HelpAndVersion) {
  const Folder dir({});
  const ProcessResult help = dir.Run({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  // rfind with a start position of 0 can match only at the very beginning, so a result of 0 means
  // "starts with". The same idiom is used for prefixes throughout these tests.
  EXPECT_EQ(help.output.rfind("Usage: smr-batch [OPTIONS] [FILE...]\n", 0), 0u);
  const ProcessResult version = dir.Run({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.output.rfind("smr-batch ", 0), 0u);
  // "smr-batch " and a newline alone are 11 characters, so the output must hold at least one more:
  // the version text can't be empty.
  EXPECT_GT(version.output.size(), std::string("smr-batch \n").size());
}

// Each case must fail while the command line is being judged, before an input is read or an output
// created. The last case names one file for two tables, which would otherwise overwrite each
// other.
TEST(SmrBatch, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case kCases[] = {
      {{"--fcd", "0"}, "smr-batch: --fcd: the amplitude factor must be above 0 and at most 1\n"},
      {{"--whc", "x"}, "smr-batch: --whc: 'x' is not a number\n"},
      {{"--frobnicate"}, "smr-batch: unknown option --frobnicate\n"},
      {{"--report", "r.csv", "--stations", "r.csv", "two_stations.dat"},
       "smr-batch: r.csv is named for two outputs\n"},
  };
  const Folder dir({"two_stations.dat"});
  for (const Case& c : kCases) {
    const ProcessResult run = dir.Run(c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.message;
    // Only the beginning is compared, because further text, such as the hint to try --help, may
    // follow the message.
    EXPECT_EQ(run.errors.rfind(c.message, 0), 0u) << run.errors;
    EXPECT_EQ(run.output, "") << c.message;
  }
  // Just the fixture is left. The case that names r.csv twice must be refused before r.csv is
  // created, or there would be 2 files.
  EXPECT_EQ(dir.Files(), 1u);
}

// A build without GDAL names the layer it cannot write and opens nothing.
#if !SMR_GIS_LAYERS_BUILT
TEST(SmrBatch, WithoutGisSupportALayerIsAUsageError) {
  // Ties the run-time answer to the macro that selects this test: if the two disagreed, the
  // messages expected below would be the wrong ones.
  ASSERT_FALSE(batch::GisLayersBuilt());
  const Folder dir({"two_stations.dat"});
  // Both layer formats are chosen by the file name's ending alone, so each ending has to be
  // refused by its own name.
  for (const char* name : {"s.gpkg", "s.geojson"}) {
    const ProcessResult run = dir.Run({"--stations", name, "two_stations.dat"});
    EXPECT_EQ(run.exitStatus, 2) << name;
    EXPECT_EQ(run.errors, std::string("smr-batch: --stations ") + name +
                              ": this smr-batch is built without GIS support (GeoPackage and "
                              "GeoJSON need GDAL)\nTry 'smr-batch --help' for more information.\n");
  }
  EXPECT_EQ(dir.Files(), 1u);
}
#endif

// One bad record costs only itself: the run goes on, exits with 0 and counts it as skipped. The
// numbers add up as 4 read = 3 simulated + 1 skipped, and ALPHA keeps 2 years that span 71 to 73.
TEST(SmrBatch, ReportsAndSkipsBadRecords) {
  const Folder dir({"two_stations.dat"});
  const ProcessResult run = dir.Run({"two_stations.dat"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.errors,
            "two_stations.dat:2: columns 36-40 (precipitation of January) do not hold a number: "
            "' 4x.0'\n"
            "smr-batch: 4 records read, 2 stations, 3 years simulated, 1 record skipped\n");
  // The station rows on standard output: a header and one row per station.
  ASSERT_EQ(Lines(run.output), 3u) << run.output;
  // Compares the first seven column names only. Other tests rely on this order, for example when
  // they take the year count from the seventh column.
  EXPECT_EQ(run.output.rfind("station,code,latitude,longitude,first_year,last_year,years,", 0), 0u);
  EXPECT_NE(run.output.find("\nALPHA,PLF1,40.5,-88.25,71,73,2,"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\nBETA,BT2,-33.5,-70.66666666666667,74,74,1,"), std::string::npos)
      << run.output;

  // "-" names standard input, which the messages then call <stdin>. --quiet drops the summary but
  // not the complaint about the bad record, since that one tells of lost data.
  const ProcessResult quiet = dir.Run({"--quiet", "-"}, Fixture("two_stations.dat"));
  EXPECT_EQ(quiet.exitStatus, 0);
  EXPECT_EQ(quiet.output, run.output);  // standard input reads the same
  EXPECT_EQ(quiet.errors,
            "<stdin>:2: columns 36-40 (precipitation of January) do not hold a number: ' 4x.0'\n");
}

// Outputs must appear complete or not at all. Each case asks for one output that already exists
// and one that doesn't, then fails in its own way: the first must keep its old text and the second
// must not come into being.
TEST(SmrBatch, FailedRunsLeaveOutputFilesAlone) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus;
    const char* lastMessage;
  };
  // In "missing input" the first file is good and the second can't be opened, so the run may not
  // put its results in place after the first file. The last case shows that a header with no
  // station column is still recognised as a CSV header and refused as one, not read as a classic
  // record.
  const Case kCases[] = {
      {"strict",
       {"--strict", "two_stations.dat"},
       2,
       "smr-batch: stopped at the first bad record (--strict); no output written\n"},
      {"missing input",
       {"two_stations.csv", "nope.dat"},
       1,
       "smr-batch: cannot open nope.dat: No such file or directory\n"},
      {"missing columns",
       {"missing_columns.csv"},
       2,
       "smr-batch: missing_columns.csv:1: missing required columns: p01, p02, p03, p04, p05, p06, "
       "p07, p08, p09, p10, p11, p12 (separator ',', columns seen: Station, Year, Latitude, t01, "
       "t02, t03, t04, t05, t06, t07, t08, t09, t10, t11, t12)\n"},
      {"a header without a station column",
       {"header_without_station.csv"},
       2,
       "smr-batch: header_without_station.csv:1: the first line looks like a CSV header without "
       "the required columns (station, year, latitude, t01 to t12, p01 to p12); missing required "
       "columns: station, latitude (separator ',', columns seen: name, code, year, lat, lon, "
       "units, t01, t02, t03, t04, t05, t06, t07, t08, t09, t10, t11, t12, p01, p02, p03, p04, "
       "p05, p06, p07, p08, p09, p10, p11, p12)\n"},
  };
  for (const Case& c : kCases) {
    // A fresh folder for each case, since a file left behind by one failure would otherwise upset
    // the count of the next.
    const Folder dir({"two_stations.dat", "two_stations.csv", "missing_columns.csv"});
    dir.Write("header_without_station.csv", Fixture("header_without_station.csv"));
    dir.Write("years.csv", "an older result\n");
    std::vector<std::string> arguments = {"--years", "years.csv", "--stations", "stations.jsonl"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult run = dir.Run(arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << c.name << ": " << run.errors;
    // Finds the start of the last line. The search begins at size - 2 to step over the final
    // newline: in "a\nb\n" it starts at index 2, finds the newline at 1, and the text from 2 on is
    // "b\n". With a single line nothing is found and the text is taken from 0.
    const std::size_t last = run.errors.rfind('\n', run.errors.size() - 2);
    EXPECT_EQ(run.errors.substr(last == std::string::npos ? 0 : last + 1), c.lastMessage) << c.name;
    // Picks out the two header cases: status 2 with a single argument. The strict case has two
    // arguments and is left out, because the bad record's own message comes before its last line.
    if (c.exitStatus == 2 && c.arguments.size() == 1) {
      EXPECT_EQ(run.errors, c.lastMessage) << c.name;  // a refused header is told once, alone
    }
    EXPECT_EQ(dir.Read("years.csv"), "an older result\n") << c.name;
    EXPECT_FALSE(dir.Exists("stations.jsonl")) << c.name;
    // The four fixtures and years.csv make 5.
    EXPECT_EQ(dir.Files(), 5u) << c.name;  // no temporary file left behind
  }
}

// Missing parent folders aren't created. The whole error text is one line, so neither a summary
// nor a record's message may come with it.
TEST(SmrBatch, UnwritableOutputIsFatal) {
  const Folder dir({"two_stations.dat"});
  const ProcessResult run = dir.Run({"--years", "no/such/folder/years.csv", "two_stations.dat"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errors,
            "smr-batch: cannot create no/such/folder/years.csv: No such file or directory\n");
}

// Runs the same data through both readers and compares the tables byte for byte. The classic file
// also holds a bad record that the CSV lacks; since that record is skipped, the rows still agree.
// Standard error differs for that reason and isn't compared.
TEST(SmrBatch, CsvAndClassicInputsGiveTheSameRows) {
  const Folder dir({"two_stations.dat", "two_stations.csv"});
  for (const char* input : {"two_stations.dat", "two_stations.csv"}) {
    // "two_stations." is 13 characters long, so what is left is the extension. It goes into the
    // output names, which keeps the second run from overwriting the first one's files.
    const std::string suffix = std::string(input).substr(13);  // "dat" or "csv"
    const ProcessResult run = dir.Run({"--quiet", "--years", "years-" + suffix + ".csv",
                                       "--stations", "stations-" + suffix + ".jsonl", "--calendars",
                                       "calendars-" + suffix + ".csv", input});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
  }
  for (const char* output : {"years-", "stations-", "calendars-"}) {
    const std::string extension = std::string(output) == "stations-" ? ".jsonl" : ".csv";
    const std::string fromClassic = dir.Read(output + std::string("dat") + extension);
    EXPECT_EQ(dir.Read(output + std::string("csv") + extension), fromClassic) << output;
    // Three years give 3 rows and a header in the two CSV tables, so 4 lines. The station table is
    // JSON Lines, which has no header, so its 2 stations make 2 lines.
    EXPECT_EQ(Lines(fromClassic), std::string(output) == "stations-" ? 2u : 4u) << output;
  }
}

// Every character `from` replaced by `to`.
std::string Replaced(const std::string& text, char from, const std::string& to) {
  std::string out;
  for (const char c : text) out += c == from ? to : std::string(1, c);
  return out;
}

// The CSV fixture as other tools write it: every variant must give the rows
// of the classic records.
TEST(SmrBatch, CsvAsToolsWriteItGivesTheSameRows) {
  const std::string csv = Fixture("two_stations.csv");
  std::string pandas;  // an index column and years written as floats
  int index = -1;
  // Rewrites the CSV line by line the way pandas saves a table. It relies on the fixture ending in
  // a newline: `end` must be found each time for `start` to move on.
  for (std::size_t start = 0; start < csv.size();) {
    const std::size_t end = csv.find('\n', start);
    std::string line = csv.substr(start, end - start);
    start = end + 1;
    // An index of -1 marks the header, whose year column is a name and takes no ".0". For data
    // rows the second comma stands before the year and the third after it, so "ALPHA,PLF1,71,"
    // becomes "ALPHA,PLF1,71.0,". This must happen before the index column is put in front, which
    // shifts the commas by one.
    if (index >= 0) {
      const std::size_t year = line.find(',', line.find(',') + 1);
      line.insert(line.find(',', year + 1), ".0");
    }
    // The index column has an empty name in the header and holds 0, 1, 2 and so on below it, so
    // the reader has to find its columns by name, not by place.
    pandas += (index < 0 ? std::string() : std::to_string(index)) + "," + line + "\n";
    ++index;
  }
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> options;
  };
  // In the European variant the separators are replaced first and the decimal points second:
  // "40.5,-88.25" becomes "40.5;-88.25" and then "40,5;-88,25". The other way round, the new
  // decimal commas would turn into separators too. The last case names its separator by option;
  // the others leave it to be detected.
  const Case kCases[] = {
      {"Excel in Europe", Replaced(Replaced(csv, ',', ";"), '.', ","), {}},
      {"tabs", Replaced(csv, ',', "\t"), {}},
      {"CR-only line ends", Replaced(csv, '\n', "\r"), {}},
      {"CR LF line ends", Replaced(csv, '\n', "\r\n"), {}},
      {"pandas", pandas, {}},
      {"forced separator", Replaced(csv, ',', ";"), {"--delimiter", ";"}},
  };
  const Folder dir({"two_stations.dat"});
  const ProcessResult classic = dir.Run({"--quiet", "--years", "classic.csv", "two_stations.dat"});
  ASSERT_EQ(classic.exitStatus, 0) << classic.errors;
  for (const Case& c : kCases) {
    dir.Write("in.csv", c.text);
    std::vector<std::string> arguments = {"--quiet", "--years", "years.csv"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("in.csv");
    const ProcessResult run = dir.Run(arguments);
    EXPECT_EQ(run.exitStatus, 0) << c.name << ": " << run.errors;
    // With --quiet an empty error text means that no record was skipped and no warning given, so
    // the variant was really understood and not merely survived.
    EXPECT_EQ(run.errors, "") << c.name;
    EXPECT_EQ(dir.Read("years.csv"), dir.Read("classic.csv")) << c.name;
  }
}

// R's write.csv: the unnamed row-name column, quoted texts, NA for the
// longitude that is missing. Only that longitude differs from the CSV's rows.
TEST(SmrBatch, ReadsRsWriteCsvWithNaForAMissingLongitude) {
  const Folder dir({"two_stations.csv", "r_write_csv.csv"});
  const ProcessResult csv = dir.Run({"--quiet", "two_stations.csv"});
  ASSERT_EQ(csv.exitStatus, 0) << csv.errors;
  const ProcessResult r = dir.Run({"r_write_csv.csv"});
  EXPECT_EQ(r.exitStatus, 0) << r.errors;
  EXPECT_EQ(r.errors,
            "smr-batch: 3 records read, 2 stations, 3 years simulated, 0 records skipped\n");
  // The expected table is derived from the plain CSV's run by emptying BETA's longitude. This
  // proves that NA changed this one field and no other value in the rows.
  std::string expected = csv.output;
  const std::string longitude = ",-33.5,-70.66666666666667,";
  // Stops the test if the text isn't there; replace would otherwise throw for a position past the
  // end.
  ASSERT_NE(expected.find(longitude), std::string::npos) << expected;
  expected.replace(expected.find(longitude), longitude.size(), ",-33.5,,");
  EXPECT_EQ(r.output, expected);

  // Where a value is required, NA is told as a missing value.
  std::string na = Fixture("r_write_csv.csv");
  na.replace(na.find("\"metric\",-5,"), 12, "\"metric\",NA,");
  dir.Write("na.csv", na);
  const ProcessResult required = dir.Run({"na.csv"});
  EXPECT_EQ(required.exitStatus, 0) << required.errors;
  // The same NA that is accepted for a longitude costs the record when it stands for t01. The run
  // still exits with 0 because other records remain.
  EXPECT_EQ(
      required.errors.rfind("na.csv:2: 'NA' stands for a missing value; t01 is required\n", 0), 0u)
      << required.errors;
}

// Well-formed values in other units are told once per rule and file, after
// the records.
TEST(SmrBatch, WarnsOfValuesThatLookLikeOtherUnits) {
  std::string hot = "station,year,latitude";
  for (const char prefix : {'t', 'p'}) {
    for (int m = 1; m <= 12; ++m) {
      hot += std::string(",") + prefix + (m < 10 ? "0" : "") + std::to_string(m);
    }
  }
  hot += "\n";
  // Builds a row with the same temperature in all twelve months and the same precipitation in all
  // twelve, so one number decides whether every month lies above the limit.
  const auto row = [](const char* station, const char* year, const char* t, const char* p) {
    std::string line = std::string(station) + "," + year + ",10";
    for (int m = 0; m < 12; ++m) line += std::string(",") + t;
    for (int m = 0; m < 12; ++m) line += std::string(",") + p;
    return line + "\n";
  };
  hot += row("MILD", "1", "25", "80") + row("HOT F", "1", "81", "3") +
         row("HOT F", "2", "79", "2") + row("HOTTER F", "1", "90", "1");
  const Folder dir({"two_stations.dat", "two_stations.csv"});
  dir.Write("hot.csv", hot);
  const std::string fahrenheit =
      ": warning: every monthly temperature is above 40 \u00B0C at 2 of 3 stations (first: HOT "
      "F): degrees F? The model takes \u00B0C; give english units (a CSV units column, a classic "
      "record's units letter) or convert\n";
  const std::string whc =
      ": warning: the WHC is below 10 mm at 2 of 2 stations (first: ALPHA): metres or "
      "centimetres? The WHC is in mm (200 mm is 0.2 m or 20 cm)\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
  };
  // The second case reads two files on three threads: each file gets its own warning, in the order
  // given, and stations of the same name in different files count separately, 2 + 2 = 4. The third
  // case sits on the boundary: a WHC of exactly 10 is not below 10 and brings no warning.
  const Case kCases[] = {
      {{"hot.csv"},
       "hot.csv" + fahrenheit +
           "smr-batch: 4 records read, 3 stations, 4 years simulated, 0 records skipped\n"},
      {{"--whc", "0.2", "--threads", "3", "two_stations.dat", "two_stations.csv"},
       "two_stations.dat:2: columns 36-40 (precipitation of January) do not hold a number: "
       "' 4x.0'\n"
       "two_stations.dat" +
           whc + "two_stations.csv" + whc +
           "smr-batch: 7 records read, 4 stations, 6 years simulated, 1 record skipped\n"},
      {{"--whc", "10", "two_stations.csv"},
       "smr-batch: 3 records read, 2 stations, 3 years simulated, 0 records skipped\n"},
  };
  for (const Case& c : kCases) {
    const ProcessResult run = dir.Run(c.arguments);
    EXPECT_EQ(run.exitStatus, 0) << c.arguments[0];
    EXPECT_EQ(run.errors, c.errors) << c.arguments[0];
  }
}

// Every text output is UTF-8: a name that is not (Excel's plain CSV in
// Western Europe) is read as Windows-1252, told once per file; the classic
// report fits the name to its 16 columns by characters.
TEST(SmrBatch, WritesUtf8WhateverTheNamesEncoding) {
  std::string windows = Fixture("two_stations.csv");
  // ALPHA has two rows. Once the first is renamed, the same search finds the second, so the pair
  // of lines changes both. Each replaces 7 characters: a newline, the five letters and a comma.
  windows.replace(windows.find("\nALPHA,"), 7, "\n\xC9vora,");  // Évora in Windows-1252
  windows.replace(windows.find("\nALPHA,"), 7, "\n\xC9vora,");
  std::string utf8 = Fixture("two_stations.csv");
  // Removes ALPHA's rows. The count runs from just after the header's newline up to and including
  // the newline before BETA, which leaves the header directly followed by BETA's row.
  utf8.erase(utf8.find('\n') + 1, utf8.find("\nBETA,") - utf8.find('\n'));
  // The new name has 21 characters. Its first 16 end after "vora" and take 19 bytes, so a cut by
  // bytes would end earlier, after the v. That is how the report's line tells the two ways of
  // counting apart.
  utf8.replace(utf8.find("BETA,"), 5, "\xC5\x8Csaka-\xC5\x8Ctsu-\xC3\x89vora-Nord,");
  const Folder dir({});
  dir.Write("w.csv", windows);
  dir.Write("u.csv", utf8);
  const ProcessResult run =
      dir.Run({"--report", "r.txt", "--stations", "s.csv", "--threads", "2", "w.csv", "u.csv"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.errors,
            "w.csv:2: warning: a station name that is not UTF-8, read as Windows-1252 (as are the "
            "file's other such names); save the file as UTF-8 to be sure of them\n"
            "smr-batch: 4 records read, 3 stations, 4 years simulated, 0 records skipped\n");
  const std::string stations = dir.Read("s.csv");
  EXPECT_NE(stations.find("\n\xC3\x89vora,PLF1,"), std::string::npos) << stations;
  EXPECT_NE(stations.find("\n\xC5\x8Csaka-\xC5\x8Ctsu-\xC3\x89vora-Nord,BT2,"), std::string::npos)
      << stations;
  const std::string report = dir.Read("r.txt");
  // Checks the whole file, so one byte passed through in Windows-1252 anywhere would fail it. The
  // searches beside it only look at single names.
  EXPECT_TRUE(smr::input::IsUtf8(stations));
  EXPECT_TRUE(smr::input::IsUtf8(report));
  // 16 characters: padded, and cut, by characters.
  EXPECT_NE(report.find("STATION :\xC3\x89vora           \n"), std::string::npos) << report;
  EXPECT_NE(report.find("STATION: \xC5\x8Csaka-\xC5\x8Ctsu-\xC3\x89vora\n"), std::string::npos)
      << report;
}

// The whole id and the coordinates as given reach every output.
TEST(SmrBatch, KeepsTheWholeIdInEveryOutput) {
  std::string csv = Fixture("two_stations.csv");
  // Both of ALPHA's rows carry the code; after the first is replaced, the next search finds the
  // second. The new id has 11 characters against the 4 of the old one, so an output that cut it to
  // the old length would show.
  csv.replace(csv.find("PLF1"), 4, "USW00094846");
  csv.replace(csv.find("PLF1"), 4, "USW00094846");
  csv.replace(csv.find("-70.66666666666667"), 18, "");  // BETA without a longitude
  const Folder dir({});
  dir.Write("in.csv", csv);
  const ProcessResult run =
      dir.Run({"--quiet", "--years", "y.csv", "--stations", "s.jsonl", "--calendars", "c.csv",
               "--plots", "pictures", "--html", "page.html", "in.csv"});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_NE(dir.Read("y.csv").find("\nALPHA,USW00094846,71,1,40.5,-88.25,N,"), std::string::npos);
  // A missing longitude is an empty field, not 0. The S comes from the sign of the latitude.
  EXPECT_NE(dir.Read("y.csv").find("\nBETA,BT2,74,1,-33.5,,S,"), std::string::npos);
  EXPECT_NE(dir.Read("c.csv").find("\nALPHA,USW00094846,73,2,"), std::string::npos);
  const std::string stations = dir.Read("s.jsonl");
  EXPECT_NE(stations.find("\"code\":\"USW00094846\",\"latitude\":40.5,\"longitude\":-88.25,"),
            std::string::npos)
      << stations;
  // In JSON Lines the missing longitude is null, where the CSV tables leave the field empty. The
  // column stays in both, so readers find the same columns for each station.
  EXPECT_NE(stations.find("\"code\":\"BT2\",\"latitude\":-33.5,\"longitude\":null,"),
            std::string::npos)
      << stations;
  EXPECT_NE(dir.Read("page.html").find("<td>USW00094846</td>"), std::string::npos);
  EXPECT_NE(dir.Read("pictures/ALPHA.svg").find(">USW00094846 · 40.5° N 88.25° W · "),
            std::string::npos);
  // The latitude is followed at once by the separating dot: without a longitude its whole part of
  // the caption is left out. ALPHA's caption above shows both, with letters in place of signs.
  EXPECT_NE(dir.Read("pictures/BETA.svg").find(">BT2 · 33.5° S · "), std::string::npos);
}

// A picture's title keeps the whole name; its file name a safe prefix of
// 100 bytes and the hash of the whole name; the page links to it.
TEST(SmrBatch, PicturesKeepTheWholeName) {
  // 6 + 110 + 4 = 120 characters, more than the 100 bytes the file name keeps. The angle brackets
  // at the end test escaping, and they lie in the part that the file name drops.
  const std::string whole = "ALPHA " + std::string(110, 'L') + " <x>";
  std::string csv = Fixture("two_stations.csv");
  // Renames every ALPHA row. The new name also begins with ALPHA but has a space after it and not
  // a comma, so the search doesn't find a renamed row again and the loop ends.
  for (std::size_t at = csv.find("\nALPHA,"); at != std::string::npos;
       at = csv.find("\nALPHA,", at + 1))
    csv.replace(at + 1, 5, whole);
  const Folder dir({"two_stations.dat"});
  dir.Write("in.csv", csv);
  const ProcessResult run =
      dir.Run({"--quiet", "--plots", "pictures", "--html", "page.html", "in.csv"});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  // "ALPHA_" and 94 letters make the 100 bytes; the space has become an underscore. The hash is
  // taken from the whole name, so two names alike in their first 100 bytes still get different
  // files.
  const std::string file = "ALPHA_" + std::string(94, 'L') + "-" + HashText(whole) + ".svg";
  const std::string svg = dir.Read("pictures/" + file);
  ASSERT_FALSE(svg.empty()) << file;
  // The title must show the brackets as &lt; and &gt;; written raw, they would be read as a tag
  // and break the SVG.
  EXPECT_NE(svg.find(">ALPHA " + std::string(110, 'L') + " &lt;x&gt;</text>"), std::string::npos);
  // The page shows the whole name too, in its cell and its picture's summary.
  const std::string page = dir.Read("page.html");
  const std::string shown = "ALPHA " + std::string(110, 'L') + " &lt;x&gt;";
  EXPECT_NE(page.find("<a href=\"pictures/" + file + "\">" + shown + "</a></td>"),
            std::string::npos);
  EXPECT_NE(page.find("<summary>calendar of " + shown + "</summary>"), std::string::npos);
  // A short, plain name is its own file name, with no hash added.
  EXPECT_TRUE(dir.Exists("pictures/BETA.svg"));
  // A classic record's longitude is shown too.
  const ProcessResult classic = dir.Run({"--quiet", "--plots", "old", "two_stations.dat"});
  ASSERT_EQ(classic.exitStatus, 0) << classic.errors;
  EXPECT_NE(dir.Read("old/ALPHA.svg").find(" 40.5° N 88.25° W · "), std::string::npos);
}

// A decimal latitude takes the day-length row its value lies in: 25.995 is
// simulated as 25 degrees 59 minutes, not as 26 degrees.
TEST(SmrBatch, ADecimalLatitudeStaysInItsDayLengthRow) {
  const std::vector<float> precipitation(12, 50.0f);
  const std::vector<float> temperature = {10, 12, 15, 18, 22, 26, 28, 28, 25, 20, 15, 11};
  std::string header = "station,year,latitude";
  std::string values;
  for (int m = 1; m <= 12; ++m) header += ",t" + std::string(m < 10 ? "0" : "") + std::to_string(m);
  for (int m = 1; m <= 12; ++m) header += ",p" + std::string(m < 10 ? "0" : "") + std::to_string(m);
  for (const float t : temperature) values.append(",").append(std::to_string(static_cast<int>(t)));
  for (int m = 0; m < 12; ++m) values += ",50";
  const Folder dir({});
  // A and B share all weather values and differ in latitude alone, so a difference in their
  // results can only come from the day length.
  dir.Write("in.csv", header + "\nA,71,25.995" + values + "\nB,71,26" + values + "\n");
  dir.Write(
      "in.dat",
      testing_support::ClimateRecord("A", 25, 59, 'N', precipitation, temperature, 71) + "\n" +
          testing_support::ClimateRecord("B", 26, 0, 'N', precipitation, temperature, 71) + "\n");
  for (const char* input : {"in.csv", "in.dat"}) {
    const ProcessResult run = dir.Run({"--quiet", "--years", std::string(input) + ".csv", input});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
  }
  const auto june = [&](const std::string& file, std::size_t row) {
    std::vector<std::string> lines;
    std::string text = dir.Read(file);
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    std::vector<std::string> fields;
    std::string field;
    // The comma added to the row closes its last field, which would otherwise not be pushed.
    for (const char c : lines.at(row) + ",") {
      if (c == ',') {
        fields.push_back(field);
        field.clear();
      } else {
        field += c;
      }
    }
    // Seven columns come first: station, code, year, position, latitude, longitude and hemisphere.
    // January is therefore at index 7 and June at 12. A column added before them must move this
    // number too.
    return fields.at(12);  // pet_06
  };
  EXPECT_EQ(june("in.csv.csv", 1), june("in.dat.csv", 1));
  EXPECT_EQ(june("in.csv.csv", 2), june("in.dat.csv", 2));
  // Without this the two equalities above would prove little: if both latitudes took the same row,
  // they would hold for either way of rounding.
  EXPECT_NE(june("in.csv.csv", 1), june("in.csv.csv", 2));  // a row apart
  // The table still shows 25.995 as given; only the choice of the day-length row works on whole
  // minutes.
  EXPECT_NE(dir.Read("in.csv.csv").find("\nA,,71,1,25.995,,N,"), std::string::npos)
      << dir.Read("in.csv.csv");
}

// Every row of a CSV table as a map from column name to text.
std::vector<std::map<std::string, std::string>> TableRows(const std::string& text) {
  smr::input::ByteInput input(text);
  smr::input::CsvReader reader(input);
  smr::input::CsvRow row;
  std::string reason;
  std::vector<std::string> header;
  std::vector<std::map<std::string, std::string>> rows;
  while (reader.Next(row, reason) == smr::ReadOutcome::Record) {
    // The first record read becomes the header and gives no row of its own.
    if (header.empty()) {
      header = row.fields;
      continue;
    }
    std::map<std::string, std::string> named;
    // Stops at the shorter of the two. A short row therefore lacks its last columns in the map,
    // and at() then throws instead of giving an empty value.
    for (std::size_t i = 0; i < header.size() && i < row.fields.size(); ++i) {
      named[header[i]] = row.fields[i];
    }
    rows.push_back(std::move(named));
  }
  return rows;
}

// A latitude a hair below a whole degree, as a 0.1 degree grid's cell centre
// at 50 N comes out (49.99999999999999), is 50 00': the 50 degree day-length
// row, not 49 59's.
TEST(SmrBatch, ALatitudeAHairBelowAWholeDegreeTakesThatDegree) {
  std::string header = "station,year,latitude";
  for (int m = 1; m <= 12; ++m) header += ",t" + std::string(m < 10 ? "0" : "") + std::to_string(m);
  for (int m = 1; m <= 12; ++m) header += ",p" + std::string(m < 10 ? "0" : "") + std::to_string(m);
  const std::string values = ",-2,0,4,9,14,18,20,19,15,10,4,0,50,45,50,55,70,80,75,65,50,55,60,55";
  const Folder dir({});
  // The rows come out in this order: 0 HAIR, 1 WHOLE, 2 BELOW, 3 SOUTH, 4 SOUTHWHOLE. BELOW is a
  // true 49 degrees 59 minutes, the control that must stay apart from 50.
  dir.Write("in.csv", header + "\nHAIR,71,49.99999999999999" + values + "\nWHOLE,71,50" + values +
                          "\nBELOW,71,49.983333333333334" + values +
                          "\nSOUTH,71,-49.99999999999999" + values + "\nSOUTHWHOLE,71,-50" +
                          values + "\n");
  const ProcessResult run = dir.Run({"--quiet", "--years", "years.csv", "in.csv"});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const auto years = TableRows(dir.Read("years.csv"));
  ASSERT_EQ(years.size(), 5u);
  // Compares two rows in every column but the name and the latitude, which differ by design. A
  // result that depends on the latitude in some other way than through the day-length row would be
  // caught here as well.
  const auto same = [&](std::size_t a, std::size_t b) {
    for (const auto& [column, text] : years[a]) {
      if (column == "station" || column == "latitude") continue;
      EXPECT_EQ(text, years[b].at(column)) << column << " of " << years[a].at("station");
    }
  };
  same(0, 1);
  same(3, 4);
  EXPECT_EQ(years[0].at("latitude"), "49.99999999999999");  // the value given
  EXPECT_NE(years[0].at("pet_04"), years[2].at("pet_04"));  // 49 59' is a row apart
}

// The station table's regime and means, recomputed from the year table of
// the same run: each year's float read back, summed in double, written as float.
TEST(SmrBatch, StationTableAgreesWithTheYearTable) {
  TempDir dir;
  const ProcessResult run =
      testing_support::RunProgram(testing_support::BuiltProgram("batch/smr-batch"),
                                  {"--quiet", "--years", "years.csv", "--stations", "stations.csv",
                                   testing_support::SourceFile("examples/climate.dat")},
                                  dir.path(), "");
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const auto years = TableRows(dir.Read("years.csv"));
  const auto stations = TableRows(dir.Read("stations.csv"));
  // With one station the step from one block of rows to the next would go untested.
  ASSERT_GE(stations.size(), 2u);
  std::size_t next = 0;
  for (const auto& station : stations) {
    const std::size_t count = std::stoul(station.at("years"));
    // Keeps the loop below within the table should a station claim more years than there are rows.
    ASSERT_LE(next + count, years.size());
    std::map<std::string, double> sums;
    std::vector<std::string> order;
    std::map<std::string, int> regimes;
    for (std::size_t i = next; i < next + count; ++i) {
      const auto& year = years[i];
      EXPECT_EQ(year.at("station"), station.at("station"));
      for (const char* column :
           {"mean_annual_soil_temperature", "summer_soil_temperature", "winter_soil_temperature"}) {
        // The order of the conversions matters: each value is read as a float, widened, and added
        // in double. Adding in float, or reading the text straight as a double, could change the
        // last digit and fail the comparison of texts below.
        sums[column] += double{std::stof(year.at(column))};
      }
      // All months of all years go into one sum. Divided by the number of years, not months, it
      // gives the mean of the annual totals.
      for (int m = 1; m <= 12; ++m) {
        sums["annual_pet"] +=
            double{std::stof(year.at("pet_" + std::string(m < 10 ? "0" : "") + std::to_string(m)))};
      }
      const std::string regime =
          year.at("temperature_regime") + "," + year.at("temperature_regime_iso");
      // Notes each regime once, at its first appearance. The map is sorted by text and so can't
      // tell which came first, and that decides a tie below.
      if (regimes[regime]++ == 0) order.push_back(regime);
    }
    for (const auto& [column, sum] : sums) {
      std::string mean;
      // The division is done in double and rounded to float once, at the end, then written by the
      // same function the tables use, so that equal numbers give equal text.
      batch::AppendShortestFloat(mean, static_cast<float>(sum / static_cast<double>(count)));
      EXPECT_EQ(station.at(column), mean) << station.at("station") << " " << column;
    }
    std::string best;
    for (const std::string& regime : order) {
      // Only a strictly larger count takes the lead, so in a tie the regime seen first stays. With
      // counts of 2 and 2 the station gets the one of its earlier year.
      if (best.empty() || regimes[regime] > regimes[best]) best = regime;
    }
    EXPECT_EQ(station.at("temperature_regime") + "," + station.at("temperature_regime_iso"), best)
        << station.at("station");
    EXPECT_FALSE(station.at("annual_precipitation").empty());
    next += count;
  }
  // Every year row has been claimed by a station; rows left over would mean that a station is
  // missing from the other table.
  EXPECT_EQ(next, years.size());
}

// An input of many stations of 1 to 7 years, northern and southern.
std::string GeneratedInput(int stations, std::size_t& records) {
  std::string text;
  records = 0;
  for (int s = 0; s < stations; ++s) {
    for (int y = 0; y < 1 + s % 7; ++y) {
      std::vector<float> precipitation(12), temperature(12);
      for (int m = 0; m < 12; ++m) {
        precipitation[static_cast<std::size_t>(m)] =
            static_cast<float>((s * 37 + y * 11 + m * 13) % 150);
        // Even stations warm by 3 degrees a month and odd ones cool, wrapping at 40. The remainder
        // takes the sign of its left side, so station 1 in its first December comes to -26 % 40 =
        // -26, and -36 degrees after the shift.
        temperature[static_cast<std::size_t>(m)] =
            static_cast<float>((s * 7 + m * (s % 2 == 0 ? 3 : -3) + y) % 40) - 10.0f;
      }
      // The degrees stay within 10 to 79 and the minutes within 0 to 59, whatever the number of
      // stations. Every third station, beginning with 0, lies in the south.
      text += testing_support::ClimateRecord("STATION " + std::to_string(s), 10 + s % 70, s % 60,
                                             s % 3 == 0 ? 'S' : 'N', precipitation, temperature,
                                             y + 50) +
              "\n";
      ++records;
    }
  }
  return text;
}

// 45 years in a row must come out as one station, not cut into pieces. The precipitation rises by
// 1 each year, so no two records are alike. Both the year table's length and the station's count
// of 45 are checked.
TEST(SmrBatch, SimulatesAStationOfAnyLengthWhole) {
  TempDir dir;
  std::string input;
  for (int y = 0; y < 45; ++y) {
    input += testing_support::ClimateRecord("LONG", 40, 0, 'N',
                                            std::vector<float>(12, 30.0f + static_cast<float>(y)),
                                            std::vector<float>(12, 12.0f), y) +
             "\n";
  }
  const ProcessResult run = testing_support::RunProgram(
      testing_support::BuiltProgram("batch/smr-batch"),
      {"--quiet", "--years", "years.csv", "--stations", "-", "-"}, dir.path(), input);
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_NE(run.output.find("\nLONG,TST1,40,0,0,44,45,"), std::string::npos) << run.output;
  const std::string years = dir.Read("years.csv");
  // A header and 45 years.
  EXPECT_EQ(Lines(years), 46u);
  EXPECT_NE(years.find("\nLONG,TST1,44,45,40,0,N,"), std::string::npos);  // year 44 at position 45
}

// Runs the same file on one and on four threads under separate output names and compares the
// bytes. Stations finish in a different order when several threads work, so equal files show that
// the rows are put back in input order.
TEST(SmrBatch, OutputIsTheSameForAnyNumberOfThreads) {
  TempDir dir;
  std::size_t records = 0;
  dir.Write("many.dat", GeneratedInput(200, records));
  const std::string n = std::to_string(records);
  std::vector<std::string> results[2];
  for (int i = 0; i < 2; ++i) {
    const std::string threads = i == 0 ? "1" : "4";
    const ProcessResult run = testing_support::RunProgram(
        testing_support::BuiltProgram("batch/smr-batch"),
        {"--threads", threads, "--years", "years" + threads + ".jsonl", "--stations",
         "stations" + threads + ".csv", "--calendars", "calendars" + threads + ".csv", "many.dat"},
        dir.path(), "");
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors, "smr-batch: " + n + " records read, 200 stations, " + n +
                              " years simulated, 0 records skipped\n");
    results[i] = {dir.Read("years" + threads + ".jsonl"), dir.Read("stations" + threads + ".csv"),
                  dir.Read("calendars" + threads + ".csv")};
  }
  // One line per record and no header, since this table is JSON Lines. The two CSV tables below
  // have one line more than their rows.
  EXPECT_EQ(Lines(results[0][0]), records);
  EXPECT_EQ(Lines(results[0][1]), 201u);
  EXPECT_EQ(Lines(results[0][2]), records + 1);
  // Compares with == inside EXPECT_TRUE, so a mismatch reports the number of the output and
  // doesn't print whole tables.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(results[0][k] == results[1][k]) << "output " << k;
}

// Records over several of the reader's blocks, with bad records, a long
// line, CR LF line ends, a repeated year and a station that comes back.
std::string InputWithFaults() {
  std::size_t records = 0;
  const std::string clean = GeneratedInput(2400, records);
  std::string text;
  std::size_t line = 0;
  for (std::size_t at = 0; at < clean.size(); ++line) {
    const std::size_t end = clean.find('\n', at) + 1;
    const std::string record = clean.substr(at, end - at);
    at = end;
    if (line % 1499 == 700) {
      text += "NOT A RECORD\n";
    } else if (line == 3001) {
      text += record + record;  // the same year again
    } else if (line == 4100) {
      // Pads the record with 500 spaces before its newline. The 163 columns of the record become
      // the 663 that the warning names.
      text += record.substr(0, record.size() - 1) + std::string(500, ' ') + "\n";
    } else if (line % 3 == 0) {
      text += record.substr(0, record.size() - 1) + "\r\n";
    } else {
      text += record;
    }
  }
  return text + clean.substr(0, clean.find('\n') + 1);
}

// Not only the tables but also the messages and the exit status must not depend on the threads.
// All four mixes of strict or lenient and file or pipe are run with 1, 2 and 7 threads, and the
// run on one thread is the reference.
TEST(SmrBatch, FaultsAreToldAndOutputsWrittenTheSameForAnyNumberOfThreads) {
  TempDir dir;
  dir.Write("faults.dat", InputWithFaults());
  const std::string input = InputWithFaults();
  for (const bool strict : {false, true}) {
    for (const bool piped : {false, true}) {
      std::vector<std::string> results[3];
      const int kThreads[] = {1, 2, 7};
      for (std::size_t i = 0; i < 3; ++i) {
        const std::string threads = std::to_string(kThreads[i]);
        std::vector<std::string> arguments = {"--threads", threads,      "--years",
                                              "y.jsonl",   "--stations", "-"};
        if (strict) arguments.push_back("--strict");
        arguments.push_back(piped ? "-" : "faults.dat");
        const ProcessResult run =
            testing_support::RunProgram(testing_support::BuiltProgram("batch/smr-batch"), arguments,
                                        dir.path(), piped ? input : "");
        // The four items compared between runs: exit status, station rows, messages and year
        // table. A strict run is refused and writes no year table; the y.jsonl in the folder is
        // then left from the lenient runs, so it isn't read.
        results[i] = {
            std::to_string(run.exitStatus),
            run.output,
            run.errors,
            strict ? std::string() : dir.Read("y.jsonl"),
        };
      }
      const std::string where =
          std::string(strict ? "strict" : "lenient") + (piped ? ", piped" : "");
      if (strict) {
        EXPECT_EQ(results[0][0], "2") << where;
        // Strict stops at the first bad line, 701. The next one, 2200, must not be told even when
        // several threads had already read that far.
        EXPECT_NE(results[0][2].find(":701: "), std::string::npos) << where << results[0][2];
        EXPECT_EQ(results[0][2].find(":2200: "), std::string::npos) << where << results[0][2];
      } else {
        EXPECT_EQ(results[0][0], "0") << where;
        const std::string& errors = results[0][2];
        // One text for each kind of fault. The bad lines come first, then the repeated year, the
        // long line and the station that comes back. CR LF line ends are no fault and have no
        // entry.
        for (const char* told :
             {":701: ", ":2200: ", ":8197: ", ":3003: warning: ",
              ":4102: warning: a line of 663 columns", ":9599: warning: station 'STATION 0'"}) {
          EXPECT_NE(errors.find(told), std::string::npos) << where << ": " << told << "\n"
                                                          << errors;
        }
        // Of the 9,597 records only 6 were replaced by bad lines, so a table much shorter than
        // this would mean that the run ended early.
        EXPECT_GT(Lines(results[0][3]), 8000u);
      }
      for (std::size_t i = 1; i < 3; ++i) {
        for (std::size_t k = 0; k < results[0].size(); ++k) {
          // Whatever reached standard output before a strict stop is part of the comparison too.
          // On a mismatch only the first 2,000 characters are printed.
          EXPECT_TRUE(results[0][k] == results[i][k])
              << where << ", " << kThreads[i] << " threads, item " << k << "\n"
              << results[i][k].substr(0, 2000);
        }
      }
    }
  }
}

// What the program writes to the terminal `master` until it closes its end,
// waiting at most `seconds`.
std::string ReadTerminal(int master, int seconds) {
  std::string text;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    pollfd ready{master, POLLIN, 0};
    // Waits in steps of 100 ms, so the deadline is looked at again even when nothing arrives.
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO: the program closed the terminal
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// Gives the program a pseudo-terminal as both standard input and standard error, because it
// decides by them whether to print the hint and the progress line. The test holds the master side:
// it types there and reads what the program shows.
TEST(SmrBatch, RecordsTypedAtATerminalAreAskedForOnceWithoutAProgressLine) {
  const std::string record =
      testing_support::ClimateRecord("TYPED", 40, 0, 'N', std::vector<float>(12, 50.0f),
                                     std::vector<float>(12, 12.0f), 71) +
      "\n";
  const std::string told =
      "smr-batch: reading climate records from the terminal; end with Ctrl-D\n";
  const std::string summary =
      "smr-batch: 1 record read, 1 station, 1 year simulated, 0 records skipped\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string typed;     // at the terminal, after a pause
    std::string expected;  // on the terminal, progress lines removed
  };
  // The typed text ends with the byte of Ctrl-D. It comes right after a newline, and only at the
  // start of a line does the terminal report it as the end of input. The first two cases show that
  // no file and "-" mean the same.
  const Case kCases[] = {
      {{"--stations", "s.csv"}, record + "\x04", told + summary},
      {{"--stations", "s.csv", "-"}, record + "\x04", told + summary},
      // A file named: standard input is not read, the terminal not asked.
      {{"--stations", "s.csv", "in.dat"}, "", summary},
  };
  for (const Case& c : kCases) {
    const TempDir dir;
    dir.Write("in.dat", record);
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    termios settings{};
    ASSERT_EQ(::tcgetattr(terminal, &settings), 0);
    // With echo on, the typed record would come back on the master side and mix with the program's
    // own text.
    settings.c_lflag &=
        ~static_cast<tcflag_t>(ECHO);  // the terminal shows the program's bytes only
    // Output processing would turn each newline into CR LF, and the exact comparison below would
    // fail.
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &settings), 0);
    const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The terminal serves as standard input and standard error. Our own copy has to be closed
    // right after the start: as long as it is open, the master side sees no hang-up when the
    // program ends, and ReadTerminal would wait out its 20 seconds.
    const int pid = testing_support::StartProgram(testing_support::BuiltProgram("batch/smr-batch"),
                                                  c.arguments, dir.path(), terminal, out, terminal);
    ::close(terminal);
    ::close(out);
    // Long enough for a progress line to be drawn, were there one.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_EQ(::write(master, c.typed.data(), c.typed.size()),
              static_cast<ssize_t>(c.typed.size()));
    // Reads before waiting for the process: a program blocked on a full terminal buffer couldn't
    // exit.
    const std::string shown = ReadTerminal(master, 20);
    EXPECT_EQ(testing_support::WaitProgram(pid), 0) << shown;
    ::close(master);
    // Only the two typed cases expect the hint, whose text has the word "terminal". They're
    // compared exactly, so a progress line would fail them. With a named file progress lines are
    // allowed and are removed first.
    if (c.expected.find("terminal") != std::string::npos) {
      EXPECT_EQ(shown, c.expected);
    } else {
      // A progress line begins with a carriage return and ends with the sequence that clears the
      // rest of the line. The match is the shortest possible and doesn't cross a newline, so the
      // summary stays.
      const std::regex progress("\r[^\n]*?\033\\[K");
      EXPECT_EQ(std::regex_replace(shown, progress, ""), c.expected) << shown;
    }
    EXPECT_NE(dir.Read("s.csv").find("\nTYPED,"), std::string::npos) << c.arguments.size();
  }
}

// Every exit status batch/README.md gives, one run each. (No thread or
// memory, status 1, is left to the table of FailureOf above: no run can ask
// for it.)
TEST(SmrBatch, ExitsWithTheStatusesOfItsReadme) {
  struct Case {
    const char* label;
    std::vector<std::string> arguments;
    int status;
    const char* message;  // in standard error
  };
  // The cases follow the two kinds of failure: status 2 where the command line or the data is
  // refused, status 1 where a file can't be opened or written, nothing usable was read, or the
  // report can't be printed.
  const Case kCases[] = {
      {"success", {"--quiet", "--stations", "s.csv", "two_stations.csv"}, 0, ""},
      {"an unknown option", {"--no-such-option"}, 2, "Try 'smr-batch --help'"},
      {"a constant out of range", {"--whc", "0", "two_stations.csv"}, 2, "--whc: "},
      {"an output that is an input",
       {"--years", "two_stations.csv", "two_stations.csv"},
       2,
       "are the same file"},
      {"a CSV header without its columns", {"missing_columns.csv"}, 2, "missing"},
      {"a bad record with --strict", {"--strict", "two_stations.dat"}, 2, "--strict"},
      {"an input that cannot be opened", {"nowhere.csv"}, 1, "nowhere.csv"},
      {"an output that cannot be written",
       {"--stations", "no/such/folder/s.csv", "two_stations.csv"},
       1,
       "no/such/folder/s.csv"},
      {"no usable record", {"empty.csv"}, 1, "no usable record"},
      {"a report that cannot be printed",
       {"--fc", "1000", "--report", "r.txt", "two_stations.dat"},
       1,
       "cannot print the report"},
  };
  // Each case gets its own folder, since the first one writes s.csv and the others should not find
  // it there.
  for (const Case& c : kCases) {
    Folder folder({"two_stations.csv", "two_stations.dat", "missing_columns.csv"});
    // An empty file opens and reads without trouble but yields no record, which is a failure of
    // its own with status 1.
    folder.Write("empty.csv", "");
    const ProcessResult result = folder.Run(c.arguments);
    EXPECT_EQ(result.exitStatus, c.status) << c.label << ": " << result.errors;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << c.label << ": " << result.errors;
  }
}

// A program that embeds the input (smr/input.h) reads the stations smr-batch
// simulates, with smr-batch's messages in its order.
TEST(ReadStations, TellsWhatSmrBatchTellsAndGroupsAsItDoes) {
  TempDir dir;
  dir.Write("rows.csv",
            "station,year,latitude,t01,t02,t03,t04,t05,t06,t07,t08,t09,t10,t11,t12,"
            "p01,p02,p03,p04,p05,p06,p07,p08,p09,p10,p11,p12\n"
            "A,1971,40,1,2,3,4,5,6,7,8,9,10,11,12,9,9,9,9,9,9,9,9,9,9,9,9\n"
            "B,1971,-35,1,2,3,4,5,6,7,8,9,10,11,12,9,9,9,9,9,9,9,9,9,9,9,9\n"
            "A,1973,40,1,2,3,4,5,6,7,8,9,10,11,12,9,9,9,9,9,9,9,9,9,9,9,9\n"
            "A,1972,40,1,2,3,4,5,6,7,8,9,10,11,12,9,9,9,9,9,9,9,9,9,9,9,9\n"
            "A,1972,40,1,2,3,4,5,6,7,8,9,10,11,12,-9,9,9,9,9,9,9,9,9,9,9,9\n"
            "B,1972,-35,1,2,3,4,5,6,7,8,9,10,11,12,9,9,9,9,9,9,9,9,9,9,9,9\n"
            "B,1972,-35,1,2,3,4,5,6,7,8,9,10,11,12,9,9,9,9,9,9,9,9,9,9,9,9\n");
  for (const bool byStation : {false, true}) {
    std::vector<std::string> arguments = {"--quiet", "--format", "csv", "--stations", "-"};
    if (byStation) arguments.insert(arguments.end(), {"--group-by", "station"});
    // The full path goes to both sides, since the messages begin with the file's name and are
    // compared as text.
    arguments.push_back(dir.File("rows.csv"));
    const ProcessResult batch = testing_support::RunProgram(
        testing_support::BuiltProgram("batch/smr-batch"), arguments, dir.path(), "");
    ASSERT_EQ(batch.exitStatus, 0) << batch.errors;

    smr::input::ReadOptions options;
    options.groupByStation = byStation;
    const smr::input::StationsRead read = smr::input::ReadStations({dir.File("rows.csv")}, options);
    EXPECT_EQ(read.failure, smr::input::InputFailure::None);
    std::string told;
    for (const std::string& message : read.messages) told += message + "\n";
    // --quiet leaves out the summary, which the library has no part in; what remains must equal
    // the library's messages, order included.
    EXPECT_EQ(told, batch.errors) << byStation;
    // The bad record, and the rows out of order: a repeated year at least.
    EXPECT_GE(read.messages.size(), byStation ? 2u : 4u) << byStation;

    // The station rows: one per station read, with its name and year count
    // (the first and the seventh column; the names hold no comma).
    std::string years;
    for (const smr::input::Station& station : read.stations) {
      years += station.name + ":" + std::to_string(station.years.size()) + " ";
    }
    std::string shown;
    std::istringstream rows(batch.output);
    std::string row;
    // Takes the header off first, so the loop below sees station rows only.
    std::getline(rows, row);
    ASSERT_TRUE(row.starts_with("station,code,latitude,longitude,first_year,last_year,years,"));
    while (std::getline(rows, row)) {
      std::vector<std::string> fields;
      std::istringstream cells(row);
      for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
      shown += fields.at(0) + ":" + fields.at(6) + " ";
    }
    EXPECT_EQ(years, shown) << byStation;
    // Without grouping a station ends when the name changes, so A and B appear twice. Grouped, A
    // collects 1971, 1973 and 1972, and B its three rows. The repeated year counts as a year of
    // its own in both; the bad row in neither.
    EXPECT_EQ(years, byStation ? "A:3 B:3 " : "A:1 B:1 A:2 B:2 ") << byStation;
    EXPECT_EQ(read.recordsRead, 7u);
    EXPECT_EQ(read.recordsSkipped, 1u);
  }
}

}  // namespace

namespace {

// Drops the newlines. A final newline adds no empty entry, so the size is the number of lines, the
// header included.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The rows of a one-WHC run with `whc` put after their code, as a sweep
// writes them; the header gains the column name.
std::vector<std::string> WithWhcColumn(const std::vector<std::string>& lines,
                                       const std::string& whc) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    // Finds the second comma, the one after the code. It is kept on both sides of the new value:
    // "ALPHA,PLF1,71" with 50 becomes "ALPHA,PLF1,50,71".
    const std::size_t code = line.find(',', line.find(',') + 1);
    out.push_back(line.substr(0, code + 1) + whc + line.substr(code));
  }
  return out;
}

// Builds the expected sweep tables from separate runs, one for each WHC, and compares them line by
// line. The order is station first and WHC second: all of ALPHA's rows for 50, 125.5 and 200, then
// all of BETA's.
TEST(SmrBatchWhcSweep, EachStationsRowsForEachWhcInTurnAsTheSeparateRunsGiveThem) {
  const Folder dir({"two_stations.csv"});
  const std::vector<std::string> whcs = {"50", "125.5", "200"};
  // The first letter of each name is also the prefix of its files, so the three must begin with
  // different letters.
  const char* kTables[] = {"years", "stations", "calendars"};
  std::map<std::string, std::vector<std::vector<std::string>>> alone;  // table: one run per whc
  for (const std::string& whc : whcs) {
    const ProcessResult run =
        dir.Run({"two_stations.csv", "--whc", whc, "--years", "y" + whc + ".csv", "--stations",
                 "s" + whc + ".csv", "--calendars", "c" + whc + ".csv"});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    for (const char* table : kTables) {
      alone[table].push_back(SplitLines(dir.Read(std::string(1, table[0]) + whc + ".csv")));
    }
  }
  // One thread and three must give the same tables; with three, the results for the WHCs may be
  // ready in another order than the one asked for.
  for (const char* threads : {"1", "3"}) {
    const ProcessResult sweep =
        dir.Run({"two_stations.csv", "--whc-sweep", "50,125.5,200", "--threads", threads, "--years",
                 "y.csv", "--stations", "s.csv", "--calendars", "c.csv"});
    ASSERT_EQ(sweep.exitStatus, 0) << sweep.errors;
    for (const char* table : kTables) {
      const std::vector<std::string> swept =
          SplitLines(dir.Read(std::string(1, table[0]) + ".csv"));
      // Expected: the header with whc after code, then station by station
      // (in input order) that station's rows of each run in turn.
      std::vector<std::string> expected = {WithWhcColumn({alone[table][0][0]}, "whc")[0]};
      // Takes the station names in input order from the first run. The year tables have several
      // rows per station, so a name is added only when it differs from the one before.
      std::vector<std::string> stations;
      for (std::size_t i = 1; i < alone[table][0].size(); ++i) {
        const std::string name = alone[table][0][i].substr(0, alone[table][0][i].find(','));
        if (stations.empty() || stations.back() != name) stations.push_back(name);
      }
      // If this were off, the expected table would be built from the wrong list and the comparison
      // would mislead.
      ASSERT_EQ(stations.size(), 2u) << table;
      for (const std::string& station : stations) {
        for (std::size_t w = 0; w < whcs.size(); ++w) {
          std::vector<std::string> rows;
          for (std::size_t i = 1; i < alone[table][w].size(); ++i) {
            // The comma after the name keeps a station from matching another whose name merely
            // begins the same way.
            if (alone[table][w][i].starts_with(station + ",")) rows.push_back(alone[table][w][i]);
          }
          for (std::string& row : WithWhcColumn(rows, whcs[w])) expected.push_back(row);
        }
      }
      EXPECT_EQ(swept, expected) << table << " on " << threads << " threads";
    }
  }
  // The same values in JSON Lines, as numbers.
  const ProcessResult json =
      dir.Run({"two_stations.csv", "--whc-sweep", "50:200:150", "--stations", "s.jsonl"});
  ASSERT_EQ(json.exitStatus, 0) << json.errors;
  const std::vector<std::string> rows = SplitLines(dir.Read("s.jsonl"));
  // Two stations times two WHCs, with no header. The range 50:200:150 runs from 50 to 200 in steps
  // of 150, so it holds just its two ends.
  ASSERT_EQ(rows.size(), 4u);
  // The first two rows are one station's two values, which shows the same order as in the CSV
  // tables. No quotes: the WHC is a number here.
  EXPECT_NE(rows[0].find(",\"whc\":50,"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find(",\"whc\":200,"), std::string::npos) << rows[1];
}

}  // namespace

namespace {

// One run with a WHC per station must equal the pieces of two separate runs: ALPHA as with --whc
// 80 and BETA as with --whc 150. BETA's empty field falls back on the option, and the tables gain
// a whc column because the input has one.
TEST(SmrBatchStationWhc, EachStationGetsWhatARunWithItsWhcAloneGivesIt) {
  const Folder dir({"two_stations.csv"});
  // two_stations.csv with a whc column: ALPHA's own 80 mm, BETA's empty.
  const std::vector<std::string> lines = SplitLines(dir.Read("two_stations.csv"));
  std::string withWhc = lines[0] + ",whc\n";
  for (std::size_t i = 1; i < lines.size(); ++i) {
    withWhc += lines[i] + (lines[i].starts_with("ALPHA,") ? ",80\n" : ",\n");
  }
  dir.Write("whc.csv", withWhc);
  const ProcessResult own =
      dir.Run({"whc.csv", "--whc", "150", "--years", "y.csv", "--stations", "s.csv"});
  ASSERT_EQ(own.exitStatus, 0) << own.errors;
  for (const char* table : {"y", "s"}) {
    const std::vector<std::string> rows = SplitLines(dir.Read(std::string(table) + ".csv"));
    std::vector<std::string> expected;
    // Goes through the stations in the order of the input, so the rows gathered here are in the
    // order of the table they are compared with.
    for (const auto& [whc, station] :
         std::vector<std::pair<std::string, std::string>>{{"80", "ALPHA,"}, {"150", "BETA,"}}) {
      const ProcessResult alone =
          dir.Run({"two_stations.csv", "--whc", whc, "--years", "ya.csv", "--stations", "sa.csv"});
      ASSERT_EQ(alone.exitStatus, 0) << alone.errors;
      const std::vector<std::string> all =
          WithWhcColumn(SplitLines(dir.Read(std::string(table) + "a.csv")), whc);
      // Reserves the first place for the header, which is filled in after the loop. The header
      // line in `all` begins with neither station's name and so isn't picked up.
      if (expected.empty()) expected.emplace_back();  // the header, below
      for (const std::string& row : all) {
        if (row.starts_with(station)) expected.push_back(row);
      }
    }
    // The header's whc is after code, as the rows'.
    expected[0] = SplitLines(dir.Read(std::string(table) + "a.csv"))[0];
    // Inserts before the comma that follows "code", which gives "station,code,whc," and then the
    // rest.
    expected[0].insert(expected[0].find(',', expected[0].find(',') + 1), ",whc");
    EXPECT_EQ(rows, expected) << table;
  }
  // Standard input's header is looked at once, and read once.
  const ProcessResult piped = dir.Run({"--whc", "150", "--stations", "-"}, withWhc);
  // The same bytes through a pipe must give the same table. A pipe can't be rewound, so looking at
  // the header for a whc column must not use it up.
  EXPECT_EQ(piped.output, dir.Read("s.csv"));
  // Rows that disagree refuse their station: a message, the others simulated.
  dir.Write("bad.csv",
            lines[0] + ",whc\n" + lines[1] + ",80\n" + lines[2] + ",90\n" + lines[3] + ",\n");
  const ProcessResult refused = dir.Run({"bad.csv", "--stations", "b.csv"});
  EXPECT_EQ(refused.exitStatus, 0);
  EXPECT_NE(refused.errors.find("bad.csv:3: station 'ALPHA' gives whc 90 here and 80 at line 2; "
                                "none of its years is simulated"),
            std::string::npos)
      << refused.errors;
  EXPECT_EQ(SplitLines(dir.Read("b.csv")).size(), 2u);  // the header and BETA
  // With --strict the same conflict ends the run with status 2, like any bad record.
  EXPECT_EQ(dir.Run({"bad.csv", "--stations", "b.csv", "--strict"}).exitStatus, 2);
  // A sweep gives every station each WHC, and says it leaves the column unused.
  const ProcessResult sweep = dir.Run({"whc.csv", "--whc-sweep", "60,70", "--stations", "w.csv"});
  EXPECT_EQ(sweep.exitStatus, 0);
  EXPECT_NE(sweep.errors.find("the inputs' whc column is not used"), std::string::npos);
  // A header and two stations times two WHCs. ALPHA gets rows for 60 and 70, not for the 80 in its
  // column.
  EXPECT_EQ(SplitLines(dir.Read("w.csv")).size(), 5u);
}

}  // namespace
