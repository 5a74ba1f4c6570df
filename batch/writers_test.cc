/*
 * Checks the text the batch writers produce, by literal expected strings and by reading rows back
 * through the input library's CsvReader. SampleStation and kSampleFacts supply a small two-year
 * station whose values are chosen so that neighbouring columns can be told apart. A typical table
 * test appends rows to a string, cuts it with SplitLines, and looks values up by header name
 * through Column, so it depends on column names and not on positions. The YearColumns tests
 * instead hold the kYearColumns table against its own kinds and against the tables in
 * batch/README.md, which is read from the source tree at run time.
 */
#include "batch/writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "input/csv_input.h"
#include "model/station_summary.h"
#include "smr/year_columns.h"

namespace batch {
namespace {

TEST(AppendCsvField, QuotesOnlyWhenNeeded) {
  struct Case {
    std::string text, expected;
  };
  // A space or an empty text stays bare; only the comma, quote, CR and LF cases gain quotes. For
  // the quote case both rules apply at once: the inner quotes are doubled and the whole field is
  // wrapped, so say "hi" grows from 8 to 12 characters.
  const Case kCases[] = {
      {"PLAINFIELD", "PLAINFIELD"},
      {"", ""},
      {"with space", "with space"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
  };
  for (const Case& c : kCases) {
    // The function appends, so each case needs a fresh string; a shared one would still hold the
    // text of the earlier cases.
    std::string out;
    AppendCsvField(out, c.text);
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

// A round trip covers what the literal cases above cannot: that the quoting is what the project's
// own reader undoes. The fields include one with CR and LF inside, so a single record spans two
// physical lines.
TEST(AppendCsvField, ReadsBackThroughTheCsvReader) {
  const std::vector<std::string> fields = {"a,b", "\"", "x\r\ny", "", " lead", "\"\"q"};
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // AppendCsvField writes no separators, so they are added here, before each field but the
    // first. The empty field at index 3 then shows as two adjacent commas and must come back as an
    // empty field instead of vanishing.
    if (i > 0) line += ',';
    AppendCsvField(line, fields[i]);
  }
  smr::input::ByteInput input(line + "\n");
  smr::input::CsvReader reader(input);
  smr::input::CsvRow row;
  std::string reason;
  ASSERT_EQ(reader.Next(row, reason), smr::ReadOutcome::Record) << reason;
  EXPECT_EQ(row.fields, fields);
}

TEST(AppendJsonString, EscapesAndAlwaysGivesValidUtf8) {
  struct Case {
    const char* name;
    std::string text, expected;
  };
  // Invalid input is replaced byte by byte, not sequence by sequence: EF BF BD is U+FFFD, and it
  // appears three times for the three-byte surrogate, four times for F4 90 80 80 and twice for the
  // cut E2 82. The controls case passes its length of 8 explicitly, because a string built from
  // the bare literal would end at the NUL in the middle.
  const Case kCases[] = {
      {"plain", "MESIC", "\"MESIC\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"controls", std::string("t\tn\nz\0e\x1f", 8), "\"t\\u0009n\\u000az\\u0000e\\u001f\""},
      {"valid two and three byte", "S\xC3\xA3o \xE2\x82\xAC", "\"S\xC3\xA3o \xE2\x82\xAC\""},
      {"valid four byte", "\xF0\x9F\x8C\xA7", "\"\xF0\x9F\x8C\xA7\""},
      {"latin-1 byte", "Bogot\xE1", "\"Bogot\xEF\xBF\xBD\""},
      {"overlong slash", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"cut sequence", "\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"lone continuation", "a\x80z", "\"a\xEF\xBF\xBDz\""},
  };
  for (const Case& c : kCases) {
    std::string out;
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(AppendShortestFloat, WritesTheShortestTextThatReadsBack) {
  struct Case {
    float value;
    const char* expected;
  };
  // The expected texts pin both the digits and the notation. One third needs eight digits to read
  // back as the same float, and 1e-7 is written with an exponent because that is shorter than
  // 0.0000001. Both zeros give 0, with no sign.
  const Case kCases[] = {
      {8.42f, "8.42"},
      {0.1f, "0.1"},
      {-1.5f, "-1.5"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {200.0f, "200"},
      {1.0f / 3.0f, "0.33333334"},
      {1e-7f, "1e-07"},
  };
  for (const Case& c : kCases) {
    std::string out;
    AppendShortestFloat(out, c.value);
    EXPECT_EQ(out, c.expected) << c.value;
  }
  // The fixed seed keeps a failure repeatable. This loop proves only that the text reads back to
  // exactly the same float, hence the plain equality; that the text is also the shortest is left
  // to the cases above.
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> values(-500.0f, 500.0f);
  for (int i = 0; i < 10000; ++i) {
    const float value = values(random);
    std::string out;
    AppendShortestFloat(out, value);
    EXPECT_EQ(std::strtof(out.c_str(), nullptr), value) << out;
  }
}

// The facts of SampleStation's years as its input gave them.
const std::vector<smr::input::RecordFacts> kSampleFacts(2, smr::input::RecordFacts{
                                                               "PL,", -33.333333333333336, -88.25});

// Builds the two-year station, years 71 and 72, shared by most table tests. Several expected
// strings below spell out its values in full, so a change here has to be carried into them.
smr::StationResult SampleStation() {
  smr::StationResult station;
  station.years.resize(2);
  for (std::size_t i = 0; i < 2; ++i) {
    smr::YearResult& y = station.years[i];
    y.record.year = static_cast<std::int16_t>(71 + i);
    // 33 degrees 20 minutes south is -(33 + 20/60) = -33.333333333333336, the same latitude
    // kSampleFacts gives. Rows therefore show the same coordinates whether they come from the
    // facts or from the record.
    y.record.latitude = {33, 20, smr::Hemisphere::South};
    y.record.longitude = -88.25;
    y.pet[0] = 12.25f;
    y.meanAnnualSoilTemperature = 8.42f;
    y.temperatureRegime = {smr::TemperatureClass::Mesic, true};
    y.moistureRegime = smr::MoistureRegime::Udic;
    y.stateDays[0] = 17;
    // Three different values, so that a column reading the wrong state is noticed:
    // winter_half_days_moist has to show the last one, 6.
    y.counts.winterHalfStateDays = {4, 5, 6};
    y.counts.daysAbove8 = 200;
    // True for the second year only, so the two year rows differ in more than their year and
    // position.
    y.allMonthsWet = i == 1;
    y.conditions[13] = true;
    y.calendar.fill(smr::McsState::PartlyDry);
    // Only the last of the 360 days differs from the rest, which catches a calendar that is cut
    // short or shifted by a day.
    y.calendar[359] = smr::McsState::CompletelyMoist;
  }
  station.conditionFrequencies[0] = 50.0f;
  station.frequentConditions[0] = true;
  // Differs from the Udic regime of both years, so the station row reveals whether it shows the
  // station's regime or one of its years'.
  station.stationRegime = smr::MoistureRegime::Ustic;
  // Comes last because the summary is worked out from the station as it stands; a test that
  // changes the years afterwards has to call this again.
  station.summary = smr::model::SummariseStation(station);
  return station;
}

// Returns the lines without their LF. Each LF counts as a line end, even one inside a quoted
// field, so the names and codes passed to the table tests must hold no line breaks. Empty text
// gives no lines and passes the check at the end; text after the last LF is left out of the result
// and fails it.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  EXPECT_EQ(start, text.size()) << "output does not end with a line end";
  return lines;
}

// Takes one line without its LF and returns its fields unquoted. The check is an EXPECT because
// the fatal ASSERT macros cannot be used in a function that returns a value.
std::vector<std::string> CsvFields(const std::string& line) {
  smr::input::ByteInput input(line + "\n");
  smr::input::CsvReader reader(input);
  smr::input::CsvRow row;
  std::string reason;
  EXPECT_EQ(reader.Next(row, reason), smr::ReadOutcome::Record) << reason;
  return row.fields;
}

// The value of one CSV column of a row, by its header name.
std::string Column(const std::string& header, const std::string& row, const std::string& name) {
  // Header and row go through the same reader, so a comma inside a quoted value does not shift the
  // columns. The sizes are only compared with EXPECT, so the loop also stops at the shorter list
  // to stay in range. An unknown column records a failure and gives an empty string, which alone
  // could pass for an empty value.
  const std::vector<std::string> names = CsvFields(header), values = CsvFields(row);
  EXPECT_EQ(names.size(), values.size()) << row;
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
    if (names[i] == name) return values[i];
  }
  ADD_FAILURE() << "no column " << name;
  return {};
}

TEST(StationRows, YearRowsCarryTheResultsUnpadded) {
  const smr::StationResult station = SampleStation();
  std::string csv;
  AppendStationRows(OutputKind::Years, OutputFormat::Csv, "Plain field", kSampleFacts, station,
                    csv);
  const std::string header = SplitLines(HeaderLine(OutputKind::Years, OutputFormat::Csv)).at(0);
  const std::vector<std::string> rows = SplitLines(csv);
  ASSERT_EQ(rows.size(), 2u);
  struct Case {
    const char* column;
    std::string first, second;
  };
  // Columns with a number count from 1 while the arrays count from 0: pet_01 is pet[0], and
  // condition_14 is conditions[13]. The position column is the row's place in the station, 1 and
  // 2, unlike the record's year, 71 and 72.
  const Case kCases[] = {
      {"station", "Plain field", "Plain field"},
      {"code", "PL,", "PL,"},  // quoted in the row, unpadded
      {"year", "71", "72"},
      {"position", "1", "2"},
      {"latitude", "-33.333333333333336", "-33.333333333333336"},
      {"longitude", "-88.25", "-88.25"},
      {"hemisphere", "S", "S"},
      {"pet_01", "12.25", "12.25"},
      {"pet_12", "0", "0"},
      {"mean_annual_soil_temperature", "8.42", "8.42"},
      {"temperature_regime", "MESIC", "MESIC"},
      {"temperature_regime_iso", "true", "true"},
      {"days_dry", "17", "17"},
      {"winter_half_days_moist", "6", "6"},
      {"days_above_8", "200", "200"},
      {"all_months_wet", "false", "true"},
      {"moisture_regime", "UDIC", "UDIC"},
      {"condition_01", "false", "false"},
      {"condition_14", "true", "true"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Column(header, rows[0], c.column), c.first) << c.column;
    EXPECT_EQ(Column(header, rows[1], c.column), c.second) << c.column;
  }
}

TEST(StationRows, JsonObjectsHaveTheCsvColumnsAsKeys) {
  const smr::StationResult station = SampleStation();
  // Calendars are left out because their keys do not match their CSV header: JSON holds the days
  // in one array, CSV has a column per day.
  for (const OutputKind kind : {OutputKind::Years, OutputKind::Stations}) {
    std::string json;
    AppendStationRows(kind, OutputFormat::JsonLines, "A \"B\"", kSampleFacts, station, json);
    EXPECT_EQ(HeaderLine(kind, OutputFormat::JsonLines), "");
    std::string header = HeaderLine(kind, OutputFormat::Csv);
    // Drops the line end, so that the header can be compared with the keys joined by commas.
    header.pop_back();
    // Every key in the header's order, each once.
    std::string keys;
    const std::string firstLine = SplitLines(json).at(0);
    // A quote followed by a colon closes a key, and the nearest quote before it opens the key. In
    // {"station": the closing quote is at 9 and the opening one at 1, so the key is the 7
    // characters from 2. This works only while no value contains a quote directly followed by a
    // colon; the escaped name A "B" does not.
    for (std::size_t q = firstLine.find("\":"); q != std::string::npos;
         q = firstLine.find("\":", q + 1)) {
      const std::size_t open = firstLine.rfind('"', q - 1);
      if (!keys.empty()) keys += ',';
      keys += firstLine.substr(open + 1, q - open - 1);
    }
    EXPECT_EQ(keys, header);
    EXPECT_EQ(firstLine.rfind("{\"station\":\"A \\\"B\\\"\",", 0), 0u) << firstLine;
  }
}

// Gives the expected text of a coordinate without going through the writer under test. Comparing
// with 0.0 is also true for -0.0, so both are written as 0. The shortest form of a double takes at
// most 24 characters, so the 32 bytes suffice. A missing value gives `none`, which the caller
// picks for the format.
std::string DoubleText(std::optional<double> value, const char* none) {
  if (!value) return none;
  char text[32];
  return {text, std::to_chars(text, text + sizeof text, *value == 0.0 ? 0.0 : *value).ptr};
}

// Hundreds of years fill the year rows' buffer several times over; a name
// longer than a value's room, or one to quote or escape, is appended apart
// from it; coordinates that change from year to year, three apart, are
// never shown as those of an earlier year.
TEST(StationRows, ManyYearRowsKeepEveryValueInPlace) {
  smr::StationResult station;
  station.years.resize(400);
  std::vector<smr::input::RecordFacts> facts(station.years.size());
  // The second and third values need 17 significant digits to read back as the same double, and
  // the last one must appear as 0.
  const double kLatitudes[] = {40.5, -33.333333333333336, 0.30000000000000004, -0.0};
  for (std::size_t i = 0; i < station.years.size(); ++i) {
    station.years[i].record.year = static_cast<std::int16_t>(1600 + i);
    station.years[i].record.latitude.hemisphere = smr::Hemisphere::North;
    station.years[i].pet[0] = 0.1f * static_cast<float>(i);
    // The two codes alternate, so every second row needs quoting in CSV and escaping in JSON, and
    // its code differs in length from the one before.
    facts[i].code = i % 2 == 0 ? "C1" : "C,\"2\"";
    facts[i].latitude = kLatitudes[i % 4];
    // Every third year has no longitude; the others get -87.25 and -86.25 in turn. Latitudes
    // repeat after four years, so a given pair of coordinates returns only after twelve.
    if (i % 3 != 0) facts[i].longitude = -88.25 + static_cast<double>(i % 3);
  }
  // Covers a long plain name, a short one, one to quote and escape, and a long one with a byte
  // that is not valid UTF-8. CSV must return that last byte unchanged, whereas in JSON it becomes
  // U+FFFD, which is why the JSON text below is built with AppendJsonString.
  const std::string kNames[] = {std::string(300, 'N'), "Plain", "S\xC3\xA3o, \"Q\"",
                                "Bogot\xE1 " + std::string(200, 'x')};
  const std::string header = SplitLines(HeaderLine(OutputKind::Years, OutputFormat::Csv)).at(0);
  for (const std::string& name : kNames) {
    std::string csv, json;
    AppendStationRows(OutputKind::Years, OutputFormat::Csv, name, facts, station, csv);
    AppendStationRows(OutputKind::Years, OutputFormat::JsonLines, name, facts, station, json);
    const std::vector<std::string> csvRows = SplitLines(csv), jsonRows = SplitLines(json);
    ASSERT_EQ(csvRows.size(), station.years.size()) << name;
    ASSERT_EQ(jsonRows.size(), station.years.size()) << name;
    for (std::size_t i = 0; i < station.years.size(); ++i) {
      const smr::input::RecordFacts& f = facts[i];
      std::string pet;
      AppendShortestFloat(pet, station.years[i].pet[0]);
      const std::string year = std::to_string(1600 + i), position = std::to_string(i + 1);
      struct Case {
        const char* column;
        std::string expected;
      };
      const Case kCases[] = {
          {"station", name},
          {"code", f.code},
          {"year", year},
          {"position", position},
          {"latitude", DoubleText(f.latitude, "")},
          {"longitude", DoubleText(f.longitude, "")},
          {"hemisphere", "N"},
          {"pet_01", pet},
          {"condition_14", "false"},
      };
      for (const Case& c : kCases) {
        EXPECT_EQ(Column(header, csvRows[i], c.column), c.expected) << c.column << " " << i;
      }
      // Rebuilds the start of the JSON row up to pet_01, where the name, code and coordinates vary
      // in length. Comparing this prefix and the end of the row checks the places most easily
      // disturbed without spelling out the columns between them.
      std::string start = "{\"station\":";
      AppendJsonString(start, name);
      start += ",\"code\":";
      AppendJsonString(start, f.code);
      start += ",\"year\":" + year + ",\"position\":" + position +
               ",\"latitude\":" + DoubleText(f.latitude, "null") +
               ",\"longitude\":" + DoubleText(f.longitude, "null") +
               ",\"hemisphere\":\"N\",\"pet_01\":" + pet + ",";
      EXPECT_EQ(jsonRows[i].substr(0, start.size()), start) << i;
      // The 22 characters are the length of the expected ending, the closing brace included, so a
      // row with anything after its last column fails.
      EXPECT_EQ(jsonRows[i].substr(jsonRows[i].size() - 22), ",\"condition_14\":false}") << i;
    }
  }
}

TEST(StationRows, StationRowSummarisesTheYears) {
  const smr::StationResult station = SampleStation();
  std::string json;
  AppendStationRows(OutputKind::Stations, OutputFormat::JsonLines, "P", kSampleFacts, station,
                    json);
  // The whole row is spelled out, so the order of the columns is checked too. annual_pet is 12.25
  // because only the first month of each year has any. frequency_14 is 0 although both years have
  // conditions[13] set: the row shows the frequencies stored in the station and does not count the
  // years again.
  EXPECT_EQ(
      json,
      "{\"station\":\"P\",\"code\":\"PL,\",\"latitude\":-33.333333333333336,\"longitude\":-88.25,"
      "\"first_year\":71,\"last_year\":72,\"years\":2,"
      "\"temperature_regime\":\"MESIC\",\"temperature_regime_iso\":true,"
      "\"mean_annual_soil_temperature\":8.42,\"summer_soil_temperature\":0,"
      "\"winter_soil_temperature\":0,\"annual_precipitation\":0,\"annual_pet\":12.25,"
      "\"frequency_01\":50,\"frequency_02\":0,\"frequency_03\":0,\"frequency_04\":0,"
      "\"frequency_05\":0,\"frequency_06\":0,\"frequency_07\":0,\"frequency_08\":0,"
      "\"frequency_09\":0,\"frequency_10\":0,\"frequency_11\":0,\"frequency_12\":0,"
      "\"frequency_13\":0,\"frequency_14\":0,"
      "\"frequent_01\":true,\"frequent_02\":false,\"frequent_03\":false,\"frequent_04\":false,"
      "\"frequent_05\":false,\"frequent_06\":false,\"frequent_07\":false,\"frequent_08\":false,"
      "\"frequent_09\":false,\"frequent_10\":false,\"frequent_11\":false,\"frequent_12\":false,"
      "\"frequent_13\":false,\"frequent_14\":false,\"moisture_regime\":\"USTIC\"}\n");
}

TEST(StationRows, OneYearStationHasNoFrequencies) {
  smr::StationResult station = SampleStation();
  station.years.resize(1);
  // Needed after the resize, since the summary copied from SampleStation still describes two years
  // and would give 72 as the last year.
  station.summary = smr::model::SummariseStation(station);
  station.stationRegime = smr::MoistureRegime::Aridic;  // the year's own regime
  std::string csv, json;
  AppendStationRows(OutputKind::Stations, OutputFormat::Csv, "P", kSampleFacts, station, csv);
  AppendStationRows(OutputKind::Stations, OutputFormat::JsonLines, "P", kSampleFacts, station,
                    json);
  // The 28 commas are the separators of 14 empty frequency columns and 14 empty frequent columns;
  // the comma before ARIDIC belongs to the last column.
  EXPECT_EQ(csv, "P,\"PL,\",-33.333333333333336,-88.25,71,71,1,MESIC,true,8.42,0,0,0,12.25" +
                     std::string(28, ',') + ",ARIDIC\n");
  std::string nulls;
  // The outer loop runs over the prefixes, because the row holds all fourteen frequency keys
  // before the first frequent key.
  for (const char* kind : {"frequency_", "frequent_"}) {
    for (int c = 1; c <= 14; ++c) {
      nulls += std::string(",\"") + kind + (c < 10 ? "0" : "") + std::to_string(c) + "\":null";
    }
  }
  EXPECT_EQ(
      json,
      "{\"station\":\"P\",\"code\":\"PL,\",\"latitude\":-33.333333333333336,\"longitude\":-88.25,"
      "\"first_year\":71,\"last_year\":71,\"years\":1,\"temperature_regime\":\"MESIC\","
      "\"temperature_regime_iso\":true,\"mean_annual_soil_temperature\":8.42,"
      "\"summer_soil_temperature\":0,\"winter_soil_temperature\":0,"
      "\"annual_precipitation\":0,\"annual_pet\":12.25" +
          nulls + ",\"moisture_regime\":\"ARIDIC\"}\n");
}

// The station row carries what a map shows: the most frequent temperature
// regime (a tie goes to the regime of the earliest tied year) and the means
// of the year table's values.
TEST(StationRows, StationRowCarriesTheRegimeAndTheMeansOfItsYears) {
  using smr::TemperatureClass;
  struct Case {
    const char* name;
    std::vector<smr::TemperatureRegime> regimes;  // one per year
    const char* regime;                           // temperature_regime,temperature_regime_iso
  };
  // In the tie, Thermic and Mesic have two years each and Thermic wins by holding the first year,
  // even though the Mesic years are adjacent. In the iso case plain Mesic has one year and its iso
  // variant two. A year without a regime leaves the name empty but still gives false, while a
  // station with no years leaves both columns empty.
  const Case kCases[] = {
      {"most frequent",
       {{TemperatureClass::Mesic, true},
        {TemperatureClass::Frigid, false},
        {TemperatureClass::Frigid, false}},
       "FRIGID,false"},
      {"tie: the earliest year's",
       {{TemperatureClass::Thermic, false},
        {TemperatureClass::Mesic, false},
        {TemperatureClass::Mesic, false},
        {TemperatureClass::Thermic, false}},
       "THERMIC,false"},
      {"iso variant counts apart",
       {{TemperatureClass::Mesic, false},
        {TemperatureClass::Mesic, true},
        {TemperatureClass::Mesic, true}},
       "MESIC,true"},
      {"hyperthermic whole", {{TemperatureClass::Hyperthermic, false}}, "HYPERTHERMIC,false"},
      {"no regime", {{TemperatureClass::None, false}}, ",false"},
      {"no years", {}, ","},
  };
  for (const Case& c : kCases) {
    smr::StationResult station;
    for (std::size_t i = 0; i < c.regimes.size(); ++i) {
      smr::YearResult y;
      y.temperatureRegime = c.regimes[i];
      // Mean and winter temperatures change with the year, so their averages show whether each
      // year was counted: three years give (10 + 11 + 12) / 3 = 11 and (0 - 2.5 - 5) / 3 = -2.5.
      y.meanAnnualSoilTemperature = 10.0f + static_cast<float>(i);
      y.summerSoilTemperature = 0.1f;
      y.winterSoilTemperature = -2.5f * static_cast<float>(i);
      y.record.precipitation.fill(10.0f);
      y.pet.fill(0.1f);
      station.years.push_back(y);
    }
    station.summary = smr::model::SummariseStation(station);
    std::string csv;
    AppendStationRows(OutputKind::Stations, OutputFormat::Csv, "P", {}, station, csv);
    const std::string header =
        SplitLines(HeaderLine(OutputKind::Stations, OutputFormat::Csv)).at(0);
    const std::string row = SplitLines(csv).at(0);
    EXPECT_EQ(Column(header, row, "temperature_regime") + "," +
                  Column(header, row, "temperature_regime_iso"),
              c.regime)
        << c.name;
    // The expected sums are kept in double and rounded to float once, after the division. Adding
    // up in float could differ in the last digit, which the shortest text would show.
    const double n = static_cast<double>(c.regimes.size());
    double annual = 0.0, winter = 0.0;
    for (std::size_t i = 0; i < c.regimes.size(); ++i) {
      annual += double{10.0f + static_cast<float>(i)};
      winter += double{-2.5f * static_cast<float>(i)};
    }
    const auto shown = [](double sum, double count) {
      // With no years there is no mean: the column is expected to be empty, and 0/0 is avoided.
      if (count == 0.0) return std::string();
      std::string text;
      AppendShortestFloat(text, static_cast<float>(sum / count));
      return text;
    };
    EXPECT_EQ(Column(header, row, "mean_annual_soil_temperature"), shown(annual, n)) << c.name;
    EXPECT_EQ(Column(header, row, "summer_soil_temperature"), shown(n * double{0.1f}, n)) << c.name;
    EXPECT_EQ(Column(header, row, "winter_soil_temperature"), shown(winter, n)) << c.name;
    // Twelve months of 10 make 120 in each year, so the mean is the same for any number of years
    // above zero.
    EXPECT_EQ(Column(header, row, "annual_precipitation"), n > 0 ? "120" : "") << c.name;
    EXPECT_EQ(Column(header, row, "annual_pet"), shown(12.0 * n * double{0.1f}, n)) << c.name;
  }
}

// Each column of the year table reads its kind and only that: the reader
// the front ends call for the kind is never null.
TEST(YearColumns, EachColumnHasTheReaderOfItsKind) {
  for (const smr::YearColumn& c : smr::kYearColumns) {
    // Each comparison adds 0 or 1, so the sum is the number of readers set. The switch alone would
    // accept a column that had a second reader besides that of its kind.
    const int readers = (c.real != nullptr) + (c.count != nullptr) + (c.flag != nullptr) +
                        (c.temperatureClass != nullptr) + (c.moistureRegime != nullptr);
    EXPECT_EQ(readers, 1) << c.name;
    switch (c.kind) {
      case smr::ColumnKind::Real:
        EXPECT_NE(c.real, nullptr) << c.name;
        break;
      case smr::ColumnKind::Count:
        EXPECT_NE(c.count, nullptr) << c.name;
        break;
      case smr::ColumnKind::Flag:
        EXPECT_NE(c.flag, nullptr) << c.name;
        break;
      case smr::ColumnKind::TemperatureClass:
        EXPECT_NE(c.temperatureClass, nullptr) << c.name;
        break;
      case smr::ColumnKind::MoistureRegime:
        EXPECT_NE(c.moistureRegime, nullptr) << c.name;
        break;
    }
  }
}

// batch/README.md documents every year column: the names of its --years
// table (a "…" between two names stands for the columns from one to the
// other) are the header's, and each quantity's type is its kind and unit.
TEST(YearColumns, TheReadmeListsEveryColumnWithItsKindAndUnit) {
  // SMR_SOURCE_DIR has to be defined by the build as a string literal. The path leads into the
  // source tree, so the test needs that tree in place when it runs.
  std::ifstream file(std::string(SMR_SOURCE_DIR) + "/batch/README.md");
  ASSERT_TRUE(file) << "batch/README.md";
  const std::vector<std::string> header =
      CsvFields(SplitLines(HeaderLine(OutputKind::Years, OutputFormat::Csv)).at(0));
  const auto at = [&](const std::string& name) {
    const auto found = std::find(header.begin(), header.end(), name);
    EXPECT_NE(found, header.end()) << name << " is documented but no column";
    return static_cast<std::size_t>(found - header.begin());
  };
  std::vector<std::string> documented;
  std::map<std::string, std::string> types;  // column: the README's type
  std::string line;
  bool inTable = false;
  while (std::getline(file, line)) {
    // Any heading of this level sets the flag anew, so the table ends where the next such heading
    // starts. Rows are known by the backtick after the first bar, which passes over the table's
    // title row and rule.
    if (line.starts_with("### ")) inTable = line.starts_with("### `--years`");
    if (!inTable || !line.starts_with("| `")) continue;
    // The first cell starts at 2, after the bar and space. In "| `year` | integer | ..." the name
    // ends at 8, so the type starts at 8 + 3 = 11 and ends at 18, giving "integer".
    const std::size_t nameEnd = line.find(" | ", 2);
    const std::size_t typeEnd = line.find(" | ", nameEnd + 3);
    const std::string names = line.substr(2, nameEnd - 2);
    const std::string type = line.substr(nameEnd + 3, typeEnd - nameEnd - 3);
    std::vector<std::string> listed;
    // Backticks are taken in pairs: the step looks for the closing one and then for the next
    // opening one after it, so a cell may list several names.
    for (std::size_t open = names.find('`'); open != std::string::npos;
         open = names.find('`', names.find('`', open + 1) + 1)) {
      listed.push_back(names.substr(open + 1, names.find('`', open + 1) - open - 1));
    }
    if (names.find("…") != std::string::npos) {
      ASSERT_EQ(listed.size(), 2u) << names;
      const std::size_t first = at(listed[0]), last = at(listed[1]);
      ASSERT_LE(first, last) << names;
      // The names between the two ends come from the header itself, so a range from `pet_01` to
      // `pet_12` stands for twelve columns. The + 1 includes the last one, as assign stops before
      // its end iterator.
      listed.assign(header.begin() + static_cast<std::ptrdiff_t>(first),
                    header.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    }
    for (const std::string& name : listed) {
      documented.push_back(name);
      types[name] = type;
    }
  }
  // Both lists are in order and keep duplicates, so a column that is missing, listed twice or out
  // of place in the README fails here.
  EXPECT_EQ(documented, header);
  for (const smr::YearColumn& column : smr::kYearColumns) {
    std::string expected;
    switch (column.kind) {
      case smr::ColumnKind::Real:
        expected = std::string("real, ").append(column.unit);
        break;
      case smr::ColumnKind::Count:
        expected = "integer, days";
        break;
      case smr::ColumnKind::Flag:
        expected = "boolean";
        break;
      case smr::ColumnKind::TemperatureClass:
        expected = "text or empty";  // None has no name
        break;
      case smr::ColumnKind::MoistureRegime:
        expected = "text";
        break;
    }
    // A column the README leaves out gets an empty type from the map, which matches none of the
    // expected texts.
    EXPECT_EQ(types[std::string(column.name)], expected) << column.name;
  }
}

// A caller of the model that kept only its records has no code to show;
// the coordinates are the records'.
TEST(StationRows, WithoutFactsTheRowsShowTheRecordsCoordinates) {
  const smr::StationResult station = SampleStation();
  std::string csv;
  // The empty facts make the row fall back on the record, whose degrees, minutes and hemisphere
  // have to come out as signed decimal degrees.
  AppendStationRows(OutputKind::Stations, OutputFormat::Csv, "P", {}, station, csv);
  const std::string header = SplitLines(HeaderLine(OutputKind::Stations, OutputFormat::Csv)).at(0);
  const std::string row = SplitLines(csv).at(0);
  EXPECT_EQ(Column(header, row, "code"), "");
  EXPECT_EQ(Column(header, row, "latitude"), "-33.333333333333336");
  EXPECT_EQ(Column(header, row, "longitude"), "-88.25");
}

TEST(StationRows, CalendarsHoldEveryDay) {
  const smr::StationResult station = SampleStation();
  std::string csv, json;
  AppendStationRows(OutputKind::Calendars, OutputFormat::Csv, "P", kSampleFacts, station, csv);
  AppendStationRows(OutputKind::Calendars, OutputFormat::JsonLines, "P", kSampleFacts, station,
                    json);
  const std::string header = HeaderLine(OutputKind::Calendars, OutputFormat::Csv);
  EXPECT_EQ(header.rfind("station,code,year,position,moisture_regime,day_001,day_002,", 0), 0u);
  EXPECT_NE(header.find(",day_359,day_360\n"), std::string::npos);
  const std::vector<std::string> rows = SplitLines(csv);
  ASSERT_EQ(rows.size(), 2u);
  // In CSV a day is shown by the number of its state, 2 for PartlyDry and 3 for CompletelyMoist.
  // The substr cuts the header's line end, which was kept for the check on day_360 above.
  EXPECT_EQ(Column(header.substr(0, header.size() - 1), rows[1], "day_360"), "3");
  EXPECT_EQ(Column(header.substr(0, header.size() - 1), rows[1], "day_001"), "2");
  std::string days;
  for (int d = 0; d < 359; ++d) days += "2,";
  EXPECT_EQ(SplitLines(json).at(0),
            "{\"station\":\"P\",\"code\":\"PL,\",\"year\":71,\"position\":1,"
            "\"moisture_regime\":\"UDIC\",\"days\":[" +
                days + "3]}");
}

TEST(StationRows, ShowTheFactsAsGiven) {
  const smr::StationResult station = SampleStation();
  struct Case {
    smr::input::RecordFacts facts;
    const char* csv;  // code, latitude and longitude as the station row shows them
    const char* json;
  };
  // A coordinate of 25.995 degrees is 25 degrees 59.7 minutes, so it would not survive a rounding
  // to whole minutes. The missing longitude and the longitude of 0 have to stay distinct: empty or
  // null against 0. An empty code remains an empty string in JSON and does not become null.
  const Case kCases[] = {
      {{"USW00094846", 25.995, -80.3},
       "USW00094846,25.995,-80.3",
       "\"latitude\":25.995,\"longitude\":-80.3"},
      {{"72530", -33.5, std::nullopt}, "72530,-33.5,", "\"latitude\":-33.5,\"longitude\":null"},
      {{"", 0.1, 0.0}, ",0.1,0", "\"latitude\":0.1,\"longitude\":0"},
  };
  for (const Case& c : kCases) {
    // Gives each year the same facts, so the first year row and the station row are expected to
    // show the same three values.
    const std::vector<smr::input::RecordFacts> facts(station.years.size(), c.facts);
    for (const OutputKind kind : {OutputKind::Years, OutputKind::Stations}) {
      std::string csv, json;
      AppendStationRows(kind, OutputFormat::Csv, "P", facts, station, csv);
      AppendStationRows(kind, OutputFormat::JsonLines, "P", facts, station, json);
      const std::string header = SplitLines(HeaderLine(kind, OutputFormat::Csv)).at(0);
      const std::string row = SplitLines(csv).at(0);
      EXPECT_EQ(Column(header, row, "code") + "," + Column(header, row, "latitude") + "," +
                    Column(header, row, "longitude"),
                c.csv)
          << c.csv;
      EXPECT_NE(json.find(c.json), std::string::npos) << json;
      EXPECT_NE(json.find("\"code\":\"" + c.facts.code + "\","), std::string::npos) << json;
    }
  }
}

TEST(RowWriter, NonFiniteRealsAreEmptyOrNull) {
  std::string csv, json;
  RowWriter c(OutputFormat::Csv, false, csv), j(OutputFormat::JsonLines, false, json);
  for (RowWriter* row : {&c, &j}) {
    row->Real("a", std::numeric_limits<float>::quiet_NaN());
    row->Real("b", 1.5f);
    // The row reaches its string only here, so the comparisons below have to come after it. In CSV
    // the NaN leaves an empty first field, which is why the line starts with a comma.
    row->Finish();
  }
  EXPECT_EQ(csv, ",1.5\n");
  EXPECT_EQ(json, "{\"a\":null,\"b\":1.5}\n");
}

}  // namespace
}  // namespace batch
