#include "records/fields.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace smr::records {
namespace {

// The records of one write, joined by "|"; a trailing backslash marks a
// record left open.
std::string Write(const char* list, const std::vector<OutItem>& items) {
  const FormattedRecords out = FormatRecords(EditList(list), items);
  std::string joined;
  for (std::size_t i = 0; i < out.records.size(); ++i) {
    if (i > 0) joined += '|';
    joined += out.records[i];
  }
  if (out.leftOpen) joined += '\\';
  return joined;
}

class Lines : public LineSource {
 public:
  explicit Lines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool NextLine(std::string& line) override {
    if (next_ >= lines_.size()) return false;
    line = lines_[next_++];
    return true;
  }
  std::size_t used() const { return next_; }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

smr::ReadOutcome ReadOne(const char* list, const std::string& line, const InItem& item) {
  Lines source({line});
  return ParseRecords(EditList(list), source, std::span<const InItem>(&item, 1));
}

TEST(FixedFormat, WritesRealsTheClassicWay) {
  struct Case {
    float value;
    std::int32_t width, decimals;
    const char* expected;
  };
  const Case kCases[] = {
      {0.5f, 5, 1, "   .5"},  // no digit before the point below 1
      {0.66f, 5, 2, "  .66"},
      {0.0f, 5, 1, "   .0"},
      {-0.0f, 5, 1, "   .0"},
      {0.04f, 5, 1, "   .0"},
      {-0.04f, 5, 1, "   .0"},  // rounds to zero: no sign
      {2.5f, 4, 1, " 2.5"},
      {-2.5f, 5, 1, " -2.5"},
      {3.25f, 5, 1, "  3.3"},  // exact ties round away from zero
      {12.25f, 5, 1, " 12.3"},
      {-0.25f, 5, 1, "  -.3"},
      {0.125f, 5, 2, "  .13"},
      {2.5f, 3, 0, " 3."},
      {0.15f, 5, 1, "   .2"},  // 0.1500000059...: above the tie
      {0.35f, 5, 1, "   .3"},  // 0.3499999940...: below it
      {0.96f, 5, 1, "  1.0"},  // the carry reaches the integer part
      {0.95f, 5, 1, "   .9"},  // 0.9499999880...
      {99.96f, 5, 1, "100.0"},
      {999.96f, 5, 1, "*****"},  // the carry makes it too wide
      {123456.0f, 5, 1, "*****"},
      {-12.5f, 4, 1, "****"},
      {0.4f, 2, 0, "0."},  // nothing else to show: one zero
      {1.0f, 4, 3, "****"},
      {16777216.0f, 11, 1, " 16777216.0"},
      {std::numeric_limits<float>::max(), 50, 1,
       "         340282346638528859811704183484516925440.0"},
      {1.0e-30f, 6, 3, "  .000"},
      {0.1f, 30, 27, "  .100000001490116119384765625"},  // the exact binary value
      {std::nanf(""), 5, 1, "*****"},
      {std::numeric_limits<float>::infinity(), 4, 1, "****"},
      {-std::numeric_limits<float>::infinity(), 4, 1, "****"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals), c.expected)
        << "F" << c.width << "." << c.decimals << " of " << c.value;
  }
  // Decimals beyond the exact expansion are zeros.
  EXPECT_EQ(FormatFixed(0.5f, 202, 200), " .5" + std::string(199, '0'));
}

TEST(IntegerFormat, RightJustifiesOrFillsWithAsterisks) {
  struct Case {
    std::int64_t value;
    std::int32_t width;
    const char* expected;
  };
  const Case kCases[] = {
      {0, 3, "  0"},
      {-5, 3, " -5"},
      {999, 3, "999"},
      {1000, 3, "***"},
      {-99, 3, "-99"},
      {-100, 3, "***"},  // the sign needs a column too
      {7, 1, "7"},
      {std::numeric_limits<std::int64_t>::min(), 20, "-9223372036854775808"},
      {std::numeric_limits<std::int64_t>::min(), 19, "*******************"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FormatInteger(c.value, c.width), c.expected) << "I" << c.width << " of " << c.value;
  }
}

TEST(FormatRecords, LaysOutEachDescriptor) {
  struct Case {
    const char* list;
    std::vector<OutItem> items;
    std::string expected;
  };
  const Case kCases[] = {
      {"(A5)", {"abc"}, "  abc"},  // wider field: blanks first
      {"(A2)", {"abc"}, "ab"},     // narrower: the first characters
      {"(A)", {"abc"}, "abc"},
      {"(A,A)", {"", "x"}, "x"},
      {"(L3,L1)", {true, false}, "  TF"},
      {"(I3,2X,I2)", {std::int16_t{1}, std::int32_t{-2}}, "  1  -2"},
      {"(' ',120('*'))", {}, " " + std::string(120, '*')},
      {"(A,'it''s')", {"x"}, "xit's"},
      {"(BN,I2)", {std::int64_t{42}}, "42"},
      {"(F5.1,I4,F5.2)", {2.5f, std::int32_t{12}, 0.66f}, "  2.5  12  .66"},
      // An item of the wrong kind is a slip in the caller: asterisks.
      {"(I3,F4.1,L2,A2,A)", {1.5f, std::int32_t{1}, "T", true, false}, "************"},
  };
  for (const Case& c : kCases) EXPECT_EQ(Write(c.list, c.items), c.expected) << c.list;
}

TEST(FormatRecords, StopsWhenTheItemsAreUsedUp) {
  struct Case {
    const char* list;
    std::vector<OutItem> items;
    const char* expected;
  };
  const std::int32_t one = 1, two = 2, three = 3;
  const Case kCases[] = {
      // Stopped at the backslash: the line stays open, "//" is never reached.
      {"(1X,A\\,//)", {"  Enter the date as MM/DD/YY : "}, "   Enter the date as MM/DD/YY : \\"},
      {"(1X,A1\\)", {">"}, " >\\"},
      // No item at all: stopped at the first data descriptor, the line ends.
      {"(1X,A\\,//)", {}, " "},
      {"()", {}, ""},
      // Texts, X and slashes before the next data descriptor are still done.
      {"(A,' *',/,1X,A)", {"x"}, "x *| "},
      {"(/,A,/,A,/,A,//)", {"a", "b", "c"}, "|a|b|c||"},
      {"(2(I3,2I4,' *'))", {one, two, three}, "  1   2   3 *"},
      {"(2(I3,2I4,' *'))", {one, two, three, three, two, one}, "  1   2   3 *  3   2   1 *"},
      {"(3(10I1,1X))",
       {one,   one,   one,   one,   one,   one,   one,   one,   one,   one,
        two,   two,   two,   two,   two,   two,   two,   two,   two,   two,
        three, three, three, three, three, three, three, three, three, three},
       "1111111111 2222222222 3333333333 "},
      // A backslash passed while items remain has no effect.
      {"(A\\,A)", {"a", "b"}, "ab"},
      // Items beyond the last data descriptor are dropped: no reversion.
      {"(A,1X)", {"a", "b", "c"}, "a "},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Write(c.list, c.items), c.expected) << c.list << " with " << c.items.size();
  }
}

TEST(ParseRecords, ReadsIntegerFields) {
  struct Case {
    const char* list;
    std::string line;
    bool ok;
    std::int32_t value;
  };
  const Case kCases[] = {
      {"(I3)", "75 ", true, 750},  // a real blank counts as zero
      {"(I3)", " 75", true, 75},
      {"(I3)", "75", true, 75},  // the line ends: filler blanks are no zeros
      {"(BN,I3)", "75 ", true, 75},
      {"(BN,I3)", "7 5", true, 75},
      {"(I3)", "7 5", true, 705},
      {"(I3)", "   ", true, 0},
      {"(I3)", "", true, 0},
      {"(I3)", " -5", true, -5},
      {"(I3)", "+12", true, 12},
      {"(I3)", "- 5", true, -5},
      {"(I2)", "1234", true, 12},  // columns beyond the field are ignored
      {"(2X,I2)", "ab12", true, 12},
      {"(I11)", "-2147483648", true, std::numeric_limits<std::int32_t>::min()},
      {"(I11)", " 2147483648", false, 0},           // beyond the target
      {"(I20)", "99999999999999999999", false, 0},  // beyond any integer
      {"(I3)", "1a2", false, 0},
      {"(I3)", "1.0", false, 0},
      {"(I3)", "5-", false, 0},
      {"(I3)", "--5", false, 0},
      {"(I3)",
       std::string("1\0"
                   "2",
                   3),
       false, 0},
      {"(I3)",
       "1\x80"
       "2",
       false, 0},
      {"(I3)", "\t12", false, 0},
  };
  for (const Case& c : kCases) {
    std::int32_t value = -999;
    const smr::ReadOutcome outcome = ReadOne(c.list, c.line, InItem(value));
    EXPECT_EQ(outcome, c.ok ? smr::ReadOutcome::Record : smr::ReadOutcome::BadRecord)
        << c.list << " '" << c.line << "'";
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.list << " '" << c.line << "'";
    }
  }

  std::int16_t small = 0;
  EXPECT_EQ(ReadOne("(I6)", " 32767", InItem(small)), smr::ReadOutcome::Record);
  EXPECT_EQ(small, 32767);
  EXPECT_EQ(ReadOne("(I6)", "-32768", InItem(small)), smr::ReadOutcome::Record);
  EXPECT_EQ(small, -32768);
  EXPECT_EQ(ReadOne("(I6)", " 32768", InItem(small)), smr::ReadOutcome::BadRecord);
  EXPECT_EQ(ReadOne("(I6)", "-32769", InItem(small)), smr::ReadOutcome::BadRecord);
}

TEST(ParseRecords, ReadsFixedFields) {
  struct Case {
    const char* list;
    const char* line;
    bool ok;
    float value;
  };
  const Case kCases[] = {
      {"(F5.1)", "  123", true, 12.3f},    // no point: the last digit is the decimal
      {"(F5.1)", "12   ", true, 1200.0f},  // blanks as zeros, one implied decimal
      {"(BN,F5.1)", "12   ", true, 1.2f},
      {"(F5.1)", "12", true, 1.2f},  // short line: filler is no zeros
      {"(F5.1)", "  12.", true, 12.0f},
      {"(F5.1)", "200.0", true, 200.0f},
      {"(F5.1)", "200. ", true, 200.0f},
      {"(F5.1)", "   -5", true, -0.5f},
      {"(F5.1)", " 1.25", true, 1.25f},  // a point overrides d
      {"(F5.3)", "    7", true, 0.007f},
      {"(F5.1)", "     ", true, 0.0f},
      {"(F5.0)", "   12", true, 12.0f},
      {"(F12.0)", "    16777217", true, 16777216.0f},  // correctly rounded: tie to even
      {"(F12.0)", "    16777219", true, 16777220.0f},
      {"(F5.1)", " 1E 2", false, 0.0f},  // no exponents
      {"(F5.1)", "1.2.3", false, 0.0f},
      {"(F5.1)", "  1-2", false, 0.0f},
      {"(F5.1)", "  a12", false, 0.0f},
      {"(F50.1)", "99999999999999999999999999999999999999999999999999", false, 0.0f},
  };
  for (const Case& c : kCases) {
    float value = -999.0f;
    const smr::ReadOutcome outcome = ReadOne(c.list, c.line, InItem(value));
    EXPECT_EQ(outcome, c.ok ? smr::ReadOutcome::Record : smr::ReadOutcome::BadRecord)
        << c.list << " '" << c.line << "'";
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.list << " '" << c.line << "'";
    }
  }
}

TEST(ParseRecords, ReadsLogicalAndCharacterFields) {
  struct LogicalCase {
    const char* line;
    bool ok;
    bool value;
  };
  const LogicalCase kLogical[] = {
      {"T  ", true, true},   {"  t", true, true},   {" .T", true, true}, {".FALSE", true, false},
      {"f", true, false},    {"   ", true, false},  {"", true, false},   {" x ", false, false},
      {" . ", false, false}, {"1  ", false, false},
  };
  for (const LogicalCase& c : kLogical) {
    bool value = !c.value;
    const smr::ReadOutcome outcome = ReadOne("(L3)", c.line, InItem(value));
    EXPECT_EQ(outcome, c.ok ? smr::ReadOutcome::Record : smr::ReadOutcome::BadRecord)
        << "'" << c.line << "'";
    if (c.ok) {
      EXPECT_EQ(value, c.value) << "'" << c.line << "'";
    }
  }

  struct CharsCase {
    const char* list;
    std::string line;
    std::size_t length;
    std::string expected;
  };
  const CharsCase kChars[] = {
      {"(A5)", "abcde", 3, "cde"},   // wider field: its last characters
      {"(A2)", "abcde", 4, "ab  "},  // narrower: padded with blanks
      {"(A)", "abcde", 3, "abc"},
      {"(A8)", "ab", 8, "ab      "},  // short line: filler blanks
      {"(A5)", "ab", 3, "   "},
      {"(2X,A2)", "abcdef", 2, "cd"},
      {"(A3)", std::string("a\0\xff", 3), 3, std::string("a\0\xff", 3)},
  };
  for (const CharsCase& c : kChars) {
    std::string value = "old";
    EXPECT_EQ(ReadOne(c.list, c.line, InItem::Chars(value, c.length)), smr::ReadOutcome::Record)
        << c.list;
    EXPECT_EQ(value, c.expected) << c.list << " '" << c.line << "'";
  }
}

TEST(ParseRecords, FailsOnItemOfTheWrongKind) {
  float real = 0.0f;
  std::int32_t integer = 0;
  bool logical = false;
  std::string chars;
  EXPECT_EQ(ReadOne("(I3)", "  1", InItem(real)), smr::ReadOutcome::BadRecord);
  EXPECT_EQ(ReadOne("(F3.0)", "  1", InItem(integer)), smr::ReadOutcome::BadRecord);
  EXPECT_EQ(ReadOne("(L1)", "T", InItem(integer)), smr::ReadOutcome::BadRecord);
  EXPECT_EQ(ReadOne("(A1)", "T", InItem(logical)), smr::ReadOutcome::BadRecord);
  EXPECT_EQ(ReadOne("(I1)", "1", InItem::Chars(chars, 1)), smr::ReadOutcome::BadRecord);
}

TEST(ParseRecords, ReadsOneLinePerRecord) {
  std::int32_t a = -1, b = -1, c = -1;
  const std::array<InItem, 3> items = {InItem(a), InItem(b), InItem(c)};

  Lines three({"  1  9", "  2", "  3", "  4"});
  EXPECT_EQ(ParseRecords(EditList("(I3,/,I3,/,I3)"), three, items), smr::ReadOutcome::Record);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(three.used(), 3u);

  // A slash that meets the end of the input reads filler blanks.
  Lines one({"  5"});
  EXPECT_EQ(ParseRecords(EditList("(I3,/,I3,/,I3)"), one, items), smr::ReadOutcome::Record);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 0);

  // The end outcome only when there is no line for the first record.
  Lines none({});
  EXPECT_EQ(ParseRecords(EditList("(I3,/,I3,/,I3)"), none, items), smr::ReadOutcome::EndOfInput);

  // Slashes after the last item are still acted on; a backslash stops.
  std::int32_t only = 0;
  const InItem onlyItem(only);
  Lines skipped({"  7", "  8", "  9"});
  EXPECT_EQ(ParseRecords(EditList("(I3,/)"), skipped, {&onlyItem, 1}), smr::ReadOutcome::Record);
  EXPECT_EQ(skipped.used(), 2u);
  Lines stopped({"  7", "  8", "  9"});
  EXPECT_EQ(ParseRecords(EditList("(I3\\,/)"), stopped, {&onlyItem, 1}), smr::ReadOutcome::Record);
  EXPECT_EQ(stopped.used(), 1u);
}

TEST(ParseRecords, BlankModeLastsForOneStatement) {
  std::int32_t a = 0, b = 0;
  const std::array<InItem, 2> items = {InItem(a), InItem(b)};
  Lines lines({"1 ", "1 "});
  EXPECT_EQ(ParseRecords(EditList("(I2,BN,/,I2)"), lines, items), smr::ReadOutcome::Record);
  EXPECT_EQ(a, 10);  // before BN
  EXPECT_EQ(b, 1);   // after it, on the next line too
  a = 0;
  Lines again({"1 "});
  EXPECT_EQ(ParseRecords(EditList("(I2)"), again, std::span<const InItem>(&items[0], 1)),
            smr::ReadOutcome::Record);
  EXPECT_EQ(a, 10);  // the next statement starts with blanks as zeros again
}

TEST(FreeFormReals, ReadsCommaSeparatedNumbers) {
  struct Case {
    const char* line;
    bool ok;
    std::array<float, 3> values;
  };
  const Case kCases[] = {
      {"200.,2.5,0.66", true, {200.0f, 2.5f, 0.66f}},
      {"150.,1.5,1.0", true, {150.0f, 1.5f, 1.0f}},
      {" 150. , 0. , 0.5 ", true, {150.0f, 0.0f, 0.5f}},
      {"\t1,\t2 ,3\t", true, {1.0f, 2.0f, 3.0f}},
      {"200.,2.5,0.66,9", true, {200.0f, 2.5f, 0.66f}},  // extra values ignored
      {"200.,2.5,0.66,junk", true, {200.0f, 2.5f, 0.66f}},
      {"1e2,2,3", true, {100.0f, 2.0f, 3.0f}},
      {"-1.5D+1,+.5,2.E-1", true, {-15.0f, 0.5f, 0.2f}},
      {".66,1d0,7", true, {0.66f, 1.0f, 7.0f}},
      {"200.,2.5", false, {}},
      {"200.,2.5,", false, {}},
      {"200.,,0.66", false, {}},
      {"a,b,c", false, {}},
      {"", false, {}},
      {"200 .,2.5,0.66", false, {}},  // a blank inside a value
      {"200.,2.5,.", false, {}},      // no digit
      {"200.,2.5,1e", false, {}},     // exponent without digits
      {"200.,2.5,1e99", false, {}},   // beyond single precision
      {"200.;2.5;0.66", false, {}},
  };
  for (const Case& c : kCases) {
    std::array<float, 3> values = {-1.0f, -1.0f, -1.0f};
    EXPECT_EQ(ParseFreeFormReals(c.line, values), c.ok) << "'" << c.line << "'";
    if (c.ok) {
      EXPECT_EQ(values, c.values) << "'" << c.line << "'";
    } else {
      EXPECT_EQ(values, (std::array<float, 3>{-1.0f, -1.0f, -1.0f})) << "left alone: " << c.line;
    }
  }
}

}  // namespace
}  // namespace smr::records

namespace smr::records {
namespace {

class TextLine : public LineSource {
 public:
  explicit TextLine(std::string line) : line_(std::move(line)) {}
  bool NextLine(std::string& line) override {
    if (used_) return false;
    used_ = true;
    line = line_;
    return true;
  }

 private:
  std::string line_;
  bool used_ = false;
};

// Short fields take a fast exact path; it must give strtof's correctly
// rounded value for every field, with or without a point.
TEST(FixedInput, FastPathAgreesWithCorrectRounding) {
  std::uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 200000; ++i) {
    const int digits = 1 + static_cast<int>(next() % 9);
    std::string field = (next() % 3 == 0) ? "-" : "";
    std::string number;
    for (int d = 0; d < digits; ++d) number += static_cast<char>('0' + next() % 10);
    const int point = static_cast<int>(next() % static_cast<std::uint32_t>(digits + 2)) - 1;
    const int decimals = static_cast<int>(next() % 4);
    std::string expectedText;
    if (point >= 0 && point <= digits) {
      field += number.substr(0, static_cast<std::size_t>(point)) + "." +
               number.substr(static_cast<std::size_t>(point));
      expectedText = field;
    } else {
      field += number;  // no point: the last `decimals` digits are decimals
      const std::string padded = std::string(static_cast<std::size_t>(decimals), '0') + number;
      const std::size_t split = padded.size() - static_cast<std::size_t>(decimals);
      expectedText = field[0] == '-' ? "-" : "";
      expectedText += padded.substr(0, split) + "." + padded.substr(split) + "0";
    }
    const std::string list = "(F12." + std::to_string(decimals) + ")";
    std::string line = std::string(12 - field.size(), ' ') + field;
    TextLine source(line);
    float value = 0.0f;
    const InItem items[] = {InItem(value)};
    ASSERT_EQ(ParseRecords(EditList(list), source, items), smr::ReadOutcome::Record) << line;
    const float expected = std::strtof(expectedText.c_str(), nullptr);
    ASSERT_EQ(value, expected) << "'" << line << "' " << list << " vs " << expectedText;
    ASSERT_EQ(std::signbit(value), std::signbit(expected)) << line;
  }
}

}  // namespace
}  // namespace smr::records
