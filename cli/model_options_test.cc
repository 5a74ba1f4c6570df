/*
 * Tests SetConstant and SetThreads with a parser built on std::from_chars, covering accepted
 * values, the wording of refusals and what the target holds afterwards.
 */
#include "cli/model_options.h"

#include <gtest/gtest.h>

#include <charconv>

namespace cli {
namespace {

// Stand-ins for a program's parsers: the whole text as one number.
template <typename Number>
bool WholeText(std::string_view text, Number& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Text left over is an error too: for "8x" from_chars reads 8 without complaint but stops at the
  // x.
  return error == std::errc() && stop == end;
}

TEST(SetConstant, SetsTheOneNamedAndChecksIt) {
  smr::ModelConstants constants;
  EXPECT_EQ(SetConstant(constants, smr::Constant::Wtc, "--whc", "150", WholeText<float>),
            std::nullopt);
  EXPECT_EQ(constants.wtc, 150.0f);
  // Setting one constant must leave the others at their defaults.
  EXPECT_EQ(constants.fc, smr::ModelConstants().fc);
  EXPECT_EQ(SetConstant(constants, smr::Constant::Fc, "--fc", "x", WholeText<float>),
            "--fc: 'x' is not a number");
  const Error bad = SetConstant(constants, smr::Constant::Fcd, "--fcd", "2", WholeText<float>);
  ASSERT_TRUE(bad);
  // Only the option's name is compared, as the rest of the text is the reason given by
  // CheckConstants.
  EXPECT_TRUE(bad->starts_with("--fcd: ")) << *bad;
}

TEST(SetThreads, TakesAWholeNumberInRange) {
  int threads = 0;
  EXPECT_EQ(SetThreads(threads, "--threads", "8", WholeText<std::int64_t>), std::nullopt);
  EXPECT_EQ(threads, 8);
  EXPECT_EQ(SetThreads(threads, "--threads", "1024", WholeText<std::int64_t>), std::nullopt);
  for (const char* value : {"0", "1025", "x", "-1"}) {
    EXPECT_EQ(SetThreads(threads, "--threads", value, WholeText<std::int64_t>),
              "--threads: '" + std::string(value) + "' is not a whole number from 1 to 1024");
  }
  // None of the four refused values has replaced the 1024 set before them.
  EXPECT_EQ(threads, 1024);
}

}  // namespace
}  // namespace cli
