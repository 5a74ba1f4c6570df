#include "input/classic_fast.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "input/classic_input.h"
#include "input/text.h"

namespace smr::input {
namespace {

// 163 columns, metric, northern: every field readable and usable.
std::string BaseLine() {
  std::string line = "PLAINFIELD      PLF14030N8815W210.0";
  for (int m = 1; m <= 12; ++m) {
    char field[8];
    std::snprintf(field, sizeof field, "%5.1f", 10.0 * m);
    line += field;
  }
  for (int m = 1; m <= 12; ++m) {
    char field[8];
    std::snprintf(field, sizeof field, "%5.1f", -6.0 + m);
    line += field;
  }
  line += " 75  0M ";
  return line;
}

// A record no read would produce, to see whether a reader touched it.
ClassicRecord Sentinel() {
  ClassicRecord r;
  r.stationName = "untouched record";
  r.stationCode = "SENT";
  r.latitudeDegrees = r.latitudeMinutes = r.longitudeDegrees = r.longitudeMinutes = -777;
  r.hemisphere = r.longitudeLetter = r.unitsLetter = r.spareLetter = '#';
  r.elevation = -777.0f;
  r.precipitation.fill(-777.0f);
  r.temperature.fill(-777.0f);
  r.year = r.spareNumber = -777;
  return r;
}

bool SameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Every field equal, floats by bit pattern (so -0.0 differs from 0.0).
testing::AssertionResult SameFields(const ClassicRecord& a, const ClassicRecord& b) {
  if (a.stationName != b.stationName) return testing::AssertionFailure() << "stationName";
  if (a.stationCode != b.stationCode) return testing::AssertionFailure() << "stationCode";
  if (a.latitudeDegrees != b.latitudeDegrees || a.latitudeMinutes != b.latitudeMinutes ||
      a.longitudeDegrees != b.longitudeDegrees || a.longitudeMinutes != b.longitudeMinutes) {
    return testing::AssertionFailure() << "latitude or longitude";
  }
  if (a.hemisphere != b.hemisphere || a.longitudeLetter != b.longitudeLetter ||
      a.unitsLetter != b.unitsLetter || a.spareLetter != b.spareLetter) {
    return testing::AssertionFailure() << "a letter";
  }
  if (!SameBits(a.elevation, b.elevation)) return testing::AssertionFailure() << "elevation";
  for (std::size_t m = 0; m < 12; ++m) {
    if (!SameBits(a.precipitation[m], b.precipitation[m])) {
      return testing::AssertionFailure()
             << "precipitation " << m << ": " << a.precipitation[m] << " vs " << b.precipitation[m];
    }
    if (!SameBits(a.temperature[m], b.temperature[m])) {
      return testing::AssertionFailure()
             << "temperature " << m << ": " << a.temperature[m] << " vs " << b.temperature[m];
    }
  }
  if (a.year != b.year || a.spareNumber != b.spareNumber) {
    return testing::AssertionFailure() << "year or spare number";
  }
  return testing::AssertionSuccess();
}

std::string Printable(const std::string& line) {
  std::string shown;
  for (const char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127) {
      shown += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", u);
      shown += escape;
    }
  }
  return "'" + shown + "'";
}

struct Tally {
  int lines = 0;
  int records = 0;      // lines the generic reader returns as a record
  int fastRecords = 0;  // of those, lines the fast reader took
};

// The fast reader against the generic one, and the whole line reader of the
// batch front end against the generic reader followed by normalisation.
void ExpectSameAsGenericReader(const std::string& line, Tally& tally) {
  ++tally.lines;
  ClassicRecord generic = Sentinel();
  const smr::ReadOutcome kind = ParseClassicRecord(line, generic);
  ClassicRecord fast = Sentinel();
  const bool handled = FastParseClassicRecord(line, fast);
  if (kind == smr::ReadOutcome::Record) {
    ++tally.records;
    if (handled) ++tally.fastRecords;
  }
  if (handled) {
    EXPECT_EQ(kind, smr::ReadOutcome::Record) << Printable(line);
    EXPECT_TRUE(SameFields(fast, generic)) << Printable(line);
  } else {
    EXPECT_TRUE(SameFields(fast, Sentinel())) << "declined but written: " << Printable(line);
  }

  // The batch reader refuses a line that ends before December's
  // temperature does, whatever the generic reader makes of it.
  const bool cutShort = line.size() < 155 && !Trim(line).empty();
  ClassicRecord viaBatch = Sentinel();
  std::string reason;
  const bool good = ClassicLineToRecord(line, viaBatch, reason);
  EXPECT_EQ(good, kind == smr::ReadOutcome::Record && !cutShort) << Printable(line);
  if (good) {
    NormaliseClassicRecord(generic);
    EXPECT_TRUE(SameFields(viaBatch, generic)) << Printable(line);
  } else {
    EXPECT_TRUE(SameFields(viaBatch, Sentinel())) << Printable(line);
    EXPECT_FALSE(reason.empty()) << Printable(line);
  }
  if (cutShort) {
    EXPECT_EQ(reason, "line ends at column " + std::to_string(line.size()) +
                          "; a classic record has 163 columns")
        << Printable(line);
  }
}

// Random lines: mostly records written in every way the field rules allow,
// some broken on purpose.
class LineMaker {
 public:
  explicit LineMaker(std::uint32_t seed) : random_(seed) {}

  std::string ValidRecord() {
    std::string line;
    line += Chars(16);
    line += Chars(4);
    line += Integer(2, 0, 90);
    line += Integer(2, 0, 59);
    line += Pick("NSns");
    line += Integer(2, 0, 99);
    line += Integer(2, 0, 59);
    line += Pick("EWew X");
    line += Real(-999, 9999, true);
    const bool metric = Chance(50);
    for (int m = 0; m < 12; ++m) line += Real(0, metric ? 9999 : 400, true);
    for (int m = 0; m < 12; ++m) line += metric ? Real(-500, 500, false) : Real(-500, 1500, false);
    line += Integer(3, -99, 999);
    line += Integer(3, -99, 999);
    line += metric ? Pick("Mm") : Pick("FE x");
    line += Pick(" X*");
    return line;
  }

  // A valid record spoiled in one of the ways a file can spoil it.
  std::string AnyLine() {
    std::string line = ValidRecord();
    switch (Below(8)) {
      case 0:  // cut short
        line.resize(Below(164));
        break;
      case 1:  // longer than the layout
        line += Chars(1 + Below(20));
        break;
      case 2:  // the line end's CR left in place
        line.resize(Below(164));
        line += '\r';
        break;
      case 3:
      case 4: {  // a foreign byte somewhere
        static const char kBytes[] = {'x', 'E', 'd', '\0', '\r', '\t', '.', '-', '+', ',', '*'};
        const char byte =
            Chance(30) ? static_cast<char>(128 + Below(128)) : kBytes[Below(sizeof kBytes)];
        line[Below(line.size())] = byte;
        break;
      }
      case 5: {  // a whole field of odd text
        static const char* const kFields[] = {"-    ", "    -", "1-2  ", "1.2.3", " -.  ",
                                              "+-1  ", "1e5  ", "  . .", "-99.9", "+    "};
        const std::size_t field = Below(25);
        line.replace(30 + 5 * field, 5, kFields[Below(std::size(kFields))]);
        break;
      }
      default:
        break;
    }
    return line;
  }

 private:
  std::size_t Below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  bool Chance(int percent) { return Below(100) < static_cast<std::size_t>(percent); }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  char Pick(const char* letters) { return letters[Below(std::char_traits<char>::length(letters))]; }

  std::string Chars(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
      text += Chance(3) ? static_cast<char>(Below(256)) : static_cast<char>(' ' + Below(95));
    }
    return text;
  }

  // Right-justified, left-justified (trailing blanks read as zeros), blank,
  // or with a blank between the sign and the digits.
  std::string Integer(std::size_t width, int low, int high) {
    const int value = Between(low, high);
    std::string digits = std::to_string(value);
    if (digits.size() > width) digits = std::to_string(value / 10);
    switch (Below(6)) {
      case 0:
        return std::string(width, ' ');
      case 1:
        return digits + std::string(width - digits.size(), ' ');
      case 2:
        if (width == 3 && value < 0 && value > -10) return "- " + digits.substr(1);
        break;
      case 3:
        if (digits.size() < width && value >= 0) {
          return std::string(width - digits.size() - 1, ' ') + "+" + digits;
        }
        break;
      default:
        break;
    }
    return std::string(width - digits.size(), ' ') + digits;
  }

  // A real of `tenths` / 10 in five columns: with one decimal, with no
  // point (an implied decimal), with more or fewer decimals, with blanks
  // inside or after the digits, signed, or the odd signs and points alone.
  // Blanks after the digits multiply the value: `anySize` says it may grow
  // (a temperature would leave the usable range).
  std::string Real(int lowTenths, int highTenths, bool anySize) {
    const int tenths = Between(lowTenths, highTenths);
    char text[32];
    switch (Below(9)) {
      case 0:
        std::snprintf(text, sizeof text, "%5d", tenths);
        break;
      case 1:
        std::snprintf(text, sizeof text, anySize ? "%-5d" : "%5d", tenths);
        break;
      case 2:
        std::snprintf(text, sizeof text, "%5.2f", tenths / 10.0 + Between(0, 9) / 100.0);
        break;
      case 3:
        std::snprintf(text, sizeof text, "%4.0f.", tenths / 10.0);
        break;
      case 4:
        std::snprintf(text, sizeof text, "%d.%-3d", std::abs(tenths) % 10, Between(0, 999));
        break;
      case 5: {
        std::snprintf(text, sizeof text, "%5.1f", tenths / 10.0);
        std::string spaced(text);
        spaced[Below(anySize ? 5 : 2)] = ' ';
        return spaced.substr(0, 5);
      }
      case 6: {
        static const char* const kOdd[] = {"    -", "-    ", "   -.", "    .", "     ",
                                           " -0.0", "+12.5", "-0.00", "  +.5", " 0.05"};
        const std::string odd = kOdd[Below(std::size(kOdd))];
        if (lowTenths >= 0 && odd.find('-') != std::string::npos) return "  0.0";
        return odd;
      }
      default:
        std::snprintf(text, sizeof text, "%5.1f", tenths / 10.0);
        break;
    }
    std::string field(text);
    if (field.size() > 5) return std::string("  1.0");
    return field;
  }

  std::mt19937 random_;
};

TEST(FastParse, AgreesWithTheGenericReaderOnRandomLines) {
  LineMaker maker(20240521);
  Tally valid;
  for (int i = 0; i < 20000; ++i) ExpectSameAsGenericReader(maker.ValidRecord(), valid);
  // Every record the generic reader accepts is read by the fast path.
  EXPECT_EQ(valid.fastRecords, valid.records);
  EXPECT_GT(valid.records, valid.lines * 9 / 10);  // the maker writes records

  Tally any;
  for (int i = 0; i < 40000; ++i) ExpectSameAsGenericReader(maker.AnyLine(), any);
  EXPECT_EQ(any.fastRecords, any.records);
  EXPECT_GT(any.records, any.lines / 3);
  EXPECT_GT(any.lines - any.records, any.lines / 10);  // and the bad lines are there too
}

TEST(FastParse, AgreesAtEveryLineLength) {
  LineMaker maker(7);
  std::vector<std::string> lines = {BaseLine()};
  for (int i = 0; i < 40; ++i) lines.push_back(maker.ValidRecord());
  Tally tally;
  for (const std::string& full : lines) {
    for (std::size_t length = 0; length <= full.size(); ++length) {
      ExpectSameAsGenericReader(full.substr(0, length), tally);
    }
  }
  EXPECT_EQ(tally.fastRecords, tally.records);
  EXPECT_GT(tally.records, tally.lines / 2);
}

// Field texts placed in one field of a good line: the value each one reads
// as by the field rules, or a line neither reader accepts.
TEST(FastParse, ReadsFieldsByTheRules) {
  struct Case {
    std::size_t at;  // offset of the field, from 0
    const char* text;
    bool readable;
    float real;          // for the elevation, columns 31-35
    std::int16_t whole;  // for the year, columns 156-158
  };
  constexpr std::size_t kElevation = 30, kYear = 155;
  const Case kCases[] = {
      {kElevation, "  123", true, 12.3f, 0},    // one implied decimal
      {kElevation, "12   ", true, 1200.0f, 0},  // blanks inside count as zeros
      {kElevation, "  12.", true, 12.0f, 0},
      {kElevation, "200. ", true, 200.0f, 0},  // blank after the point is a zero
      {kElevation, "1.2 5", true, 1.205f, 0},
      {kElevation, "   -5", true, -0.5f, 0},
      {kElevation, "-.5  ", true, -0.5f, 0},
      {kElevation, "+1.5 ", true, 1.5f, 0},
      {kElevation, "    -", true, -0.0f, 0},  // a sign alone keeps its zero negative
      {kElevation, "-    ", true, -0.0f, 0},
      {kElevation, " -0.0", true, -0.0f, 0},
      {kElevation, "     ", true, 0.0f, 0},
      {kElevation, "    .", true, 0.0f, 0},
      {kElevation, "99999", true, 9999.9f, 0},
      {kElevation, "0.001", true, 0.001f, 0},
      {kElevation, "1-2  ", false, 0.0f, 0},
      {kElevation, "1.2.3", false, 0.0f, 0},
      {kElevation, "+-1  ", false, 0.0f, 0},
      {kElevation, "1e5  ", false, 0.0f, 0},
      {kElevation, " 1,5 ", false, 0.0f, 0},
      {kYear, "75 ", true, 0.0f, 750},
      {kYear, " 75", true, 0.0f, 75},
      {kYear, "-5 ", true, 0.0f, -50},
      {kYear, "- 5", true, 0.0f, -5},
      {kYear, " - ", true, 0.0f, 0},
      {kYear, "   ", true, 0.0f, 0},
      {kYear, "+12", true, 0.0f, 12},
      {kYear, "-99", true, 0.0f, -99},
      {kYear, "7.5", false, 0.0f, 0},
      {kYear, "1-2", false, 0.0f, 0},
      {kYear, "1\r ", false, 0.0f, 0},
  };
  for (const Case& c : kCases) {
    std::string line = BaseLine();
    line.replace(c.at, std::char_traits<char>::length(c.text), c.text);
    ClassicRecord fast = Sentinel();
    ClassicRecord generic = Sentinel();
    const bool handled = FastParseClassicRecord(line, fast);
    const smr::ReadOutcome kind = ParseClassicRecord(line, generic);
    EXPECT_EQ(handled, c.readable) << c.text;
    EXPECT_EQ(kind, c.readable ? smr::ReadOutcome::Record : smr::ReadOutcome::BadRecord) << c.text;
    if (!c.readable) continue;
    EXPECT_TRUE(SameFields(fast, generic)) << c.text;
    if (c.at == kElevation) {
      EXPECT_TRUE(SameBits(fast.elevation, c.real)) << c.text << ": " << fast.elevation;
    } else {
      EXPECT_EQ(fast.year, c.whole) << c.text;
    }
  }
}

// Columns past the line's end are blank but never zeros; a missing field
// is 0 or blanks.
TEST(FastParse, ReadsAShortLineAsPaddedWithFiller) {
  const std::string line = BaseLine();
  struct Case {
    std::size_t length;
    std::int16_t year;
    char unitsLetter;
    float elevation;
  };
  const Case kCases[] = {
      {157, 7, ' ', 210.0f},  // " 75" cut to " 7": 7, not 70
      {155, 0, ' ', 210.0f},  // nothing after the temperatures
      {33, 0, ' ', 21.0f},    // "210.0" cut to "210": an implied decimal
  };
  for (const Case& c : kCases) {
    ClassicRecord r;
    ASSERT_TRUE(FastParseClassicRecord(line.substr(0, c.length), r)) << c.length;
    EXPECT_EQ(r.year, c.year) << c.length;
    EXPECT_EQ(r.unitsLetter, c.unitsLetter) << c.length;
    EXPECT_EQ(r.elevation, c.elevation) << c.length;
    EXPECT_EQ(r.stationName, "PLAINFIELD      ") << c.length;
  }
}

// The usability rule decides the outcome as in the generic reader: such
// lines are declined and left to it for the reason.
TEST(FastParse, DeclinesRecordsTheModelCannotUse) {
  struct Case {
    std::size_t at;
    const char* text;
    const char* why;
  };
  const Case kCases[] = {
      {24, "X", "hemisphere neither N nor S"},
      {24, " ", "blank hemisphere"},
      {35, "-99.9", "negative precipitation"},
      {95, "999.9", "hotter than 99.9 degrees C"},
      {161, "F", "-5.0 .. 6.0 read as degrees F: usable"},
  };
  for (const Case& c : kCases) {
    std::string line = BaseLine();
    line.replace(c.at, std::char_traits<char>::length(c.text), c.text);
    ClassicRecord generic;
    const bool usable = ParseClassicRecord(line, generic) == smr::ReadOutcome::Record;
    ClassicRecord fast = Sentinel();
    EXPECT_EQ(FastParseClassicRecord(line, fast), usable) << c.why;
    EXPECT_EQ(usable, c.at == 161) << c.why;
    if (!usable) {
      EXPECT_TRUE(SameFields(fast, Sentinel())) << c.why;
    }
  }
}

}  // namespace
}  // namespace smr::input
