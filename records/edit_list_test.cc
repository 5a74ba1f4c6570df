/*
 * Checks how edit-list text is parsed: what it expands to, which texts are refused and where the
 * size caps take hold. The accepting cases render the flat program back to text and compare it
 * with an expected string, so one comparison covers order, kinds and widths together. The random
 * run hands whatever parses on to the formatter, which ties the parser's output to its consumer.
 */
#include "records/edit_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "records/fields.h"

namespace smr::records {
namespace {

// The expanded program in a compact form, descriptors separated by blanks.
std::string Show(const EditList& list) {
  std::string out;
  for (const Descriptor& d : list.program()) {
    if (!out.empty()) out += ' ';
    switch (d.kind) {
      case DescriptorKind::Chars:
        out += 'A';
        if (d.width >= 0) out += std::to_string(d.width);
        break;
      case DescriptorKind::Integer:
        out.append("I").append(std::to_string(d.width));
        break;
      case DescriptorKind::Fixed:
        out.append("F")
            .append(std::to_string(d.width))
            .append(".")
            .append(std::to_string(d.decimals));
        break;
      case DescriptorKind::Logical:
        out.append("L").append(std::to_string(d.width));
        break;
      case DescriptorKind::Skip:
        out += std::to_string(d.width) + "X";
        break;
      case DescriptorKind::Text:
        out += "'" + d.text + "'";
        break;
      case DescriptorKind::NextRecord:
        out += "/";
        break;
      case DescriptorKind::LeaveOpen:
        out += "\\";
        break;
      case DescriptorKind::BlankNull:
        out += "BN";
        break;
    }
  }
  return out;
}

TEST(EditList, ExpandsRepeatCountsAndGroups) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // In "(2(A,2(I1,1X)))" the inner group gives 4 descriptors, the A makes 5, and the outer count
  // doubles that to the 10 expected.
  const Case kCases[] = {
      {"(A16,A4,2I2,A1)", "A16 A4 I2 I2 A1"},
      {"(3F5.1,L1)", "F5.1 F5.1 F5.1 L1"},
      {"(2(I3,2I4,' *'))", "I3 I4 I4 ' *' I3 I4 I4 ' *'"},
      {"(2(A,2(I1,1X)))", "A I1 1X I1 1X A I1 1X I1 1X"},
      {"(1X,A\\,//)", "1X A \\ / /"},
      {"(/,A,/,A,//)", "/ A / A / /"},
      {"(A/I3)", "A / I3"},  // a slash needs no commas
      {"(2/)", "/ /"},
      {"(BN,A8)", "BN A8"},
      {"( A16 , 2I2 , F5 . 1 )", "A16 I2 I2 F5.1"},  // blanks between descriptors
      {"('it''s',X)", "'it's' 1X"},                  // doubled quote; bare X is one column
      {"()", ""},
      {"(a3,i2,f4.2,bn)", "A3 I2 F4.2 BN"},
  };
  for (const Case& c : kCases) {
    const std::optional<EditList> list = EditList::Parse(c.text);
    ASSERT_TRUE(list.has_value()) << c.text;
    EXPECT_EQ(Show(*list), c.expected) << c.text;
    EXPECT_EQ(list->source(), c.text);
  }
  // A text is repeated through a group: 120('*') is accepted here, while (2'x') is among the
  // malformed cases below.
  const std::optional<EditList> stars = EditList::Parse("(' ',120('*'))");
  ASSERT_TRUE(stars.has_value());
  std::string starsExpected = "' '";
  for (int i = 0; i < 120; ++i) starsExpected += " '*'";
  EXPECT_EQ(Show(*stars), starsExpected);
  // Three groups of 10 + 1 descriptors make 33, so the skips sit at indices 10, 21 and 32.
  const std::optional<EditList> tens = EditList::Parse("(3(10I1,1X))");
  ASSERT_TRUE(tens.has_value());
  EXPECT_EQ(tens->program().size(), 33u);
  EXPECT_EQ(tens->program()[10].kind, DescriptorKind::Skip);
  EXPECT_EQ(tens->program()[21].kind, DescriptorKind::Skip);
}

TEST(EditList, RejectsMalformedText) {
  // Some cases sit just past a limit: 100001 is one above kMaxWidth, and the 20-digit count does
  // not fit in 64 bits, so it must not wrap round into a small valid number.
  const char* const kCases[] = {
      "",          "A16",         "(A16",
      "(A16))",    "(A16)x",      "(A,)",
      "(,A)",      "(A,,I3)",     "(A I3)",
      "(I)",       "(I0)",        "(A0)",
      "(F5)",      "(F5.)",       "(F.1)",
      "(Q3)",      "(0I3)",       "(0X)",
      "(2'x')",    "('abc)",      "(3BN)",
      "(B)",       "(2\\)",       "(I3.1)",
      "(I100001)", "(F5.100001)", "(99999999999999999999I1)",
      "(2(A)",     "(A))(",
  };
  for (const char* text : kCases) EXPECT_FALSE(EditList::Parse(text).has_value()) << text;
}

TEST(EditList, CapsTheExpansion) {
  EXPECT_TRUE(EditList::Parse("(100000I1)").has_value());
  EXPECT_FALSE(EditList::Parse("(100001I1)").has_value());
  EXPECT_FALSE(EditList::Parse("(1000(1000(A)))").has_value());
  // The counts multiply to 10^20, beyond 64 bits, so a size check that lets the product wrap could
  // accept this.
  EXPECT_FALSE(EditList::Parse("(100000(100000(100000(100000(I1)))))").has_value());
  // These are only 100000 descriptors, which is allowed, so it is the column cap that must refuse
  // them.
  EXPECT_FALSE(EditList::Parse("(100000(100000X))").has_value());  // 10^10 columns
  // A long text repeated would otherwise copy it without bound.
  EXPECT_FALSE(EditList::Parse("(50000('" + std::string(1000, 'x') + "'))").has_value());

  std::string deep(EditList::kMaxDepth, '(');
  deep += "A" + std::string(EditList::kMaxDepth, ')');
  EXPECT_TRUE(EditList::Parse(deep).has_value());
  // Nesting this deep has to be refused by counting levels, before any recursion could use up the
  // stack.
  std::string tooDeep(100000, '(');
  tooDeep += "A" + std::string(100000, ')');
  EXPECT_FALSE(EditList::Parse(tooDeep).has_value());
}

// Random text over the list alphabet: parsing must end, and whatever it
// accepts stays within the caps and can be used by a statement.
TEST(EditList, SurvivesArbitraryText) {
  const std::string kAlphabet = "()(),,,'AIFLXBN/\\.0123456789 9\x80";
  // The fixed seed makes a failure repeatable, since the standard defines the output sequence of
  // mt19937.
  std::mt19937 random(12345);
  std::size_t accepted = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string text = "(";
    const std::size_t length = random() % 24;
    for (std::size_t i = 0; i < length; ++i) text += kAlphabet[random() % kAlphabet.size()];
    if (random() % 2 == 0) text += ')';
    const std::optional<EditList> list = EditList::Parse(text);
    if (!list) continue;
    ++accepted;
    ASSERT_LE(list->program().size(), EditList::kMaxDescriptors) << text;
    const OutItem items[] = {"ab", std::int32_t{7}, 1.5f, true};
    const FormattedRecords records = FormatRecords(*list, items);
    // The formatter pushes its last record even when nothing was written to it, so an accepted
    // list gives at least one.
    ASSERT_FALSE(records.records.empty()) << text;
  }
  EXPECT_GT(accepted, 100u);  // the alphabet does reach the parser's good paths
}

// The second argument is a regular expression matched against the error output, hence the escaped
// parenthesis.
TEST(EditListDeathTest, AbortsOnMalformedListInCode) { EXPECT_DEATH(EditList("(A16,"), "\\(A16,"); }

}  // namespace
}  // namespace smr::records
