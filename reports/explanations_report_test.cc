/*
 * Prints the explanations into a string and compares them with the stored pages, then repeats with
 * a sink that fails early to see that the error comes back with its unit.
 */
#include "reports/explanations_report.h"

#include <gtest/gtest.h>

#include <string>

#include "reports/report_test_util.h"

namespace reports {
namespace {

using testing::ReadTestdata;
using testing::StringSink;

TEST(PrintConditionExplanations, MatchesTheTwoFixedPages) {
  StringSink sink;
  smr::records::Device printer(6, "LPT1", sink);
  ASSERT_TRUE(PrintConditionExplanations(printer).ok());
  EXPECT_EQ(sink.bytes(), ReadTestdata("explanations.lpt"));
  // Condition 8 opens the second page.
  EXPECT_NE(sink.bytes().find("\r\n\f\b \r     CONDITION 8\r\n"), std::string::npos);
}

TEST(PrintConditionExplanations, FailedWriteIsReturned) {
  // Three Puts succeed and the fourth is refused, before the text reaches condition 2.
  StringSink sink(3);
  smr::records::Device printer(6, "LPT1", sink);
  const smr::records::Status status = PrintConditionExplanations(printer);
  EXPECT_EQ(status.failure, smr::records::Failure::Write);
  EXPECT_EQ(status.unit, 6);
  EXPECT_EQ(sink.bytes().find("CONDITION 2"), std::string::npos);
}

}  // namespace
}  // namespace reports
