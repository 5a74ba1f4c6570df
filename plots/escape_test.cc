#include "plots/escape.h"

#include <gtest/gtest.h>

namespace plots {
namespace {

constexpr const char* kFffd = "\xEF\xBF\xBD";

TEST(EscapeMarkup, WritesMarkupCharactersAsReferences) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case kCases[] = {
      {"<script>&\"'", "&lt;script&gt;&amp;&quot;&#39;"},
      {"A&amp;B", "A&amp;amp;B"},  // an entity in the input shows as typed
      {"PLAINFIELD", "PLAINFIELD"},
      {"\x01<", "\xEF\xBF\xBD&lt;"},  // cleaned first, then escaped
  };
  for (const Case& c : kCases) EXPECT_EQ(EscapeMarkup(c.text), c.expected) << c.text;
}

TEST(EscapeMarkup, ReplacesWhatXmlCannotHold) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::string r = kFffd;
  const Case kCases[] = {
      {"Z\xC3\xBCrich", "Z\xC3\xBCrich"},                                  // two-byte letter kept
      {"\xE2\x80\x93 \xF0\x9F\x8C\xA7", "\xE2\x80\x93 \xF0\x9F\x8C\xA7"},  // three and four bytes
      {"a\377b", "a" + r + "b"},                                           // never a UTF-8 byte
      {"\xC0\xAF", r + r},                                                 // overlong "/"
      {"\xE0\x80\xAF", r + r + r},                                         // overlong, three bytes
      {"\xED\xA0\x80", r + r + r},                                         // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},                                 // beyond U+10FFFF
      {"end\xE2\x82", "end" + r + r},                                      // cut short at the end
      {"\303A", r + "A"},                       // lead without continuation
      {std::string("a\0b", 3), "a" + r + "b"},  // NUL
      {"tab\tline\nret\r", "tab" + r + "line" + r + "ret" + r},
      {"\x7F", r},                          // DEL
      {"\xC2\x85", r},                      // C1 control (next line)
      {"\xEF\xBF\xBE\xEF\xBF\xBF", r + r},  // noncharacters U+FFFE, U+FFFF
      {"\xEF\xBF\xBD", r},                  // U+FFFD itself stays
  };
  for (const Case& c : kCases) EXPECT_EQ(EscapeMarkup(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace plots
