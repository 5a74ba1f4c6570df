/*
 * Checks the returned status and the exact two lines, with the program's name in both.
 */
#include "cli/usage.h"

#include <gtest/gtest.h>

#include <sstream>

namespace cli {
namespace {

TEST(UsageError, NamesTheProgramAndPointsToTheHelp) {
  std::ostringstream err;
  EXPECT_EQ(UsageError(err, "smr-grid", "unknown option --x"), 2);
  EXPECT_EQ(err.str(),
            "smr-grid: unknown option --x\nTry 'smr-grid --help' for more information.\n");
}

}  // namespace
}  // namespace cli
