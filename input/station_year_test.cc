/*
 * Checks the path from record text to a normalised ClassicRecord, and the rules that reject
 * records. MetricLine builds one good record of 163 columns, and the tests overwrite, shorten or
 * join copies of it, so their column numbers depend on its exact layout. Most parse single lines
 * in memory; the StationYearFile fixture writes bytes to a temporary file and reads them back
 * through ReadClassicRecord, which covers line ends and the end of input.
 */
#include "input/station_year.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace smr::input {
namespace {

// 163 columns: name, code, 40°30' N, 88°15' W, elevation, twelve precipitation
// totals 10.0 .. 120.0, twelve temperatures -5.0 .. 6.0, year 75, metric.
std::string MetricLine(char hemisphere = 'N', char units = 'M') {
  // Zero-based offsets used by the tests: hemisphere at 24, January's precipitation at 35,
  // January's temperature at 95, year at 155, units letter at 161. Months are 5 columns wide.
  std::string line = "PLAINFIELD      PLF14030";
  line += hemisphere;
  line += "8815W210.0";
  for (int m = 1; m <= 12; ++m) {
    // Room for the 5 characters of a field and the closing zero; the widest value, 120.0, fills
    // the 5 exactly, so no field shifts the next.
    char field[8];
    std::snprintf(field, sizeof field, "%5.1f", 10.0 * m);
    line += field;
  }
  for (int m = 1; m <= 12; ++m) {
    char field[8];
    std::snprintf(field, sizeof field, "%5.1f", -6.0 + m);
    line += field;
  }
  line += " 75  0";
  line += units;
  line += ' ';
  return line;
}

// Adjacent fields without blanks between them, such as 4030N8815W, must be split by column alone.
// The values chosen are exact in binary, so plain equality works for the floats.
TEST(ClassicRecord, ReadsEveryFieldOfAMetricRecord) {
  const std::string line = MetricLine();
  ASSERT_EQ(line.size(), 163u);
  ClassicRecord r;
  ASSERT_EQ(ParseClassicRecord(line, r), ReadOutcome::Record);
  EXPECT_EQ(r.stationName, "PLAINFIELD      ");
  EXPECT_EQ(r.stationCode, "PLF1");
  EXPECT_EQ(r.latitudeDegrees, 40);
  EXPECT_EQ(r.latitudeMinutes, 30);
  EXPECT_EQ(r.hemisphere, 'N');
  EXPECT_EQ(r.longitudeDegrees, 88);
  EXPECT_EQ(r.longitudeMinutes, 15);
  EXPECT_EQ(r.longitudeLetter, 'W');
  EXPECT_EQ(r.elevation, 210.0f);
  EXPECT_EQ(r.precipitation[0], 10.0f);
  EXPECT_EQ(r.precipitation[11], 120.0f);
  EXPECT_EQ(r.temperature[0], -5.0f);
  EXPECT_EQ(r.temperature[11], 6.0f);
  EXPECT_EQ(r.year, 75);
  EXPECT_EQ(r.unitsLetter, 'M');
  NormaliseClassicRecord(r);
  EXPECT_EQ(r.precipitation[0], 10.0f);  // metric stays as read
  EXPECT_EQ(r.temperature[0], -5.0f);
}

TEST(ClassicRecord, NormalisesEnglishUnitsAndLowerCaseLetters) {
  std::string line = MetricLine('s', ' ');
  // January: 1.00 inch and 32 degrees F.
  line.replace(35, 5, "  1.0");
  // February is left alone at -4.0, which now means degrees F and becomes -20 degrees C, so a
  // second month proves the conversion covers more than January.
  line.replace(95, 5, " 32.0");
  ClassicRecord r;
  ASSERT_EQ(ParseClassicRecord(line, r), ReadOutcome::Record);
  NormaliseClassicRecord(r);
  EXPECT_EQ(r.hemisphere, 'S');
  EXPECT_FLOAT_EQ(r.precipitation[0], 25.4f);
  EXPECT_FLOAT_EQ(r.temperature[0], 0.0f);
  EXPECT_FLOAT_EQ(r.temperature[1], (-4.0f - 32.0f) * (5.0f / 9.0f));

  // Lower-case letters must be accepted by the parser too, because the usability check runs before
  // the hemisphere is put in upper case.
  ClassicRecord m;
  ASSERT_EQ(ParseClassicRecord(MetricLine('n', 'm'), m), ReadOutcome::Record);
  NormaliseClassicRecord(m);
  EXPECT_EQ(m.hemisphere, 'N');
  EXPECT_EQ(m.temperature[0], -5.0f);  // "m" is metric like "M"
}

TEST(ClassicRecord, ShortRecordReadsAsPaddedWithBlanks) {
  // 155 columns: nothing after the temperatures, so year 0 and English units.
  ClassicRecord r;
  // The 155 columns end just after December's temperature. The missing units letter reads as
  // blank, so the values now count as degrees F and inches and still pass the rules.
  ASSERT_EQ(ParseClassicRecord(MetricLine().substr(0, 155), r), ReadOutcome::Record);
  EXPECT_EQ(r.year, 0);
  EXPECT_EQ(r.spareNumber, 0);
  EXPECT_EQ(r.unitsLetter, ' ');
  // A year cut short keeps its digits: "7" then the end of the line.
  ASSERT_EQ(ParseClassicRecord(MetricLine().substr(0, 157), r), ReadOutcome::Record);
  // Columns 155 and 156 hold a blank and the 7. The column missing after them adds no zero,
  // otherwise the year would be 70.
  EXPECT_EQ(r.year, 7);
  // A real blank inside the field counts as a zero.
  std::string line = MetricLine();
  line.replace(155, 3, "75 ");
  ASSERT_EQ(ParseClassicRecord(line, r), ReadOutcome::Record);
  EXPECT_EQ(r.year, 750);
}

TEST(ClassicRecord, RecordsTheModelCannotUseAreBad) {
  // The column is a zero-based offset into MetricLine, and the text replaces as many characters as
  // it has, so the record keeps its length.
  struct Case {
    int column;
    const char* text;
    bool usable;
    const char* why;
  };
  const Case kCases[] = {
      {40, "x", false, "letter in a precipitation field"},
      {24, " ", false, "blank hemisphere"},
      {24, "E", false, "hemisphere letter other than N or S"},
      {35, "-99.9", false, "missing-value code as precipitation"},
      {35, "   .0", true, "no precipitation at all"},
      {95, "-99.9", true, "coldest temperature still carried"},
      {95, "-100.", false, "temperature below -99.9 degrees C"},
      {95, "100.0", false, "temperature above 99.9 degrees C"},
  };
  // Starts from a good line for each case, so a BadRecord can only come from the one edit.
  for (const Case& c : kCases) {
    std::string line = MetricLine();
    line.replace(static_cast<std::size_t>(c.column), std::char_traits<char>::length(c.text),
                 c.text);
    ClassicRecord r;
    EXPECT_EQ(ParseClassicRecord(line, r), c.usable ? ReadOutcome::Record : ReadOutcome::BadRecord)
        << c.why;
  }
  // 9999.9 degrees F is far beyond any climate once converted.
  std::string english = MetricLine('N', ' ');
  // Converted this is about 5537 degrees C, so the record is refused although its digits read
  // well.
  english.replace(95, 5, "9999.");
  ClassicRecord r;
  EXPECT_EQ(ParseClassicRecord(english, r), ReadOutcome::BadRecord);
}

// The first rule broken names the field, the month and the value; the
// hemisphere is judged first, then every month's precipitation, then every
// month's temperature (in degrees C, whatever the units read).
// The rule that reads a field.
smr::Unusable::Rule RuleOf(ClimateField field) {
  switch (field) {
    case ClimateField::Hemisphere:
      return smr::Unusable::Rule::Hemisphere;
    case ClimateField::Precipitation:
      return smr::Unusable::Rule::Precipitation;
    // Stands for temperature, the only other field the case table uses.
    default:
      return smr::Unusable::Rule::Temperature;
  }
}

TEST(ClassicRecord, FindsTheFirstRuleARecordBreaks) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*edit)(ClassicRecord&);  // of a usable record as read
    ClimateField field;
    std::size_t month;
    float value;
    const char* reason;
  };
  const Case kCases[] = {
      {"hemisphere", [](ClassicRecord& r) { r.hemisphere = 'E'; }, ClimateField::Hemisphere, 0,
       0.0f, "hemisphere 'E' is neither N nor S"},
      {"blank hemisphere", [](ClassicRecord& r) { r.hemisphere = ' '; }, ClimateField::Hemisphere,
       0, 0.0f, "hemisphere is blank (N or S expected)"},
      {"missing value in March", [](ClassicRecord& r) { r.precipitation[2] = -99.9f; },
       ClimateField::Precipitation, 2, -99.9f,
       "precipitation of March is negative (-99.9), a missing value?"},
      {"infinite precipitation in May",
       [](ClassicRecord& r) { r.precipitation[4] = std::numeric_limits<float>::infinity(); },
       ClimateField::Precipitation, 4, std::numeric_limits<float>::infinity(),
       "precipitation of May is infinite (inf)"},
      {"precipitation before temperature",
       [](ClassicRecord& r) {
         r.temperature[0] = 100.0f;
         // January's temperature is out of range as well, yet December's precipitation must be
         // reported, since all twelve precipitation values are judged before the first
         // temperature.
         r.precipitation[11] = -1.0f;
       },
       ClimateField::Precipitation, 11, -1.0f,
       "precipitation of December is negative (-1), a missing value?"},
      {"too cold in July", [](ClassicRecord& r) { r.temperature[6] = -100.0f; },
       ClimateField::Temperature, 6, -100.0f,
       "temperature of July (-100 degrees C) is outside -99.9 to 99.9"},
      {"too hot once converted",
       [](ClassicRecord& r) {
         // The switch of units also turns January's -5.0 into about -20.6 degrees C, which is
         // still in range, so February is the first month to fail.
         r.unitsLetter = 'F';
         r.temperature[1] = 250.0f;
       },
       ClimateField::Temperature, 1, (250.0f - 32.0f) * (5.0f / 9.0f),
       "temperature of February (121.111 degrees C) is outside -99.9 to 99.9"},
  };
  // Lower-case letters show that the rules take a record as read, before normalising.
  ClassicRecord usable;
  ASSERT_EQ(ParseClassicRecord(MetricLine('s', 'm'), usable), ReadOutcome::Record);
  EXPECT_FALSE(FindUnusableAsRead(usable).has_value());
  for (const Case& c : kCases) {
    ClassicRecord r = usable;
    c.edit(r);
    const std::optional<Unusable> unusable = FindUnusableAsRead(r);
    ASSERT_TRUE(unusable.has_value()) << c.name;
    EXPECT_EQ(unusable->rule, RuleOf(c.field)) << c.name;
    EXPECT_EQ(unusable->month, c.month) << c.name;
    if (c.field == ClimateField::Hemisphere) {
      // The letter is compared only for the hemisphere rule; the other rules carry a placeholder
      // blank there and report their value instead.
      EXPECT_EQ(unusable->letter, r.hemisphere) << c.name;
    } else {
      // Exact equality holds because the expected value is formed by the same float arithmetic as
      // the code's.
      EXPECT_EQ(unusable->value, c.value) << c.name;
    }
    EXPECT_EQ(Describe(*unusable), c.reason) << c.name;
  }
}

// Gives each test its own file, named after the test, and removes it afterwards.
class StationYearFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ =
        (std::filesystem::temp_directory_path() /
         ("smr-station-year-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
          "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
            .string();
  }
  void TearDown() override { std::filesystem::remove(path_); }
  std::vector<ReadOutcome> ReadAll(const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are on file before it
    // is opened for reading. Binary mode keeps the CR and LF as given.
    std::ofstream(path_, std::ios::binary) << bytes;
    smr::records::DiskFile file(3, path_);
    EXPECT_TRUE(file.Open(smr::records::DiskFile::Mode::ReadOnly).ok());
    // Makes the byte 0x1A end the input, which the last check of the test below relies on.
    file.SetDosEndOfFile(true);
    std::vector<ReadOutcome> kinds;
    while (true) {
      ClassicRecord r;
      const ClassicRecordRead read = ReadClassicRecord(file, r);
      EXPECT_TRUE(read.status.ok());
      kinds.push_back(read.kind);
      // The limit of 11 results ends the loop with a failed comparison if the end of input never
      // comes.
      if (read.kind == ReadOutcome::EndOfInput || kinds.size() > 10) break;
    }
    return kinds;
  }
  std::string path_;
};

TEST_F(StationYearFile, LineEndsAndTheDosEndOfFileMark) {
  const std::string ok = MetricLine();
  std::string bad = ok;
  // Spoils February's precipitation. The record after it must still read, which shows that a bad
  // record is consumed whole.
  bad[40] = 'x';
  using K = ReadOutcome;
  // CR LF and LF mixed, a short record with CR LF, a last line without a line end.
  EXPECT_EQ(ReadAll(ok + "\r\n" + ok.substr(0, 155) + "\r\n" + bad + "\n" + ok),
            (std::vector<K>{K::Record, K::Record, K::BadRecord, K::Record, K::EndOfInput}));
  EXPECT_EQ(ReadAll(""), (std::vector<K>{K::EndOfInput}));
  // The good record after the mark must not appear, and the mark itself must not count as a bad
  // record.
  EXPECT_EQ(ReadAll(ok + "\r\n\x1A\r\n" + ok + "\r\n"), (std::vector<K>{K::Record, K::EndOfInput}));
}

}  // namespace
}  // namespace smr::input
