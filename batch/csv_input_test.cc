/*
 * Checks the CSV path stage by stage: text to records, header to schema, and row to station-year
 * record. The helpers supply valid input, and the failure tests change it per case, so that each
 * expected message has one known cause. Most tests loop over a table and print the case's name or
 * input on failure. The reader tests also check that reading resumes at the right line after an
 * error.
 */
#include "batch/csv_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace batch {
namespace {

struct ReadResult {
  // Entry i of rows starts on line i of lines; rejected records appear in neither, only in bad.
  std::vector<std::vector<std::string>> rows;
  std::vector<std::int64_t> lines;
  std::vector<std::string> bad;  // "line: reason"
};

ReadResult ReadAll(const std::string& text) {
  ByteInput input(text);
  CsvReader reader(input);
  ReadResult result;
  // One row serves the whole input, so fields left over from a longer earlier record would show up
  // in the results.
  CsvRow row;
  std::string reason;
  // A bad record does not stop the loop, which lets the tests see what is read after it.
  for (CsvRead read = reader.Next(row, reason); read != CsvRead::End;
       read = reader.Next(row, reason)) {
    if (read == CsvRead::Row) {
      result.rows.push_back(row.fields);
      result.lines.push_back(row.line);
    } else {
      result.bad.push_back(std::to_string(row.line) + ": " + reason);
    }
  }
  return result;
}

using Rows = std::vector<std::vector<std::string>>;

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
    EXPECT_TRUE(result.bad.empty()) << c.name;
  }
}

TEST(CsvReader, ReportsBrokenQuotingAndGoesOn) {
  const ReadResult junk = ReadAll("a,b\n\"x\"y,2\n3,4\n");
  EXPECT_EQ(junk.bad, std::vector<std::string>{"2: text after the closing quote of field 1"});
  EXPECT_EQ(junk.rows, (Rows{{"a", "b"}, {"3", "4"}}));
  EXPECT_EQ(junk.lines, (std::vector<std::int64_t>{1, 3}));

  // The open quote takes in everything to the end, so 2,3 is never seen as a record. The line
  // reported is where the record starts, not where the input ends.
  const ReadResult open = ReadAll("a,b\n1,\"never closed\n2,3\n");
  EXPECT_EQ(open.bad, std::vector<std::string>{"2: unterminated quoted field"});
  EXPECT_EQ(open.rows, (Rows{{"a", "b"}}));
}

TEST(CsvReader, RejectsARecordTooLongToHold) {
  // The limit is passed with some x's and the closing quote still unread. Skipping must therefore
  // begin inside quotes: begun outside, the closing quote would open a new quoted stretch and
  // swallow the record b.
  const std::string huge = "a\n\"" + std::string(CsvReader::kMaxRecordBytes + 10, 'x') + "\"\nb\n";
  const ReadResult result = ReadAll(huge);
  EXPECT_EQ(result.bad, std::vector<std::string>{"2: record longer than 1 MiB"});
  EXPECT_EQ(result.rows, (Rows{{"a"}, {"b"}}));
}

std::vector<std::string> Header() {
  // Mixed case, blanks around a name and an unknown column are deliberate: the header must be
  // accepted with them. It has 4 + 24 = 28 columns.
  std::vector<std::string> names = {"Station", " YEAR ", "latitude", "notes"};
  for (int m = 1; m <= 12; ++m) names.push_back((m < 10 ? "t0" : "t") + std::to_string(m));
  for (int m = 1; m <= 12; ++m) names.push_back((m < 10 ? "P0" : "P") + std::to_string(m));
  return names;
}

TEST(ParseCsvHeader, FindsColumnsByNameInAnyCaseAndOrder) {
  CsvSchema schema;
  std::string error;
  // The indexes below mean nothing if parsing fails, so the test stops here in that case.
  ASSERT_TRUE(ParseCsvHeader(Header(), schema, error)) << error;
  EXPECT_EQ(schema.station, 0);
  EXPECT_EQ(schema.year, 1);
  EXPECT_EQ(schema.latitude, 2);
  // Optional columns missing from the header stay at -1 without an error.
  EXPECT_EQ(schema.longitude, -1);
  EXPECT_EQ(schema.code, -1);
  EXPECT_EQ(schema.units, -1);
  // Four names come before t01, which puts it at 4, and p12 is the last of 28, at 27. The unknown
  // notes column is counted.
  EXPECT_EQ(schema.temperature[0], 4);
  EXPECT_EQ(schema.precipitation[11], 27);
  EXPECT_EQ(schema.fieldCount, 28u);
}

TEST(ParseCsvHeader, NamesEveryMissingColumnAndDuplicates) {
  struct Case {
    std::vector<std::string> drop;
    std::vector<std::string> add;
    const char* error;
  };
  // Names to drop are compared exactly, so they are spelled as in Header(), while the messages use
  // the lower-case names. The added year collides with " YEAR " once blanks and case are ignored.
  const Case kCases[] = {
      {{"latitude"}, {}, "missing required column: latitude"},
      {{"Station", "t07", "P12"}, {}, "missing required columns: station, t07, p12"},
      {{}, {"year"}, "column 'year' appears twice in the header"},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> header;
    for (const std::string& name : Header()) {
      bool dropped = false;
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
  RowBuilder() {
    std::vector<std::string> names = {"station", "year", "latitude", "longitude", "code", "units"};
    for (int m = 1; m <= 12; ++m)
      names.push_back("t" + std::string(m < 10 ? "0" : "") + std::to_string(m));
    for (int m = 1; m <= 12; ++m)
      names.push_back("p" + std::string(m < 10 ? "0" : "") + std::to_string(m));
    std::string error;
    // EXPECT rather than ASSERT, because gtest's fatal assertions return from the function and
    // cannot be used in a constructor.
    EXPECT_TRUE(ParseCsvHeader(names, schema, error));
  }
  CsvRow Row(const std::string& station, const std::string& year, const std::string& latitude,
             const std::string& longitude, const std::string& code,
             const std::string& units) const {
    CsvRow row;
    // The order must match the names in the constructor: t01 to t12 fall at 6 to 17 and p01 to p12
    // at 18 to 29.
    row.fields = {station, year, latitude, longitude, code, units};
    // The monthly values all differ, temperatures 1.5 to 12.5 and precipitation 10 to 120, so a
    // mixed-up column would show. They are exact as floats, which allows comparing with EXPECT_EQ.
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
  // -0.25 shows that the hemisphere survives zero degrees, and zero itself is northern. For
  // -12.3456 the fraction is 20.736 minutes, rounded to 21. The limit 90 is accepted.
  const Case kCases[] = {
      {"40.5", 40, 30, 'N'},     {"-33.5", 33, 30, 'S'},  {"-0.25", 0, 15, 'S'},
      {"0", 0, 0, 'N'},          {"41.9999", 42, 0, 'N'},  // 59.994 minutes carry into the degrees
      {"-12.3456", 12, 21, 'S'}, {"90", 90, 0, 'N'},
  };
  const RowBuilder builder;
  for (const Case& c : kCases) {
    smr::StationYear record;
    std::string reason;
    ASSERT_TRUE(CsvRowToStationYear(builder.Row("A", "75", c.latitude, "", "", ""), builder.schema,
                                    record, reason))
        << c.latitude << ": " << reason;
    EXPECT_EQ(record.latitudeDegrees, c.degrees) << c.latitude;
    EXPECT_EQ(record.latitudeMinutes, c.minutes) << c.latitude;
    EXPECT_EQ(record.hemisphere, c.hemisphere) << c.latitude;
  }
}

TEST(CsvRowToStationYear, FillsTheClassicFields) {
  const RowBuilder builder;
  smr::StationYear record;
  std::string reason;
  // One row covers cutting the name to 16 characters and the code to 4, a western longitude (88.25
  // is 88 degrees 15 minutes), and units with blanks and a capital.
  ASSERT_TRUE(CsvRowToStationYear(builder.Row("A station name longer than sixteen", "1975", "-20",
                                              "-88.25", "ABCDEF", " English "),
                                  builder.schema, record, reason))
      << reason;
  EXPECT_EQ(record.stationName, "A station name l");
  EXPECT_EQ(record.stationCode, "ABCD");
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
  // The record still holds the English row at the first pass, so the metric letter must really be
  // written.
  for (const Units u :
       {Units{"metric", 'M'}, Units{"METRIC", 'M'}, Units{"", 'M'}, Units{"english", ' '}}) {
    ASSERT_TRUE(CsvRowToStationYear(builder.Row("B", "1", "1", "", "X", u.text), builder.schema,
                                    record, reason))
        << u.text;
    EXPECT_EQ(record.unitsLetter, u.letter) << u.text;
    // Short names and codes are padded with blanks to their fixed widths of 16 and 4.
    EXPECT_EQ(record.stationName, "B               ");
    EXPECT_EQ(record.stationCode, "X   ");
  }
}

TEST(CsvRowToStationYear, GivesTheReasonForABadRow) {
  struct Case {
    const char* name;
    int field;  // -1: drop the last field
    const char* value;
    const char* reason;
  };
  // The number is the field's position in the row, so 8 is t03, 18 is p01 and 29 is p12. An empty
  // monthly value is an error, not a missing value. 40000 is a valid integer but does not fit the
  // 16-bit year.
  const Case kCases[] = {
      {"short row", -1, "", "29 fields where the header has 30"},
      {"letter in a temperature", 8, "1O.5", "bad number in t03: '1O.5'"},
      {"empty precipitation", 29, "", "bad number in p12: ''"},
      {"decimal comma", 18, "12,5", "bad number in p01: '12,5'"},
      {"not a number", 6, "nan", "bad number in t01: 'nan'"},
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
    // This row is valid as it stands, with longitude, code and units left blank, so the one change
    // below is the sole cause of the rejection.
    CsvRow row = builder.Row("A", "75", "40", "", "", "");
    if (c.field < 0) {
      row.fields.pop_back();
    } else {
      row.fields[static_cast<std::size_t>(c.field)] = c.value;
    }
    smr::StationYear record;
    std::string reason;
    EXPECT_FALSE(CsvRowToStationYear(row, builder.schema, record, reason)) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
  }
}

}  // namespace
}  // namespace batch
