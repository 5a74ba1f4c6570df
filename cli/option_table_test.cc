/*
 * Exercises the option table on three options, two that take a value and one flag. Parse sends a
 * command line through ParseArguments and collects values and operands in a Target and flags in
 * Flags. The help test renders the same table under two sections, and static_asserts check the
 * table's shape at compile time.
 */
#include "cli/option_table.h"

#include <gtest/gtest.h>

#include <array>

namespace cli {
namespace {

struct Flags {
  bool quiet = false;
};

struct Target {
  std::vector<std::string> values;
  std::vector<std::string> operands;
};

// The setter of both value options; the text "bad" plays the value that a setter refuses.
Error Take(Target& target, std::string_view name, const std::string& value) {
  if (value == "bad") return Refuse(name, ": refused");
  target.values.push_back(value);
  return std::nullopt;
}

using TestOption = Option<Flags, Target>;

// The two columns differ, so the help test shows that each section indents by its own.
constexpr std::array<Section, 2> kSections = {{
    {"First", 12, "  A note.\n"},
    {"Second", 8, ""},
}};

// The number before the help text is an index into kSections: the first option belongs to "First",
// the other two to "Second".
constexpr std::array<TestOption, 3> kOptions = {{
    {"--value", "-v", "X", nullptr, Take, 0, "takes X\nover two lines"},
    {"--a-long-name", "", "LONG", nullptr, Take, 1, "on its own line"},
    {"--quiet", "", "", &Flags::quiet, nullptr, 1, "no noise"},
}};
static_assert(EachFlagSetsAMember(kOptions));

// A value's name together with a flag member breaks the table's rule, so the check must return
// false.
constexpr std::array<TestOption, 1> kFlagWithValue = {{
    {"--odd", "", "X", &Flags::quiet, nullptr, 0, ""},
}};
static_assert(!EachFlagSetsAMember(kFlagWithValue));

Error Parse(const std::vector<std::string>& arguments, Flags& flags, Target& target,
            bool dashesEndOptions) {
  return ParseArguments(kOptions, arguments, flags, target, dashesEndOptions,
                        [&target](const std::string& operand) {
                          target.operands.push_back(operand);
                          return Error();
                        });
}

TEST(Parsed, IsEitherTheOptionsOrAnError) {
  const Parsed<Flags> failed = Parsed<Flags>::Failure("bad");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, "bad");
  const Parsed<Flags> done = Parsed<Flags>::Success(Flags{true});
  EXPECT_TRUE(done.ok);
  EXPECT_TRUE(done.options.quiet);
  EXPECT_EQ(done.error, "");
}

TEST(OptionTable, FindsByNameAndAlias) {
  EXPECT_EQ(FindOption(kOptions, "--value"), &kOptions[0]);
  EXPECT_EQ(FindOption(kOptions, "-v"), &kOptions[0]);
  EXPECT_EQ(FindOption(kOptions, "--quiet"), &kOptions[2]);
  // An empty name must not match the options whose alias is empty.
  EXPECT_EQ(FindOption(kOptions, ""), nullptr);
  EXPECT_EQ(FindOption(kOptions, "--nothing"), nullptr);
}

TEST(OptionTable, TakesValuesFlagsAndOperands) {
  Flags flags;
  Target target;
  // Both value forms and the alias reach the setter in order. The lone "-" is an operand, and so
  // is the second "--quiet", because it follows "--".
  EXPECT_EQ(Parse({"a", "--value", "1", "-", "--value=2", "-v", "3", "--quiet", "--", "--quiet"},
                  flags, target, true),
            std::nullopt);
  EXPECT_TRUE(flags.quiet);
  EXPECT_EQ(target.values, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(target.operands, (std::vector<std::string>{"a", "-", "--quiet"}));
}

TEST(OptionTable, NamesTheFirstUsageError) {
  Flags flags;
  Target target;
  EXPECT_EQ(Parse({"--nope"}, flags, target, true), "unknown option --nope");
  EXPECT_EQ(Parse({"--quiet=1"}, flags, target, true), "--quiet takes no value");
  EXPECT_EQ(Parse({"--value"}, flags, target, true), "--value needs a value");
  // The setter's error ends the reading before "--nope" is looked up, and it carries the alias as
  // typed.
  EXPECT_EQ(Parse({"-v", "bad", "--nope"}, flags, target, true), "-v: refused");
  EXPECT_EQ(Parse({"--nope=1"}, flags, target, true), "unknown option --nope");
  // Without dashesEndOptions, "--" is looked up like any option name.
  EXPECT_EQ(Parse({"--"}, flags, target, false), "unknown option --");
}

TEST(OptionTable, OperandsMayBeRefused) {
  Flags flags;
  Target target;
  const Error error =
      ParseArguments(kOptions, std::vector<std::string>{"x", "y"}, flags, target, false,
                     [](const std::string& operand) { return Error("unexpected " + operand); });
  EXPECT_EQ(error, "unexpected x");
}

TEST(OptionTable, HelpPutsDescriptionsInTheSectionsColumn) {
  // "  -v, --value X" has 15 characters and passes column 12, so its description moves to the next
  // line; "  --quiet" has 9 and passes column 8.
  EXPECT_EQ(HelpSections(kSections, kOptions),
            "\nFirst:\n"
            "  -v, --value X\n"
            "            takes X\n"
            "            over two lines\n"
            "  A note.\n"
            "\nSecond:\n"
            "  --a-long-name LONG\n"
            "        on its own line\n"
            "  --quiet\n"
            "        no noise\n");
}

TEST(OptionTable, HelpStartsOnTheSameLineWhenTwoBlanksFit) {
  constexpr std::array<Section, 1> kWide = {{{"Wide", 12, ""}}};
  constexpr std::array<TestOption, 1> kShort = {{
      {"--ab", "", "", &Flags::quiet, nullptr, 0, "one\ntwo"},
  }};
  // "  --ab" has 6 characters, and with two blanks 8, which fits column 12: the description
  // follows on the same line.
  EXPECT_EQ(HelpSections(kWide, kShort), "\nWide:\n  --ab      one\n            two\n");
}

}  // namespace
}  // namespace cli
