/*
 * Pins down the text helpers at their edges: what counts as a number, a blank or a missing value,
 * and how names and messages come out byte by byte. Most tests run a table of cases through one
 * function and print the input on a mismatch, so a new case is usually one more row. Non-ASCII
 * text is written as hex escapes, which keeps the bytes under test visible and independent of the
 * encoding of the source.
 */
#include "input/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace smr::input {
namespace {

// 16777217 is 2^24 + 1, the first whole number a float cannot hold; it lies midway between two
// floats and goes to the one with the even significand.
TEST(ParseReal, AcceptsDecimalNumbersOnly) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  };
  const Case kCases[] = {
      {"12", true, 12.0f},
      {"-3.5", true, -3.5f},
      {"+1e3", true, 1000.0f},
      {" 2.5\t", true, 2.5f},  // blanks around the number
      {".5", true, 0.5f},
      {"5.", true, 5.0f},
      {"0.1", true, 0.1f},
      {"16777217", true, 16777216.0f},  // halfway between floats: to even
      {"", false, 0.0f},
      {"  ", false, 0.0f},
      {"abc", false, 0.0f},
      {"1.5x", false, 0.0f},
      {"12,5", false, 0.0f},
      {"1 2", false, 0.0f},
      {"nan", false, 0.0f},
      {"inf", false, 0.0f},
      {"-infinity", false, 0.0f},
      {"0x10", false, 0.0f},
      {"1e39", false, 0.0f},  // beyond the float range
      {"+-1", false, 0.0f},
      {"1e", false, 0.0f},
  };
  for (const Case& c : kCases) {
    // Starts from a value that no case expects, so a failed parse that wrote to its output would
    // show.
    float value = -7.0f;
    EXPECT_EQ(ParseReal(c.text, value), c.ok) << "'" << c.text << "'";
    EXPECT_EQ(value, c.ok ? c.value : -7.0f) << "'" << c.text << "'";  // untouched on failure
  }
}

// A float keeps about seven significant digits, so parsing this latitude by way of one would
// change it and fail the exact comparison.
TEST(ParseReal, DoubleKeepsDigitsAFloatWouldLose) {
  double value = 0.0;
  ASSERT_TRUE(ParseReal("-33.86666666666", value));
  EXPECT_EQ(value, -33.86666666666);
}

// A point or an exponent is refused even where the value would be whole, as in "1975.0" and "1e3".
// The twenty nines do not fit in 64 bits and must fail instead of wrapping.
TEST(ParseInteger, AcceptsSignedDecimalIntegers) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t value;
  };
  const Case kCases[] = {
      {"75", true, 75},      {" -12 ", true, -12},
      {"+1975", true, 1975}, {"1975.0", false, 0},
      {"", false, 0},        {"19a", false, 0},
      {"1e3", false, 0},     {"99999999999999999999", false, 0},
  };
  for (const Case& c : kCases) {
    std::int64_t value = -1;
    EXPECT_EQ(ParseInteger(c.text, value), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_EQ(value, c.value) << "'" << c.text << "'";
    }
  }
}

// A carriage return is not a blank here, so it also shields the blank behind it from trimming. The
// last line shows that the two bytes of a non-ASCII capital are not folded.
TEST(Trim, RemovesBlanksAndTabsOnly) {
  EXPECT_EQ(Trim(" \tStation A \t"), "Station A");
  EXPECT_EQ(TrimRight("  A  "), "  A");
  EXPECT_EQ(Trim("\r x"), "\r x");
  EXPECT_EQ(ToLowerAscii("T01 Station\xC3\x89"), "t01 station\xC3\x89");
}

TEST(IsMissingValue, TakesTheMarksToolsWriteForAMissingValue) {
  for (const char* text : {"", "  ", "NA", "na", " NA ", "NaN", "nan", "NAN", "\tnA"}) {
    EXPECT_TRUE(IsMissingValue(text)) << "'" << text << "'";
  }
  // Near misses must stay ordinary text: "NAA" merely begins with a mark, and quotation marks
  // around NA are part of the field.
  for (const char* text : {"0", "N/A", "NA NA", "NAA", "-", "-99.9", "inf", "null", "\"NA\""}) {
    EXPECT_FALSE(IsMissingValue(text)) << "'" << text << "'";
  }
}

// An empty `utf8` means the name is expected back unchanged. In the malformed cases each byte
// turns into a character of its own: ED A0 80 becomes three, the last of them the euro sign that
// byte 80 stands for.
TEST(NameAsUtf8, KeepsUtf8AndReadsAnythingElseAsWindows1252) {
  struct Case {
    const char* name;
    std::string text;
    std::string utf8;
    bool recoded;
  };
  const Case kCases[] = {
      {"ASCII", "Station A", "Station A", false},
      {"UTF-8", "\xC3\x89vora \xC5\x8Csaka \xE2\x82\xAC \xF0\x9F\x8C\xA7", "", false},
      {"Latin-1 letters", "\xC9vora M\xFCnchen", "\xC3\x89vora M\xC3\xBCnchen", true},
      {"the code page's own", "\x80 \x8A\x9F \x93q\x94",
       "\xE2\x82\xAC \xC5\xA0\xC5\xB8 \xE2\x80\x9Cq\xE2\x80\x9D", true},
      {"its five undefined bytes", "\x81\x8D\x8F\x90\x9D",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", true},
      {"a cut UTF-8 sequence", "ab\xC3", "ab\xC3\x83", true},
      {"an overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF", true},
      {"a surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", true},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC", true},
  };
  for (const Case& c : kCases) {
    // Starts as the opposite of what is expected, so a function that failed to set it would be
    // caught.
    bool recoded = !c.recoded;
    const std::string utf8 = NameAsUtf8(c.text, recoded);
    EXPECT_EQ(utf8, c.utf8.empty() ? c.text : c.utf8) << c.name;
    EXPECT_EQ(recoded, c.recoded) << c.name;
    // Holds for the recoded names too, whatever bytes went in.
    EXPECT_TRUE(IsUtf8(utf8)) << c.name;
  }
}

// The stray byte's literal is split in two because a hex escape takes every hex digit after it,
// and "\xFFb" would read the b as one. The euro case shows that a cut to one column keeps all
// three bytes of the character.
TEST(FitCharacters, CutsAndPadsByCharactersNotBytes) {
  struct Case {
    std::string text;
    std::size_t columns;
    std::string fitted;
  };
  const Case kCases[] = {
      {"ALPHA", 8, "ALPHA   "},
      {"\xC3\x89vora", 8, "\xC3\x89vora   "},  // 6 bytes, 5 characters
      {"\xC5\x8Csaka-\xC5\x8Ctsu-\xC3\x89vora", 11, "\xC5\x8Csaka-\xC5\x8Ctsu-"},
      {"abcdefghijklmnopq", 16, "abcdefghijklmnop"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 1, "\xE2\x82\xAC"},  // never cut inside a character
      {"a\xFF"
       "b",
       2, "a\xFF"},  // a stray byte is one column
      {"", 3, "   "},
  };
  for (const Case& c : kCases) EXPECT_EQ(FitCharacters(c.text, c.columns), c.fitted) << c.text;
}

TEST(QuotedForMessage, KeepsAMessageOnOneLine) {
  struct Case {
    std::string text;
    std::size_t shown;
    const char* quoted;
  };
  // The NUL is added as a char, since a literal turned into a std::string would end at it. With a
  // limit of 3 the line break in "ab\ncdef" counts as one byte, though it shows as two characters.
  const Case kCases[] = {
      {"Station A", 40, "'Station A'"},
      {"two\nlines\r\n", 40, "'two\\nlines\\r\\n'"},
      {std::string("tab\t, nul ") + '\0' + ", esc \x1B, del \x7F", 40,
       "'tab\\t, nul \\x00, esc \\x1B, del \\x7F'"},
      {"caf\xC3\xA9", 40, "'caf\xC3\xA9'"},  // UTF-8 stays as it is
      {"abcdef", 3, "'abc...'"},
      {"ab\ncdef", 3, "'ab\\n...'"},  // cut before escaping
      {"", 3, "''"},
  };
  for (const Case& c : kCases) EXPECT_EQ(QuotedForMessage(c.text, c.shown), c.quoted) << c.text;
}

}  // namespace
}  // namespace smr::input
