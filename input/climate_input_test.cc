/*
 * Feeds in-memory files through ClimateInput and compares what Next reports, in order: records,
 * bad records, warnings, fatal errors and the end. Small helpers build classic lines and CSV rows,
 * an opener hands them over as ByteInput, and two readers flatten each event into one string so
 * that whole runs compare as lists. A detailed run on one thread serves as the reference for runs
 * on more threads and with other block sizes. Expected line numbers, event counts and indexes
 * follow from how the input text is built, so a change to a helper or a loop bound moves them.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "input/byte_input.h"
#include "input/csv_input.h"
#include "input/text.h"
#include "smr/input.h"
#include "tests/smr_process.h"

namespace smr::input {
namespace {

TEST(DetectFormat, TakesAPlausibleHeaderForCsv) {
  struct Case {
    const char* line;
    InputFormat format;
  };
  // The order of columns, letter case, blanks, quotes and a byte order mark do not hide a station
  // column. Three fields with STATION among them are still classic when columns 21 to 24 hold
  // 4030, as in the line starting "X,STATION,Y". The byte order mark before "a,b,c,d,e" is a
  // literal of its own because a hex escape takes every hex digit that follows, and 'a' would join
  // \xBF.
  const Case kCases[] = {
      {"station,year,latitude", InputFormat::Csv},
      {"\xEF\xBB\xBF\"Station\" , year, t01\r", InputFormat::Csv},
      {"latitude;STATION;x", InputFormat::Csv},
      {"year,STATION", InputFormat::Classic},  // two fields are not a header
      {"stations,year,latitude", InputFormat::Classic},
      {"PLAINFIELD      PLF14030N8815W210.0 40.0", InputFormat::Classic},
      {"X,STATION,Y     PLF14030N8815W210.0 40.0", InputFormat::Classic},
      {"", InputFormat::Classic},
      // A header's shape without a station column: at least 5 fields, and
      // columns 21 to 24 not a classic record's latitude (digits, blanks).
      {"name,lat,lon,year,t01,t02", InputFormat::Csv},  // "1,t0" there
      {"name,lat,lon,code,year,t01", InputFormat::Csv},
      {"name;lat;lon;year;t01", InputFormat::Csv},
      {"name\tlat\tlon\tyear\tt01", InputFormat::Csv},
      {"\xEF\xBB\xBF"
       "a,b,c,d,e",
       InputFormat::Csv},
      {"name,lat,lon,year", InputFormat::Classic},  // 4 fields
      {"A, B, C, D, E,  NAM 4030N 0 0E100.0 50.0", InputFormat::Classic},
      {"A, B, C, D, E,  NAM  0 0N 0 0E100.0 50.0", InputFormat::Classic},
      {"A, B, C, D, E,  NAM     N 0 0E100.0 50.0", InputFormat::Classic},  // latitude 0
      {"A, B, C, D, E,  NAM 4x30N 0 0E100.0 50.0", InputFormat::Csv},
  };
  for (const Case& c : kCases) EXPECT_EQ(DetectFormat(c.line), c.format) << c.line;
}

// Reads every event of the named in-memory files as one text line each.
std::vector<std::string> Events(const std::map<std::string, std::string>& files,
                                std::vector<std::string> names,
                                InputFormat format = InputFormat::Auto) {
  // Both returns must have the same type for the lambda's return type to be deduced, hence the
  // empty unique_ptr written out in place of nullptr. The text put in `error` comes back in the
  // event's message, after "cannot open" and the file's name.
  const InputOpener opener = [&](const std::string& name, std::string& error) {
    const auto found = files.find(name);
    if (found == files.end()) {
      error = "No such file or directory";
      return std::unique_ptr<ByteInput>();
    }
    return std::make_unique<ByteInput>(found->second);
  };
  ClimateInput input(std::move(names), format, opener);
  std::vector<std::string> events;
  // One record is reused for all calls, so a field that Next failed to overwrite would show up as
  // a value left from an earlier record.
  InputRecord record;
  while (true) {
    const InputEvent event = input.Next(record);
    switch (event.outcome) {
      case ReadOutcome::Record:
        events.push_back("record " + record.stationName + " " + std::to_string(record.year.year));
        continue;
      case ReadOutcome::BadRecord:
        events.push_back("bad " + event.message);
        continue;
      case ReadOutcome::EndOfInput:
        // A fatal error comes as EndOfInput with a failure set, and the loop then asks once more.
        // Next must answer that call with a plain end, so a fatal run finishes with two strings,
        // such as "fatal file cannot open gone.csv: ..." and "end". The test of escaped bytes
        // relies on this when it takes the last string but one.
        if (event.failed()) {  // the input then ends
          events.push_back(
              std::string(event.failure == InputFailure::Header ? "fatal header " : "fatal file ") +
              event.message);
          continue;
        }
        events.push_back("end");
        return events;
    }
  }
}

// Gives one line without a line end, so that callers choose LF, CR LF or none. The first vector is
// precipitation (50.0) and the second temperature (10.0), at latitude 40 degrees 30 minutes north.
// Tests that replace single columns depend on this layout: January's precipitation, " 50.0", fills
// columns 36 to 40.
std::string Classic(const std::string& name, int year) {
  return testing_support::ClimateRecord(name, 40, 30, 'N', std::vector<float>(12, 50.0f),
                                        std::vector<float>(12, 10.0f), year);
}

// The order must match what CsvRow writes: four leading fields, twelve temperatures, then twelve
// precipitations, 28 in all. There is no longitude column, so records read under this header have
// none.
const char kCsvHeader[] =
    "station,year,latitude,units,t01,t02,t03,t04,t05,t06,t07,t08,t09,t10,t11,t12,"
    "p01,p02,p03,p04,p05,p06,p07,p08,p09,p10,p11,p12";

// `station` goes in as it stands, so a caller whose name holds a comma, a quote or a line end must
// quote it, and may pass broken quoting on purpose. The monthly values are chosen to show the
// units: under "english" 32 becomes 0 degrees Celsius and 2 inches become 50.8 mm, while "metric"
// leaves both alone. Latitude -33.5 makes each row a southern station.
std::string CsvRow(const std::string& station, int year, const std::string& units = "metric") {
  std::string row = station + "," + std::to_string(year) + ",-33.5," + units;
  for (int m = 0; m < 12; ++m) row += ",32";
  for (int m = 0; m < 12; ++m) row += ",2";
  return row;
}

// Every event of `files` read on `threads` threads, each record with all it holds.
std::vector<std::string> DetailedEvents(const std::map<std::string, std::string>& files,
                                        const std::vector<std::string>& names, int threads,
                                        std::size_t blockBytes = ClimateInput::kBlockBytes) {
  // files.at throws for a name that is not in the map, so unlike Events this reader is for files
  // that exist.
  const InputOpener opener = [&](const std::string& name, std::string&) {
    return std::make_unique<ByteInput>(files.at(name));
  };
  ClimateInput input(names, InputFormat::Auto, opener);
  // Threads and block size are set before the first call of Next, so that the whole input is read
  // under them.
  input.ParseAhead(threads);
  input.BlockBytes(blockBytes);
  std::vector<std::string> events;
  InputRecord record;
  while (true) {
    const InputEvent event = input.Next(record);
    // The warning is taken right after each Next, which ties it to the event it came with. It
    // stands before the first '|', so an event without one starts with '|', and the tests'
    // prefixes count on that.
    std::string seen = input.TakeWarning() + "|" + event.message;
    if (event.outcome == ReadOutcome::Record) {
      const smr::StationYear& y = record.year;
      const RecordFacts& f = record.facts;
      // The parts are joined in a fixed order that the prefixes expected below spell out: key,
      // station name, then the year's own name with the hemisphere letter straight after it. A row
      // of station T0 at -33.5 therefore starts "|T0|T0|T0S|". A missing longitude prints as -999,
      // which no real longitude equals, so it stays distinct from 0.
      seen += record.stationKey + "|" + record.stationName + "|" + y.name +
              (y.latitude.hemisphere == Hemisphere::South ? "S" : "N") + "|" +
              std::to_string(y.year) + " " + std::to_string(y.latitude.degrees) + " " +
              std::to_string(y.latitude.minutes) + " " +
              std::to_string(y.longitude.value_or(-999.0)) + " " +
              std::to_string(y.precipitation[11]) + " " + std::to_string(y.temperature[0]) + "|" +
              f.code + " " + std::to_string(f.latitude) + " " +
              std::to_string(f.longitude.value_or(-999.0)) + " " + f.classicCode +
              std::to_string(f.classicLongitudeDegrees) + " " +
              std::to_string(f.classicLongitudeMinutes) + "|" + record.source + ":" +
              std::to_string(record.line);
    }
    events.push_back(seen);
    // Stops at the first EndOfInput, failed or not; a failure would show only through its message.
    if (event.outcome == ReadOutcome::EndOfInput) return events;
  }
}

// The events of `files` read ahead in blocks of each size on 2, 3 and 9
// threads are `one`'s.
void ExpectEventsOfOneThread(const std::map<std::string, std::string>& files,
                             const std::vector<std::string>& names,
                             const std::vector<std::string>& one,
                             const std::vector<std::size_t>& blocks) {
  for (const std::size_t block : blocks) {
    for (const int threads : {2, 3, 9}) {
      const std::vector<std::string> many = DetailedEvents(files, names, threads, block);
      // The sizes are compared first because the loop below indexes `many` by the length of `one`.
      // An ASSERT returns from this helper alone: the first difference ends the comparison, which
      // avoids thousands of follow-on failures, but the calling test goes on.
      ASSERT_EQ(many.size(), one.size()) << threads;
      for (std::size_t i = 0; i < one.size(); ++i) {
        ASSERT_EQ(many[i], one[i]) << threads << " threads, blocks of " << block << ", event " << i;
      }
    }
  }
}

TEST(ClimateInput, ReadAheadOnAnyNumberOfThreadsGivesTheEventsOfOne) {
  // Far more lines than the blocks read ahead hold, so that blocks and their
  // lines are used again, good lines after bad ones in the same places.
  std::string big;
  for (int i = 0; i < 9000; ++i) {
    if (i % 997 == 3) {
      big += "NOT A RECORD " + std::to_string(i) + "\n";
      continue;
    }
    // Odd lines get a longer name than even ones, so a leftover tail of an earlier name would be
    // seen. The longest, "S1285LONGERNAME", has 15 characters and fits the 16 columns of a classic
    // name.
    const std::string name =
        std::string("S").append(std::to_string(i / 7)).append(i % 2 == 0 ? "" : "LONGERNAME");
    std::string line = testing_support::ClimateRecord(
        name, i % 80, i % 60, i % 3 == 0 ? 'S' : 'N', std::vector<float>(12, float(i % 150)),
        std::vector<float>(12, float(i % 40) - 10.0f), 1 + i % 99);
    big += line + (i % 5 == 0 ? "\r\n" : "\n");
  }
  // The 300-byte line gives one bad record, and the line that starts with Ctrl-Z ends big.dat
  // without an event. AFTER lies behind it and must not be read: the total is 9000 + 1 + 2 + 1 =
  // 9004, and would be 9005 with it. next.dat ends without a line end, and its last record still
  // counts.
  const std::map<std::string, std::string> files = {
      {"big.dat", big + std::string(300, 'x') + "\n" + "\x1A" + "\n" + Classic("AFTER", 1) + "\n"},
      {"next.dat", Classic("NEXT", 2) + "\n" + Classic("NEXT", 3)},
  };
  const std::vector<std::string> names = {"big.dat", "next.dat"};
  const std::vector<std::string> one = DetailedEvents(files, names, 1);
  ASSERT_EQ(one.size(), 9000u + 1 + 2 + 1);  // the records, the long line, next.dat, the end
  EXPECT_EQ(one[3].substr(0, 12), "|big.dat:4: ");
  // Blocks of one line, of a few lines and of many: a station, a bad line
  // and the long line each meet a block's start and end.
  ExpectEventsOfOneThread(files, names, one, {1, 1000, ClimateInput::kBlockBytes});
}

TEST(ClimateInput, CsvReadAheadGivesTheEventsOfOneThread) {
  // Quoted line ends and separators, CR-only and CR LF line ends, empty
  // lines and bad rows, cut into blocks of every size from one record up:
  // bad quoting at a block's start and end, its quotes after the bad byte
  // opening nothing, rows of several hundred bytes after it.
  std::string csv = std::string(kCsvHeader) + "\n";
  // The order of these steps matters, since a later one replaces the row made by an earlier one.
  // At i = 598, for instance, i % 17 is 3, so the row becomes the BAD one with 598 z's, whatever
  // the station was. Each pass writes exactly one record, good or bad.
  for (int i = 0; i < 3000; ++i) {
    std::string station = std::string("S").append(std::to_string(i / 9));
    if (i % 23 == 4 && i % 13 != 0) station += "\"literal";  // text in an unquoted field
    if (i % 13 == 0) station = "\"" + station + ",\r\nquoted \"\"\"";
    std::string row = i % 211 == 5 ? "\"unterminated,\"x" : CsvRow(station, 1 + i % 9);
    if (i % 101 == 7) row = CsvRow(station, 1 + i % 9, "furlongs");
    if (i % 17 == 3) row = "\"BAD\"x,\"C" + std::string(static_cast<std::size_t>(i % 600), 'z');
    // Inside the quotes Q is followed by a doubled quote, then by the closing one, so the x is
    // text after a closing quote. The quotes in the rest of the row come after the bad byte and
    // must not carry the record past its line end.
    if (i % 31 == 8) row = "\"Q\"\"\"x\"," + CsvRow("\"\"", 1) + "\"";
    // The fourth ending adds an empty line, which must count as a line but give no event.
    const char* ends[] = {"\n", "\r\n", "\r", "\n\n"};
    csv += row + ends[i % 4];
  }
  const std::map<std::string, std::string> files = {{"a.csv", csv},
                                                    {"b.csv", std::string(kCsvHeader) + "\n"}};
  // a.csv is named twice, with a file of only a header between, so reading must start afresh at
  // each file. The header alone gives no event, hence two times 3000 rows and the end.
  const std::vector<std::string> names = {"a.csv", "b.csv", "a.csv"};
  const std::vector<std::string> one = DetailedEvents(files, names, 1);
  ASSERT_EQ(one.size(), 2u * 3000 + 1);
  ExpectEventsOfOneThread(files, names, one, {1, 300, ClimateInput::kBlockBytes});
}

// Ten good rows, one bad row, then 20,000 good rows: the bad row ends at its
// own line end (past the bound inside quotes, at the first after its closing
// quote), whatever quotes it holds after the byte that made it bad, and on
// any number of threads.
TEST(ClimateInput, ABadRowEndsAtItsLineEndOnAnyNumberOfThreads) {
  // Ten bytes past the limit, so that the field alone makes its record too long, wherever the rest
  // of the row ends.
  std::string huge(CsvReader::kMaxRecordBytes + 10, 'x');
  huge[huge.size() / 2] = '"';  // text in an unquoted field
  std::string hugeLines(CsvReader::kMaxRecordBytes + 10, 'y');
  for (std::size_t at = 1000; at < hugeLines.size(); at += 100000) hugeLines[at] = '\n';
  hugeLines[500] = '"';  // doubled below: still inside the quotes
  // The extra quote goes in after the line ends are placed. It moves them by one byte but leaves
  // their number, and so the expected line range, as it was.
  hugeLines.insert(500, "\"");
  struct Case {
    const char* name;
    std::string bad;
    std::string message;
  };
  const Case kCases[] = {
      {"text after a closing quote, then an open quote",
       "\"BAD\"x,\"Cxxxxxxxx," + CsvRow("2000", 1),
       "in.csv:12: text after the closing quote of field 1"},
      {"text after a closing quote, then quotes of every kind",
       "\"BAD\"x\"y\",\",\",\"\"\"," + CsvRow("S\"", 1),
       "in.csv:12: text after the closing quote of field 1"},
      {"past the bound with a quote in an unquoted field", "A," + huge + "," + CsvRow("S", 1),
       "in.csv:12: record longer than 1 MiB"},
      {"past the bound inside quotes", "\"" + hugeLines + "\"x,\"" + CsvRow("S", 1),
       "in.csv:12-23: record longer than 1 MiB (12 lines skipped as one record)"},
  };
  for (const Case& c : kCases) {
    std::string csv = std::string(kCsvHeader) + "\n";
    for (int i = 0; i < 10; ++i)
      csv.append(CsvRow(std::string("S").append(std::to_string(i)), 1)).append("\n");
    csv.append(c.bad).append("\n");
    for (int i = 0; i < 20000; ++i)
      csv.append(CsvRow(std::string("T").append(std::to_string(i / 3)), i % 3)).append("\n");
    const std::map<std::string, std::string> files = {{"in.csv", csv}};
    const std::vector<std::string> one = DetailedEvents(files, {"in.csv"}, 1);
    ASSERT_EQ(one.size(), 10u + 1 + 20000 + 1) << c.name;
    // The ten good rows take indexes 0 to 9, so the bad row is event 10 and event 11 must be the
    // very next row, T0. Had the bad row swallowed a following line or been split in two, either
    // the total or these two events would differ.
    EXPECT_EQ(one[10], "|" + c.message) << c.name;
    EXPECT_EQ(one[11].substr(0, 11), "|T0|T0|T0S|") << c.name;
    // Blocks of 300 bytes make the records of over 1 MiB run across thousands of blocks, while the
    // default size covers the usual case.
    ExpectEventsOfOneThread(files, {"in.csv"}, one, {300, ClimateInput::kBlockBytes});
  }
}

TEST(ClimateInput, ReadsClassicFilesLineByLine) {
  const std::map<std::string, std::string> files = {
      {"a.dat", Classic("ALPHA", 71) + "\r\n" + "not a record\r\n" + Classic("ALPHA", 72)},
      {"b.dat", Classic("BETA", 1) + "\n\x1A rest is ignored\n" + Classic("GAMMA", 2) + "\n"},
  };
  // The CR of a CR LF pair is not part of the line: "not a record" has 12 characters and is
  // reported as ending at column 12. A bad line does not stop the file, and GAMMA is missing
  // because the Ctrl-Z line comes before it.
  EXPECT_EQ(Events(files, {"a.dat", "b.dat"}),
            (std::vector<std::string>{
                "record ALPHA 71",
                "bad a.dat:2: line ends at column 12; a classic record has 163 columns",
                "record ALPHA 72",  // the last line has no line end
                "record BETA 1",    // a line starting with Ctrl-Z ends the file
                "end"}));
}

// Names that are not UTF-8 (Excel's plain CSV in Western Europe, a classic
// file from an old editor) are read as Windows-1252, with one warning per
// file at its first such line, on any number of threads; the key stays as
// given, so that the station is one.
TEST(ClimateInput, ReadsNamesThatAreNotUtf8AsWindows1252) {
  std::string csv = std::string(kCsvHeader) + "\n" + CsvRow("Plain", 1) + "\n";
  for (int i = 0; i < 400; ++i) {
    csv += CsvRow(i % 2 == 0 ? "\xC9vora" : "Z\xFCrich \x80\x81", 1 + i % 7) + "\n";
  }
  const std::map<std::string, std::string> files = {
      {"w.csv", csv},
      {"w.dat", Classic("\xC9VORA", 71) + "\n" + Classic("\xC3\x89VORA", 72) + "\n" +
                    Classic("\xC9VORA", 73) + "\n"},
  };
  const std::vector<std::string> names = {"w.csv", "w.dat", "w.csv"};
  const std::vector<std::string> one = DetailedEvents(files, names, 1);
  ASSERT_EQ(one.size(), 2u * 401 + 3 + 1);
  const std::string warning =
      "warning: a station name that is not UTF-8, read as Windows-1252 (as are the file's other "
      "such names); save the file as UTF-8 to be sure of them";
  // rfind with position 0 can match only at the start, so it tests a prefix. The key keeps the
  // byte C9, while both names hold the UTF-8 form C3 89.
  EXPECT_EQ(one[1].rfind("w.csv:3: " + warning + "|\xC9vora|\xC3\x89vora|\xC3\x89voraS|", 0), 0u)
      << one[1];
  // The second such name gives no warning. In Windows-1252 FC is ü and 80 is the euro sign, while
  // 81 has no character and becomes U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(one[2].rfind("|Z\xFCrich \x80\x81|Z\xC3\xBCrich \xE2\x82\xAC\xEF\xBF\xBD|", 0), 0u)
      << one[2];
  // A classic name's 16 columns: UTF-8 (ÉVORA in 6 bytes) is kept.
  EXPECT_EQ(
      one[401].rfind("w.dat:1: " + warning + "|\xC9VORA           |\xC3\x89VORA|\xC3\x89VORA  ", 0),
      0u)
      << one[401];
  // The key is the raw name field with its blanks: 6 bytes and 10 blanks here, 5 bytes and 11
  // blanks for the Windows-1252 spelling. The two spellings thus give equal station names but
  // different keys.
  EXPECT_EQ(one[402].rfind("|\xC3\x89VORA          |\xC3\x89VORA|", 0), 0u) << one[402];
  EXPECT_EQ(one[405].rfind("w.csv:3: warning:", 0), 0u) << one[405];  // each file has its own
  std::size_t warnings = 0;
  for (const std::string& event : one) warnings += event.find("warning:") != std::string::npos;
  EXPECT_EQ(warnings, 3u);
  // Blocks parsed side by side may each meet such a name, yet only the first in file order may
  // carry the warning.
  ExpectEventsOfOneThread(files, names, one, {1, 700, ClimateInput::kBlockBytes});
}

TEST(ClimateInput, ReadsCsvWithItsHeaderAndCountsLinesInsideQuotes) {
  const std::map<std::string, std::string> files = {
      {"c.csv", std::string("\xEF\xBB\xBF") + kCsvHeader + "\r\n" + CsvRow("\"Two\nlines\"", 80) +
                    "\r\n" + CsvRow("S", 81, "furlongs") + "\r\n" + CsvRow("S", 82, "english") +
                    "\r\n"},
  };
  EXPECT_EQ(Events(files, {"c.csv"}),
            (std::vector<std::string>{"record Two\nlines 80",
                                      "bad c.csv:4: bad units 'furlongs' (metric or english)",
                                      "record S 82", "end"}));
}

// Both names start with the same 31 characters, "A station name of some length, ", and hold a
// comma, so they are quoted in the file. Their classic codes come out equal, which means the code
// cannot tell the stations apart and the full name has to be the key.
TEST(ClimateInput, NormalisesCsvRecordsAndKeysStationsByTheirFullName) {
  const std::string longA = "A station name of some length, first";
  const std::string longB = "A station name of some length, second";
  const std::map<std::string, std::string> files = {
      {"c.csv", std::string(kCsvHeader) + "\n" + CsvRow('"' + longA + '"', 1, "english") + "\n" +
                    CsvRow('"' + longB + '"', 2) + "\n"},
  };
  const InputOpener opener = [&](const std::string& name, std::string&) {
    return std::make_unique<ByteInput>(files.at(name));
  };
  ClimateInput input({"c.csv"}, InputFormat::Auto, opener);
  // Two records are used so that the first is still there to compare after the second is read.
  InputRecord first, second;
  ASSERT_EQ(input.Next(first).outcome, ReadOutcome::Record);
  ASSERT_EQ(input.Next(second).outcome, ReadOutcome::Record);
  EXPECT_EQ(first.facts.classicCode, second.facts.classicCode);
  EXPECT_EQ(first.year.name, longA);  // whole: only the classic layouts cut it
  EXPECT_EQ(first.stationKey, longA);
  EXPECT_EQ(second.stationKey, longB);
  EXPECT_EQ(first.stationName, longA);
  EXPECT_EQ(first.year.latitude.hemisphere, Hemisphere::South);
  EXPECT_EQ(first.year.temperature[0], 0.0f);     // 32 F
  EXPECT_EQ(first.year.precipitation[0], 50.8f);  // 2 inches
  EXPECT_EQ(second.year.temperature[0], 32.0f);   // metric
  EXPECT_EQ(second.year.precipitation[0], 2.0f);
}

TEST(ClimateInput, ReadsWhatRsWriteCsvWrites) {
  // write.csv: every name quoted, the unnamed row-name column first, NA for
  // a missing value, which a station's name may also be.
  std::string header = "\"\",\"station\",\"year\",\"latitude\",\"longitude\"";
  std::string months;
  for (const char prefix : {'t', 'p'}) {
    for (int m = 1; m <= 12; ++m) {
      header += std::string(",\"") + prefix + (m < 10 ? "0" : "") + std::to_string(m) + "\"";
      months += prefix == 't' ? ",12.5" : ",40";
    }
  }
  // Each row tries NA in another column: in the station it is a name, in the longitude a missing
  // value, and in the latitude an error, since that column is required. The header has no units
  // column, and the rows are read without one.
  const std::map<std::string, std::string> files = {
      {"r.csv", header + "\n\"1\",\"NA\",1971,40.5,NA" + months + "\n\"2\",\"B\",1972,40.5,-3.25" +
                    months + "\n\"3\",\"B\",1973,NA,1" + months + "\n"},
  };
  const InputOpener opener = [&](const std::string& name, std::string&) {
    return std::make_unique<ByteInput>(files.at(name));
  };
  ClimateInput input({"r.csv"}, InputFormat::Auto, opener);
  InputRecord record;
  ASSERT_EQ(input.Next(record).outcome, ReadOutcome::Record);
  EXPECT_EQ(record.stationName, "NA");  // a text column keeps NA
  EXPECT_EQ(record.facts.longitude, std::nullopt);
  EXPECT_EQ(record.year.longitude, std::nullopt);
  ASSERT_EQ(input.Next(record).outcome, ReadOutcome::Record);
  EXPECT_EQ(record.stationName, "B");
  EXPECT_EQ(record.facts.longitude, -3.25);
  const InputEvent bad = input.Next(record);
  EXPECT_EQ(bad.outcome, ReadOutcome::BadRecord);
  EXPECT_EQ(bad.message, "r.csv:4: 'NA' stands for a missing value; latitude is required");
  EXPECT_EQ(input.Next(record).outcome, ReadOutcome::EndOfInput);
}

// A header naming the station `name` and the latitude `lat`, split by ';'.
std::string NamesHeader() {
  std::string header = "name;lat;lon;year";
  for (const char* prefix : {"t", "p"}) {
    for (int m = 1; m <= 12; ++m)
      header += std::string(";") + prefix + (m < 10 ? "0" : "") + std::to_string(m);
  }
  return header + ";elevation;source;note";
}

TEST(ClimateInput, StopsAtAFatalError) {
  const std::map<std::string, std::string> files = {
      {"good.csv", std::string(kCsvHeader) + "\n" + CsvRow("S", 1) + "\n"},
      {"short.csv", "Station,Year,t01\n" + CsvRow("S", 2) + "\n"},
      {"classic.dat", Classic("ALPHA", 71) + "\n"},
      {"names.csv", NamesHeader() + "\n" + Classic("ALPHA", 71) + "\n"},
  };
  struct Case {
    const char* name;
    std::vector<std::string> inputs;
    InputFormat format;
    std::vector<std::string> events;
  };
  // After a fatal error no later file is read: good.csv is named again behind gone.csv but gives
  // no second record. Station and Year are not listed as missing for short.csv, so column names
  // match in any letter case. In the classic file forced to CSV there is no separator, so the
  // whole line is one column, shown by its first 40 characters.
  const Case kCases[] = {
      {"missing file",
       {"good.csv", "gone.csv", "good.csv"},
       InputFormat::Auto,
       {"record S 1", "fatal file cannot open gone.csv: No such file or directory", "end"}},
      {"missing columns",
       {"short.csv"},
       InputFormat::Auto,
       {"fatal header short.csv:1: missing required columns: latitude, t02, t03, t04, t05, t06, "
        "t07, "
        "t08, t09, t10, t11, t12, p01, p02, p03, p04, p05, p06, p07, p08, p09, p10, p11, p12 "
        "(separator ',', columns seen: Station, Year, t01)",
        "end"}},
      {"a header without a station",
       {"names.csv"},
       InputFormat::Auto,
       {"fatal header names.csv:1: the first line looks like a CSV header without the required "
        "columns (station, year, latitude, t01 to t12, p01 to p12); missing required columns: "
        "station, latitude (separator ';', columns seen: name, lat, lon, year, t01, t02, t03, t04, "
        "t05, t06, t07, t08, t09, t10, t11, t12, p01, p02, p03, p04, p05, p06, p07, p08, p09, p10, "
        "p11, p12, elevation, source, ... (31 in all))",
        "end"}},
      {"csv forced on a classic file",
       {"classic.dat"},
       InputFormat::Csv,
       {"fatal header classic.dat:1: missing required columns: station, year, latitude, t01, t02, "
        "t03, "
        "t04, t05, t06, t07, t08, t09, t10, t11, t12, p01, p02, p03, p04, p05, p06, p07, p08, "
        "p09, p10, p11, p12 (separator ',', columns seen: ALPHA           TST14030N 0 0E100.0 "
        "50.0)",
        "end"}},
  };
  for (const Case& c : kCases) EXPECT_EQ(Events(files, c.inputs, c.format), c.events) << c.name;
}

// The same two records as each tool writes them: every file must read alike.
TEST(ClimateInput, ReadsEachSeparatorAndLineEndTheToolsWrite) {
  // The semicolon form is the base for the others. It has decimal commas, a year written "1971,0"
  // that must read as 1971, and an empty longitude that must read as missing. The temperatures run
  // from 1,5 to 12,5, so a shifted column would change the first or last month.
  std::string header = "station;year;latitude;longitude;code";
  std::string row = "S;1971,0;-33,5;;USW00094846";
  for (int m = 1; m <= 12; ++m) {
    const std::string n = (m < 10 ? "0" : "") + std::to_string(m);
    header += ";t" + n;
    row += ";" + std::to_string(m) + ",5";
  }
  for (int m = 1; m <= 12; ++m) {
    header += ";p" + std::string(m < 10 ? "0" : "") + std::to_string(m);
    row += ";2";
  }
  // `to` is a string so that a character can also be removed: replacing each LF by "" turns CR LF
  // line ends into CR alone.
  const auto with = [](const std::string& text, char from, const std::string& to) {
    std::string out;
    for (const char c : text) out += c == from ? to : std::string(1, c);
    return out;
  };
  const std::string semicolons = header + "\r\n" + row + "\r\n";
  // The decimal commas become points before the separators become commas.
  const std::string commas = with(with(semicolons, ',', "."), ';', ",");
  struct Case {
    const char* name;
    std::string text;
    std::optional<char> forced;
  };
  const Case kCases[] = {
      {"Excel in Europe", semicolons, std::nullopt},
      {"Excel in Europe with a byte order mark", "\xEF\xBB\xBF" + semicolons, std::nullopt},
      {"pandas", commas, std::nullopt},
      {"tabs", with(commas, ',', "\t"), std::nullopt},
      {"CR-only line ends", with(with(commas, '\n', ""), '\r', "\r"), std::nullopt},
      {"forced semicolon", semicolons, ';'},
  };
  for (const Case& c : kCases) {
    const InputOpener opener = [&](const std::string&, std::string&) {
      return std::make_unique<ByteInput>(c.text);
    };
    // An empty `forced` leaves the separator to be found from the file.
    ClimateInput input({"in.csv"}, InputFormat::Auto, opener, c.forced);
    InputRecord record;
    ASSERT_EQ(input.Next(record).outcome, ReadOutcome::Record) << c.name;
    EXPECT_EQ(record.year.year, 1971) << c.name;
    EXPECT_EQ(record.year.temperature[0], 1.5f) << c.name;
    EXPECT_EQ(record.year.temperature[11], 12.5f) << c.name;
    EXPECT_EQ(record.year.precipitation[11], 2.0f) << c.name;
    EXPECT_EQ(record.facts.latitude, -33.5) << c.name;
    EXPECT_EQ(record.facts.longitude, std::nullopt) << c.name;
    EXPECT_EQ(record.facts.code, "USW00094846") << c.name;
    EXPECT_EQ(record.source, "in.csv") << c.name;
    EXPECT_EQ(record.line, 2) << c.name;
    EXPECT_EQ(input.Next(record).outcome, ReadOutcome::EndOfInput) << c.name;
  }
  // A forced separator that the file does not use names what it saw.
  const InputOpener opener = [&](const std::string&, std::string&) {
    return std::make_unique<ByteInput>(commas);
  };
  ClimateInput input({"in.csv"}, InputFormat::Auto, opener, '\t');
  InputRecord record;
  const InputEvent event = input.Next(record);
  EXPECT_EQ(event.outcome, ReadOutcome::EndOfInput);
  EXPECT_TRUE(event.failed());
  EXPECT_EQ(event.failure, InputFailure::Header);
  // With a tab forced on a comma file the whole header is a single column, so its commas appear
  // inside the one name shown. Only the start is searched for.
  EXPECT_NE(event.message.find("(separator tab, columns seen: station,year,latitude,longitude,"),
            std::string::npos)
      << event.message;
}

TEST(ClimateInput, ClassicRecordsGiveDecimalDegreesAndAMissingLongitude) {
  struct Case {
    const char* columns;  // columns 21-30: latitude, hemisphere, longitude
    double latitude;
    std::optional<double> longitude;
  };
  // Degrees and minutes take two columns each, and blanks pad them: " 130E" is 1 degree 30
  // minutes, so 1.5, and "8815W" is -(88 + 15 / 60) = -88.25. The hemisphere letter may be lower
  // case. Blank digits or an unknown letter make the longitude missing without making the record
  // bad, while " 0 0E" is a real 0.
  const Case kCases[] = {
      {"4030N8815W", 40.5, -88.25},
      {"3330S7040w", -33.5, -(70.0 + 40.0 / 60.0)},
      {"1015N 130E", 10.25, 1.5},
      {"1015N 130e", 10.25, 1.5},
      {"1015N    W", 10.25, std::nullopt},  // blank degrees and minutes
      {"1015N 130 ", 10.25, std::nullopt},  // no letter
      {"1015N 130X", 10.25, std::nullopt},  // another letter
      {" 0 0N 0 0E", 0.0, 0.0},
  };
  for (const Case& c : kCases) {
    std::string line = Classic("ALPHA", 71);
    // Index 20 is column 21. Each `columns` string must be exactly ten characters long, or the
    // columns after it would shift.
    line.replace(20, 10, c.columns);
    const std::map<std::string, std::string> files = {{"a.dat", line + "\n"}};
    const InputOpener opener = [&](const std::string& name, std::string&) {
      return std::make_unique<ByteInput>(files.at(name));
    };
    ClimateInput input({"a.dat"}, InputFormat::Auto, opener);
    InputRecord record;
    ASSERT_EQ(input.Next(record).outcome, ReadOutcome::Record) << c.columns;
    EXPECT_EQ(record.facts.latitude, c.latitude) << c.columns;
    EXPECT_EQ(record.facts.longitude, c.longitude) << c.columns;
    EXPECT_EQ(record.facts.code, "TST1") << c.columns;
  }
}

// Every message that quotes the input shows a control byte escaped, as
// QuotedForMessage writes it: none reaches a terminal raw.
TEST(ClimateInput, MessagesEscapeTheControlBytesOfTheInput) {
  struct Byte {
    char byte;
    const char* shown;
  };
  const Byte kBytes[] = {{'\0', "\\x00"},   {'\x1B', "\\x1B"}, {'\a', "\\x07"}, {'\r', "\\r"},
                         {'\x7F', "\\x7F"}, {'\x1F', "\\x1F"}, {'\b', "\\x08"}, {'\t', "\\t"}};
  struct Case {
    const char* name;
    // Plain function pointers are enough because the lambdas below capture nothing; each builds a
    // whole file around the byte under test.
    std::string (*input)(char byte);
    const char* file;
    std::string (*expected)(const std::string& shown);  // in the message
  };
  // The replace calls swap one byte for one byte by count and character, which also works for NUL
  // and keeps the columns in place: index 37 is column 38, the 0 in " 50.0". In the CSV cases the
  // byte sits inside quotes, where a CR or a tab is part of the field.
  const Case kCases[] = {
      {"classic: a number's columns",
       [](char b) { return Classic("ALPHA", 71).replace(37, 1, 1, b) + "\n"; }, "a.dat",
       [](const std::string& shown) {
         return "a.dat:1: columns 36-40 (precipitation of January) do not hold a number: ' 5" +
                shown + ".0'";
       }},
      {"classic: an integer's columns",
       [](char b) { return Classic("ALPHA", 71).replace(20, 1, 1, b) + "\n"; }, "a.dat",
       [](const std::string& shown) {
         return "a.dat:1: columns 21-22 (latitude degrees) do not hold an integer: '" + shown +
                "0'";
       }},
      {"classic: the hemisphere",
       [](char b) { return Classic("ALPHA", 71).replace(24, 1, 1, b) + "\n"; }, "a.dat",
       [](const std::string& shown) {
         return "a.dat:1: hemisphere '" + shown + "' is neither N nor S";
       }},
      {"CSV: the columns seen of a header without its columns",
       [](char b) { return std::string("station,year,\"t0") + b + "1\"\n"; }, "c.csv",
       [](const std::string& shown) { return "columns seen: station, year, t0" + shown + "1)"; }},
      {"CSV: a bad value",
       [](char b) {
         return std::string(kCsvHeader) + "\n" + CsvRow("S", 1, "\"x" + std::string(1, b) + "\"") +
                "\n";
       },
       "c.csv",
       [](const std::string& shown) { return "bad units 'x" + shown + "' (metric or english)"; }},
  };
  for (const Case& c : kCases) {
    for (const Byte& b : kBytes) {
      const std::vector<std::string> events = Events({{c.file, c.input(b.byte)}}, {c.file});
      // Guards the index below, since size() - 2 would wrap around for a shorter list.
      ASSERT_GE(events.size(), 2u) << c.name;
      // The message stands just before "end", for a bad record and for a fatal header alike.
      const std::string& message = events[events.size() - 2];
      const std::string expected = c.expected(b.shown);
      EXPECT_NE(message.find(expected), std::string::npos)
          << c.name << ", byte " << b.shown << ": " << EscapeControls(message) << "\n  expected "
          << EscapeControls(expected);
      for (const char m : message) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and
        // fail the comparison with 0x20. The failure text goes through EscapeControls so that a
        // raw byte found here does not reach the terminal either.
        EXPECT_TRUE(static_cast<unsigned char>(m) >= 0x20 && m != '\x7F')
            << c.name << ", byte " << b.shown << ": " << EscapeControls(message);
      }
    }
  }
}

// A forced format overrides what the header looks like. The header line is then just a classic
// line that does not parse: it gives one bad record, not a fatal header error, and the input ends
// normally.
TEST(ClimateInput, ClassicFormatForcedOnCsvMakesBadRecords) {
  const std::map<std::string, std::string> files = {
      {"c.csv", std::string(kCsvHeader) + "\n"},
  };
  const std::vector<std::string> events = Events(files, {"c.csv"}, InputFormat::Classic);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].rfind("bad c.csv:1: ", 0), 0u) << events[0];
  EXPECT_EQ(events[1], "end");
}

}  // namespace
}  // namespace smr::input
