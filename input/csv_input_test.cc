/*
 * Checks the CSV path from raw bytes to a climate record: cutting text into rows, choosing the
 * separator, finding columns by header name, and turning a row into a record with its facts. Most
 * tests are tables of cases run through one loop, with the case's name or input streamed into the
 * expectations so that a failure tells which entry broke. The reader tests drain a CsvReader to
 * EndOfInput through small helpers, and the row tests take a schema and matching rows from one
 * builder and then alter single fields by index. Reasons are compared as whole strings, so
 * rewording a parser message means changing the tables here too.
 */
#include "input/csv_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "input/text.h"

namespace smr::input {
namespace {

// `rows` and `lines` run in parallel: rows[i] starts on lines[i]. Bad records go to `bad` alone,
// so their place among the good ones shows only through the line numbers.
struct ReadResult {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::int64_t> lines;
  std::vector<std::string> bad;  // "line: reason"
};

// Drains a reader with the default separator, first line and record bound. One row and one reason
// serve all calls, so fields left over from the record before would show up in the copied rows.
ReadResult ReadAll(const std::string& text) {
  ByteInput input(text);
  CsvReader reader(input);
  ReadResult result;
  CsvRow row;
  std::string reason;
  for (ReadOutcome read = reader.Next(row, reason); read != ReadOutcome::EndOfInput;
       read = reader.Next(row, reason)) {
    if (read == ReadOutcome::Record) {
      result.rows.push_back(row.fields);
      result.lines.push_back(row.line);
    } else {
      result.bad.push_back(std::to_string(row.line) + ": " + reason);
    }
  }
  return result;
}

using Rows = std::vector<std::vector<std::string>>;

const CsvDialect kComma = DialectOf(',');

TEST(CsvReader, SplitsRecordsTheRfcWay) {
  struct Case {
    const char* name;
    std::string text;
    Rows rows;
    std::vector<std::int64_t> lines;
  };
  const Case kCases[] = {
      {"plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"crlf", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"no final line end", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"comma in quotes", "\"x,y\",z\n", {{"x,y", "z"}}, {1}},
      {"doubled quote", "\"say \"\"hi\"\"\",2\n", {{"say \"hi\"", "2"}}, {1}},
      {"line end in quotes",
       "\"two\r\nlines\",x\nnext,y\n",
       {{"two\r\nlines", "x"}, {"next", "y"}},
       {1, 3}},
      {"empty fields", ",,\n", {{"", "", ""}}, {1}},
      {"quoted empty", "\"\"\n", {{""}}, {1}},
      {"blank lines skipped", "a\n\n\r\nb\n\n", {{"a"}, {"b"}}, {1, 4}},
      {"quote inside unquoted text", "ab\"c,d\n", {{"ab\"c", "d"}}, {1}},
  };
  for (const Case& c : kCases) {
    const ReadResult result = ReadAll(c.text);
    EXPECT_EQ(result.rows, c.rows) << c.name;
    EXPECT_EQ(result.lines, c.lines) << c.name;
    // Bad records never reach `rows`, so without this check an extra one would pass unnoticed.
    EXPECT_TRUE(result.bad.empty()) << c.name;
  }
}

// The loop of ReadAll with the separator chosen by the case; the first line and the bound stay at
// their defaults.
ReadResult ReadAllWith(const std::string& text, char separator) {
  ByteInput input(text);
  CsvReader reader(input, separator);
  ReadResult result;
  CsvRow row;
  std::string reason;
  for (ReadOutcome read = reader.Next(row, reason); read != ReadOutcome::EndOfInput;
       read = reader.Next(row, reason)) {
    if (read == ReadOutcome::Record) {
      result.rows.push_back(row.fields);
      result.lines.push_back(row.line);
    } else {
      result.bad.push_back(std::to_string(row.line) + ": " + reason);
    }
  }
  return result;
}

TEST(CsvReader, SplitsAtItsSeparatorAndEndsLinesAtCrToo) {
  struct Case {
    const char* name;
    char separator;
    std::string text;
    Rows rows;
    std::vector<std::int64_t> lines;
  };
  const Case kCases[] = {
      {"semicolon", ';', "a;b,c\n1;2,5\n", {{"a", "b,c"}, {"1", "2,5"}}, {1, 2}},
      {"tab", '\t', "a\tb c\n\"x\ty\"\t2\n", {{"a", "b c"}, {"x\ty", "2"}}, {1, 2}},
      {"comma keeps semicolons", ',', "a;b,c\n", {{"a;b", "c"}}, {1}},
      {"CR only", ',', "a,b\r1,2\r3,4", {{"a", "b"}, {"1", "2"}, {"3", "4"}}, {1, 2, 3}},
      {"CR only after quotes", ',', "\"a\",\"b\"\r\"1\",2\r", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"CR only in quotes",
       ',',
       "\"two\rlines\",x\rnext,y\r",
       {{"two\rlines", "x"}, {"next", "y"}},
       {1, 3}},
      {"CR only blank lines", ',', "a\r\r\rb\r", {{"a"}, {"b"}}, {1, 4}},
      {"mixed", ',', "a\r\nb\rc\nd", {{"a"}, {"b"}, {"c"}, {"d"}}, {1, 2, 3, 4}},
  };
  for (const Case& c : kCases) {
    const ReadResult result = ReadAllWith(c.text, c.separator);
    EXPECT_EQ(result.rows, c.rows) << c.name;
    EXPECT_EQ(result.lines, c.lines) << c.name;
    EXPECT_TRUE(result.bad.empty()) << c.name;
  }
  const ReadResult junk = ReadAllWith("a\r\"x\"y\rb\r", ',');
  EXPECT_EQ(junk.bad, std::vector<std::string>{"2: text after the closing quote of field 1"});
  EXPECT_EQ(junk.rows, (Rows{{"a"}, {"b"}}));
  EXPECT_EQ(junk.lines, (std::vector<std::int64_t>{1, 3}));
}

// First lines as pandas, R, Excel and other tools write them.
TEST(PlausibleHeaderSeparator, TakesAHeaderThatNamesTheStationAndAnotherColumn) {
  struct Case {
    const char* name;
    const char* line;
    std::optional<char> separator;
  };
  // A separator qualifies by field count and names together. "station;year,x;t01" gives three
  // fields at ';', with station and t01 among them, but only two at ','. The classic record with
  // ",STATION," does split into three fields, one of them a station, and is turned down because no
  // field is year, latitude, t01 or p01.
  const Case kCases[] = {
      {"plain", "station,year,latitude", ','},
      {"pandas index column", ",station,code,year,latitude,t01,p01", ','},
      {"R write.csv", "\"\",\"station\",\"year\",\"latitude\"", ','},
      {"Excel in Europe", "Station;Year;Latitude;T01;P01", ';'},
      {"tab separated", "station\tyear\tt01\tp01", '\t'},
      {"byte order mark handled by the caller, CR LF", "STATION , t01 , x\r", ','},
      {"CR-only file peeked whole", "station,year,x\rA,1,2\rB,2,3", ','},
      {"semicolons win with more fields", "station;year;latitude;a,b", ';'},
      {"commas inside a semicolon header", "station;year,x;t01", ';'},
      {"two fields only", "station,year", std::nullopt},
      {"station alone", "station,code,elevation", std::nullopt},
      {"no station", "name,year,latitude", std::nullopt},
      {"classic record with ,STATION, in its name", "A,STATION,B      PLF14030N8815W210.0 40.0",
       std::nullopt},
      {"classic record", "PLAINFIELD      PLF14030N8815W210.0 40.0", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(PlausibleHeaderSeparator(c.line), c.separator) << c.name;
  }
  // Three fields at ';' against two at ','. In the next line each separator gives a single field,
  // and the tie goes to the comma.
  EXPECT_EQ(GuessSeparator("a;b;c,d"), ';');  // not a header: the most fields
  EXPECT_EQ(GuessSeparator("abc"), ',');
  EXPECT_EQ(SeparatorName('\t'), "tab");
  EXPECT_EQ(SeparatorName(';'), "';'");
}

TEST(CsvReader, ReportsBrokenQuotingAndGoesOn) {
  const ReadResult junk = ReadAll("a,b\n\"x\"y,2\n3,4\n");
  EXPECT_EQ(junk.bad, std::vector<std::string>{"2: text after the closing quote of field 1"});
  EXPECT_EQ(junk.rows, (Rows{{"a", "b"}, {"3", "4"}}));
  EXPECT_EQ(junk.lines, (std::vector<std::int64_t>{1, 3}));

  const ReadResult open = ReadAll("a,b\n1,\"never closed\n2,3\n");
  EXPECT_EQ(open.bad, std::vector<std::string>{"2: unterminated quoted field"});
  EXPECT_EQ(open.rows, (Rows{{"a", "b"}}));
}

// Each record of `text` read with the bound `bound` as "FIRST-LAST fields"
// or "FIRST-LAST reason".
std::vector<std::string> Spans(const std::string& text, std::size_t bound) {
  ByteInput input(text);
  // The first line is passed only to reach the bound, the last parameter.
  CsvReader reader(input, ',', 1, bound);
  CsvRow row;
  std::string reason;
  std::vector<std::string> spans;
  for (smr::ReadOutcome read = reader.Next(row, reason); read != smr::ReadOutcome::EndOfInput;
       read = reader.Next(row, reason)) {
    std::string span = std::to_string(row.line) + "-" + std::to_string(row.lastLine) + " ";
    if (read == smr::ReadOutcome::BadRecord) {
      span += reason;
    } else {
      // The bar goes before the second and later fields only, so a row of one field prints without
      // a bar.
      for (std::size_t i = 0; i < row.fields.size(); ++i) span += (i ? "|" : "") + row.fields[i];
    }
    spans.push_back(span);
  }
  return spans;
}

TEST(CsvReader, EndsABadRecordAtTheFirstLineEndAfterItsBadByte) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t bound;
    std::vector<std::string> spans;
  };
  constexpr std::size_t kAny = CsvReader::kMaxRecordBytes;
  const std::string after = "text after the closing quote of field 1";
  const std::string longer = "record longer than 3 bytes";
  const Case kCases[] = {
      {"text after a quote, then an open quote",
       "\"x\"y,\"open\nA,1\n",
       kAny,
       {"1-1 " + after, "2-2 A|1"}},
      {"text after a quote, then quotes of every kind",
       "\"x\"y\"\",\"\"\"\r\nA\r",
       kAny,
       {"1-1 " + after, "2-2 A"}},
      {"a quoted line end after the bad byte ends the record too",
       "\"x\"y,\"a\nb\",c\nd\n",
       kAny,
       {"1-1 " + after, "2-2 b\"|c", "3-3 d"}},
      {"text after a quote on a later line of the record",
       "\"a\nb\"c,\"\nd\n",
       kAny,
       {"1-2 " + after, "3-3 d"}},
      {"past the bound, a quote in an unquoted field",
       "abcd\"e,\"f\ng\n",
       3,
       {"1-1 " + longer, "2-2 g"}},
      {"past the bound inside quotes: to the closing quote, then the line end",
       "\"abcd\ne\"\"f\r\ng\"h,\"\ni\n",
       3,
       {"1-3 " + longer, "4-4 i"}},
      {"past the bound inside quotes at the end", "\"abcd\ne", 3, {"1-2 " + longer}},
      {"past the bound at a doubled quote", "\"ab\"\"\"\"\"c\rd\r", 3, {"1-1 " + longer, "2-2 d"}},
      {"an unterminated quote takes the rest",
       "A\n\"ab\ncd\n",
       kAny,
       {"1-1 A", "2-3 unterminated quoted field"}},
      {"and its last line is the last with a byte",
       "\"ab\n",
       kAny,
       {"1-1 unterminated quoted field"}},
      {"no line end at the end", "\"x\"y", kAny, {"1-1 " + after}},
      {"a good record of several lines",
       "\"a\r\nb\"\"\rc\",d\ne\n",
       kAny,
       {"1-3 a\r\nb\"\rc|d", "4-4 e"}},
  };
  // The first number of a span is the line the record starts on, the second the line of its last
  // byte. A final LF therefore adds no line: the unterminated `"ab` with its LF is 1-1.
  for (const Case& c : kCases) EXPECT_EQ(Spans(c.text, c.bound), c.spans) << c.name;
}

TEST(CsvReader, RejectsARecordTooLongToHold) {
  // The x's alone exceed the bound by 10 bytes, and the closing quote lies beyond it. The reader
  // must go on to that quote and the line end after it to find b. With the default bound the
  // message says 1 MiB, while other bounds in these tests are given in bytes.
  const std::string huge = "a\n\"" + std::string(CsvReader::kMaxRecordBytes + 10, 'x') + "\"\nb\n";
  const ReadResult result = ReadAll(huge);
  EXPECT_EQ(result.bad, std::vector<std::string>{"2: record longer than 1 MiB"});
  EXPECT_EQ(result.rows, (Rows{{"a"}, {"b"}}));
}

TEST(CsvReader, CountsLinesFromTheFirstGivenAndBoundsRecordsAsGiven) {
  // Line ends inside quotes, empty lines and a bad record all count.
  ByteInput input("a\r\n\"b\nc\"\n\n\"x\"y\rlong,er\nd");
  CsvReader reader(input, ',', 41, 5);
  // Before the first Next no line end has been consumed, so the reader stands on the line it was
  // given.
  EXPECT_EQ(reader.line(), 41);
  CsvRow row;
  std::string reason;
  std::vector<std::string> seen;
  for (ReadOutcome read = reader.Next(row, reason); read != ReadOutcome::EndOfInput;
       read = reader.Next(row, reason)) {
    seen.push_back(std::to_string(row.line) +
                   (read == ReadOutcome::Record ? " row" : " " + reason));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"41 row", "42 row",
                                            "45 text after the closing quote of field 1",
                                            "46 record longer than 5 bytes", "47 row"}));
  EXPECT_EQ(reader.line(), 47);  // the last line has no line end
}

// Gives 28 names: four first, then t01 to t12 at 4 to 15 and p01 to p12 at 16 to 27. The odd case,
// the blanks around YEAR and the unknown "notes" are there to be coped with by the header parser;
// the index checks depend on this order.
std::vector<std::string> Header() {
  std::vector<std::string> names = {"Station", " YEAR ", "latitude", "notes"};
  for (int m = 1; m <= 12; ++m) names.push_back((m < 10 ? "t0" : "t") + std::to_string(m));
  for (int m = 1; m <= 12; ++m) names.push_back((m < 10 ? "P0" : "P") + std::to_string(m));
  return names;
}

TEST(ParseCsvHeader, FindsColumnsByNameInAnyCaseAndOrder) {
  CsvSchema schema;
  std::string error;
  ASSERT_TRUE(ParseCsvHeader(Header(), schema, error)) << error;
  EXPECT_EQ(schema.station, 0);
  EXPECT_EQ(schema.year, 1);
  EXPECT_EQ(schema.latitude, 2);
  // Optional columns absent from the header keep -1, which is not an error as it would be for a
  // required one.
  EXPECT_EQ(schema.longitude, -1);
  EXPECT_EQ(schema.code, -1);
  EXPECT_EQ(schema.units, -1);
  EXPECT_EQ(schema.temperature[0], 4);
  EXPECT_EQ(schema.precipitation[11], 27);
  // The unknown "notes" counts too, because a row's length is compared with the whole header, not
  // with the columns in use.
  EXPECT_EQ(schema.fieldCount, 28u);
}

TEST(ParseCsvHeader, NamesEveryMissingColumnAndDuplicates) {
  struct Case {
    std::vector<std::string> drop;
    std::vector<std::string> add;
    const char* error;
  };
  // Names in `drop` must be spelt exactly as Header() writes them, while the messages use the
  // lower-case column names. The added "year" clashes with " YEAR ", so duplicates are found after
  // blanks and case are set aside.
  const Case kCases[] = {
      {{"latitude"}, {}, "missing required column: latitude"},
      {{"Station", "t07", "P12"}, {}, "missing required columns: station, t07, p12"},
      {{}, {"year"}, "column 'year' appears twice in the header"},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> header;
    for (const std::string& name : Header()) {
      bool dropped = false;
      // An exact comparison: a name in another case would drop nothing, and the header would then
      // parse.
      for (const std::string& d : c.drop) dropped = dropped || d == name;
      if (!dropped) header.push_back(name);
    }
    header.insert(header.end(), c.add.begin(), c.add.end());
    CsvSchema schema;
    std::string error;
    EXPECT_FALSE(ParseCsvHeader(header, schema, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

// A row for the header station,year,latitude,longitude,code,units,t01..t12,p01..p12.
struct RowBuilder {
  CsvSchema schema;
  // Fixes the field indices that the case tables use: 0 to 5 are station, year, latitude,
  // longitude, code and units, 6 to 17 are t01 to t12, and 18 to 29 are p01 to p12. Adding or
  // moving a column here means renumbering those tables.
  RowBuilder() {
    std::vector<std::string> names = {"station", "year", "latitude", "longitude", "code", "units"};
    for (int m = 1; m <= 12; ++m)
      names.push_back("t" + std::string(m < 10 ? "0" : "") + std::to_string(m));
    for (int m = 1; m <= 12; ++m)
      names.push_back("p" + std::string(m < 10 ? "0" : "") + std::to_string(m));
    std::string error;
    // EXPECT rather than ASSERT, since GoogleTest's fatal assertions return from the function and
    // cannot be used in a constructor.
    EXPECT_TRUE(ParseCsvHeader(names, schema, error));
  }
  // Fields must be pushed in the order of the constructor's names. Every month gets its own value,
  // t01 = 1.5 to t12 = 12.5 and p01 = 10 to p12 = 120, so a column read one place off shows up.
  CsvRow Row(const std::string& station, const std::string& year, const std::string& latitude,
             const std::string& longitude, const std::string& code,
             const std::string& units) const {
    CsvRow row;
    row.fields = {station, year, latitude, longitude, code, units};
    for (int m = 1; m <= 12; ++m) row.fields.push_back(std::to_string(m) + ".5");
    for (int m = 1; m <= 12; ++m) row.fields.push_back(std::to_string(10 * m));
    return row;
  }
};

TEST(CsvRowToStationYear, ConvertsLatitudesToDegreesMinutesAndHemisphere) {
  struct Case {
    const char* latitude;
    std::int32_t degrees, minutes;
    char hemisphere;
  };
  // Minutes are the fraction times 60, cut, unless they lie within 1e-9 of a whole minute.
  // 25.9999999999 is 6e-9 minute short of 26 degrees, too far, and stays at 25 59'.
  // 49.99999999999999 is about 6e-13 minute short and becomes 50 00', with the carry into the
  // degrees. The hemisphere is the only place for the sign of "-0.25", whose degrees are 0, and a
  // result of zero is northern even for "-1e-15".
  const Case kCases[] = {
      {"40.5", 40, 30, 'N'},
      {"-33.5", 33, 30, 'S'},
      {"-0.25", 0, 15, 'S'},
      {"0", 0, 0, 'N'},
      {"-0", 0, 0, 'N'},
      {"41.9999", 41, 59, 'N'},  // 59.994 minutes are cut, not carried into the degrees
      {"25.995", 25, 59, 'N'},   // stays in the 25 degree day-length row
      {"25.9999999999", 25, 59, 'N'},
      {"-12.3456", 12, 20, 'S'},
      {"0.35", 0, 21, 'N'},  // 20.999999999999996 minutes in binary: a whole minute
      {"26", 26, 0, 'N'},
      {"90", 90, 0, 'N'},
      {"49.99999999999999", 50, 0, 'N'},  // within 1e-9 minute of 50 00'
      {"-49.99999999999999", 50, 0, 'S'},
      {"-1e-15", 0, 0, 'N'},
  };
  const RowBuilder builder;
  for (const Case& c : kCases) {
    ClassicRecord record;
    RecordFacts facts;
    std::string reason;
    ASSERT_TRUE(CsvRowToStationYear(builder.Row("A", "75", c.latitude, "", "", ""), builder.schema,
                                    kComma, record, facts, reason))
        << c.latitude << ": " << reason;
    EXPECT_EQ(record.latitudeDegrees, c.degrees) << c.latitude;
    EXPECT_EQ(record.latitudeMinutes, c.minutes) << c.latitude;
    EXPECT_EQ(record.hemisphere, c.hemisphere) << c.latitude;
  }
}

TEST(CsvRowToStationYear, FillsTheClassicFields) {
  const RowBuilder builder;
  ClassicRecord record;
  RecordFacts facts;
  std::string reason;
  // The units field has blanks and a capital to show that neither matters. The longitude -88.25
  // splits into 88 degrees and 0.25 * 60 = 15 minutes, its sign becoming the letter W.
  ASSERT_TRUE(CsvRowToStationYear(builder.Row("A station name longer than sixteen", "1975", "-20",
                                              "-88.25", "ABCDEF", " English "),
                                  builder.schema, kComma, record, facts, reason))
      << reason;
  EXPECT_EQ(record.stationName, "A station name l");
  EXPECT_EQ(record.stationCode, "ABCD");  // the classic field; the facts keep the whole id
  EXPECT_EQ(facts.code, "ABCDEF");
  EXPECT_EQ(facts.latitude, -20.0);
  EXPECT_EQ(facts.longitude, -88.25);
  EXPECT_EQ(record.year, 1975);
  EXPECT_EQ(record.longitudeDegrees, 88);
  EXPECT_EQ(record.longitudeMinutes, 15);
  EXPECT_EQ(record.longitudeLetter, 'W');
  EXPECT_EQ(record.unitsLetter, ' ');  // English units: converted later, as a classic record
  EXPECT_EQ(record.temperature[0], 1.5f);
  EXPECT_EQ(record.temperature[11], 12.5f);
  EXPECT_EQ(record.precipitation[0], 10.0f);
  EXPECT_EQ(record.precipitation[11], 120.0f);

  struct Units {
    const char* text;
    char letter;
  };
  // An empty units field means metric. The record is the one filled above, so the padded "B" also
  // shows that nothing of the longer station name is left behind.
  for (const Units u :
       {Units{"metric", 'M'}, Units{"METRIC", 'M'}, Units{"", 'M'}, Units{"english", ' '}}) {
    ASSERT_TRUE(CsvRowToStationYear(builder.Row("B", "1", "1", "", "X", u.text), builder.schema,
                                    kComma, record, facts, reason))
        << u.text;
    EXPECT_EQ(record.unitsLetter, u.letter) << u.text;
    EXPECT_EQ(record.stationName, "B               ");
    EXPECT_EQ(record.stationCode, "X   ");
  }
}

TEST(CsvRowToStationYear, ReadsNumbersAndYearsTheWayToolsWriteThem) {
  struct Case {
    const char* name;
    char separator;
    int field;
    const char* value;
    const char* reason;  // empty: read
    float t01;
    std::int16_t year;
  };
  // Field 1 is the year and field 6 is t01. With ';' both "12,5" and "12.5" are read as 12.5, but
  // "1.234,5" is refused, not taken as a number with a thousands point. The zeros in the failing
  // entries are fillers that the loop never compares.
  const Case kCases[] = {
      {"year as a float", ',', 1, "1971.0", "", 1.5f, 1971},
      {"four-digit year", ',', 1, "2005", "", 1.5f, 2005},
      {"year with a decimal comma", ';', 1, "1971,0", "", 1.5f, 1971},
      {"year with a fraction", ',', 1, "1971.5", "bad year '1971.5'", 0, 0},
      {"decimal comma", ';', 6, "12,5", "", 12.5f, 75},
      {"decimal point with ;", ';', 6, "12.5", "", 12.5f, 75},
      {"negative decimal comma", ';', 6, " -0,25 ", "", -0.25f, 75},
      {"thousands separator", ';', 6, "1.234,5", "bad number in t01: '1.234,5'", 0, 0},
      {"two commas", ';', 6, "1,2,3", "bad number in t01: '1,2,3'", 0, 0},
      {"decimal comma without ;", '\t', 6, "12,5", "bad number in t01: '12,5'", 0, 0},
  };
  const RowBuilder builder;
  for (const Case& c : kCases) {
    CsvRow row = builder.Row("A", "75", "40", "", "", "");
    row.fields[static_cast<std::size_t>(c.field)] = c.value;
    ClassicRecord record;
    RecordFacts facts;
    std::string reason;
    const bool read =
        CsvRowToStationYear(row, builder.schema, DialectOf(c.separator), record, facts, reason);
    // Compared for good rows as well: the reason starts empty for each case and must still be
    // empty after a success.
    EXPECT_EQ(reason, c.reason) << c.name;
    EXPECT_EQ(read, std::string(c.reason).empty()) << c.name;
    if (!read) continue;
    EXPECT_EQ(record.temperature[0], c.t01) << c.name;
    EXPECT_EQ(record.year, c.year) << c.name;
  }
}

TEST(CsvRowToStationYear, KeepsTheWholeIdAndTheCoordinatesAsGiven) {
  struct Case {
    const char* latitude;
    const char* longitude;
    const char* code;
    double latitudeGiven;
    std::optional<double> longitudeGiven;
    const char* classicCode;
  };
  // NA and NaN mean "none" for the longitude because that column is optional, in any case and with
  // blanks around them. In the code the same letters are ordinary text and are kept.
  const Case kCases[] = {
      {"25.995", "-80.3", "USW00094846", 25.995, -80.3, "USW0"},
      {"-33.5", "", "72530", -33.5, std::nullopt, "7253"},
      {"-0.0", " ", " EX ", 0.0, std::nullopt, "EX  "},
      {"10", "NA", "", 10.0, std::nullopt, "    "},  // R's write.csv
      {"10", " NaN ", "", 10.0, std::nullopt, "    "},
      {"10", "nan", "NA", 10.0, std::nullopt, "NA  "},  // the code is text: NA stays
      {"40.123456789", "0", "", 40.123456789, 0.0, "    "},
  };
  const RowBuilder builder;
  for (const Case& c : kCases) {
    ClassicRecord record;
    RecordFacts facts;
    std::string reason;
    ASSERT_TRUE(CsvRowToStationYear(builder.Row("A", "75", c.latitude, c.longitude, c.code, ""),
                                    builder.schema, kComma, record, facts, reason))
        << c.latitude << ": " << reason;
    // The latitude in the facts is the number as parsed, not one rebuilt from the classic fields:
    // 25.995 is cut there to 25 59', which would come back as about 25.9833.
    EXPECT_EQ(facts.latitude, c.latitudeGiven) << c.latitude;
    // Needed beside the comparison above because -0.0 == 0.0 holds, so EXPECT_EQ alone would let a
    // negative zero through.
    EXPECT_EQ(std::signbit(facts.latitude), c.latitudeGiven < 0.0) << c.latitude;  // no -0
    EXPECT_EQ(facts.longitude, c.longitudeGiven) << c.latitude;
    EXPECT_EQ(facts.code, Trim(c.code)) << c.latitude;
    EXPECT_EQ(record.stationCode, c.classicCode) << c.latitude;
  }
}

TEST(CsvRowToStationYear, GivesTheReasonForABadRow) {
  struct Case {
    const char* name;
    int field;  // -1: drop the last field
    const char* value;
    const char* reason;
  };
  // Field 8 is t03, 18 is p01 and 29 is p12. "1O.5" holds the letter O, not a zero. The year 40000
  // is a whole number but exceeds 32767, the most an int16 year can hold. The quoted value appears
  // without its blanks, as " NaN " shows, and NA in the units gets the units message because that
  // field is text.
  const Case kCases[] = {
      {"short row", -1, "", "29 fields where the header has 30"},
      {"letter in a temperature", 8, "1O.5", "bad number in t03: '1O.5'"},
      {"empty precipitation", 29, "", "bad number in p12: ''"},
      {"decimal comma", 18, "12,5", "bad number in p01: '12,5'"},
      {"NaN in a temperature", 6, "nan", "'nan' stands for a missing value; t01 is required"},
      {"R's NA in a temperature", 6, "NA", "'NA' stands for a missing value; t01 is required"},
      {"NA in a precipitation", 29, " NaN ", "'NaN' stands for a missing value; p12 is required"},
      {"NA year", 1, "NA", "'NA' stands for a missing value; year is required"},
      {"NA latitude", 2, "na", "'na' stands for a missing value; latitude is required"},
      {"a text that is not NA", 6, "N/A", "bad number in t01: 'N/A'"},
      {"units are text", 5, "NA", "bad units 'NA' (metric or english)"},
      {"year with a decimal", 1, "75.5", "bad year '75.5'"},
      {"year too large", 1, "40000", "bad year '40000'"},
      {"latitude out of range", 2, "-91", "bad latitude '-91' (decimal degrees, -90 to 90)"},
      {"latitude in degrees and minutes", 2, "40 30",
       "bad latitude '40 30' (decimal degrees, -90 to 90)"},
      {"longitude out of range", 3, "181", "bad longitude '181' (decimal degrees, -180 to 180)"},
      {"unknown units", 5, "imperial", "bad units 'imperial' (metric or english)"},
      {"no name", 0, "", "empty station name"},
  };
  const RowBuilder builder;
  for (const Case& c : kCases) {
    CsvRow row = builder.Row("A", "75", "40", "", "", "");
    if (c.field < 0) {
      // Leaves 29 of the 30 fields, the six leading ones plus 24 monthly values less one.
      row.fields.pop_back();
    } else {
      row.fields[static_cast<std::size_t>(c.field)] = c.value;
    }
    ClassicRecord record;
    RecordFacts facts;
    std::string reason;
    EXPECT_FALSE(CsvRowToStationYear(row, builder.schema, kComma, record, facts, reason)) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
  }
}

TEST(CsvRowToRecord, GivesTheNormalisedRecordKeyedByTheWholeStationField) {
  const RowBuilder builder;
  InputRecord record;
  std::string reason;
  // With English units p01, which the builder sets to 10, is in inches. Normalising gives 10 *
  // 25.4 = 254 mm, and the 50 F set below gives (50 - 32) * 5 / 9 = 10 C.
  CsvRow row = builder.Row("A station name longer than sixteen", "1975", "-20", "", "X", "english");
  row.fields[6] = "50";  // t01 in degrees F
  ASSERT_TRUE(CsvRowToRecord(row, builder.schema, kComma, record, reason)) << reason;
  EXPECT_EQ(record.stationKey, "A station name longer than sixteen");
  EXPECT_EQ(record.stationName, record.stationKey);
  EXPECT_EQ(record.year.name, record.stationKey);  // whole; the classic layouts cut it
  EXPECT_EQ(record.year.year, 1975);
  EXPECT_EQ(record.year.latitude.hemisphere, Hemisphere::South);
  EXPECT_FLOAT_EQ(record.year.temperature[0], 10.0f);     // 50 F
  EXPECT_FLOAT_EQ(record.year.precipitation[0], 254.0f);  // 10 inches
  EXPECT_EQ(record.facts.latitude, -20.0);

  struct Case {
    const char* name;
    int field;
    const char* value;
    const char* reason;
  };
  // The two entries fail at different stages. "x" cannot be read as a year at all, whereas -99.9
  // is a well-formed number that only the check for unusable records turns down. Field 18 is p01,
  // hence January in the message.
  const Case kCases[] = {
      {"a row the reader cannot read", 1, "x", "bad year 'x'"},
      {"a record the model cannot use", 18, "-99.9",
       "precipitation of January is negative (-99.9), a missing value?"},
  };
  for (const Case& c : kCases) {
    // Built afresh for each case, so that the bad field of one entry cannot cause the failure of
    // the next.
    row = builder.Row("B", "75", "40", "", "", "");
    row.fields[static_cast<std::size_t>(c.field)] = c.value;
    EXPECT_FALSE(CsvRowToRecord(row, builder.schema, kComma, record, reason)) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
  }
}

}  // namespace
}  // namespace smr::input
