/*
 * Checks the exit status of every failure kind and the exact text that Fail and UsageError write,
 * with a string stream as the error stream.
 */
#include "cli/failure.h"

#include <gtest/gtest.h>

#include <sstream>

namespace cli {
namespace {

// The exit statuses of smr-batch's and smr-grid's READMEs, by kind.
TEST(ExitStatus, UsageAndRefusedInputAreTwoTheOthersOne) {
  struct Case {
    FailureKind kind;
    int status;
  };
  const Case kCases[] = {
      {FailureKind::Usage, 2},         {FailureKind::RefusedInput, 2}, {FailureKind::File, 1},
      {FailureKind::NothingUsable, 1}, {FailureKind::Resources, 1},
  };
  for (const Case& c : kCases) {
    // A scoped enum does not convert to a number by itself, hence the cast for the label.
    EXPECT_EQ(ExitStatus(c.kind), c.status) << static_cast<int>(c.kind);
    // Made anew for each case, or earlier messages would pile up in the compared text.
    std::ostringstream err;
    EXPECT_EQ(Fail(err, "smr-grid", {c.kind, "cannot read t.tif"}), c.status);
    EXPECT_EQ(err.str(), "smr-grid: cannot read t.tif\n");
  }
}

TEST(UsageError, NamesTheProgramAndPointsToTheHelp) {
  std::ostringstream err;
  EXPECT_EQ(UsageError(err, "smr-grid", "unknown option --x"), 2);
  EXPECT_EQ(err.str(),
            "smr-grid: unknown option --x\nTry 'smr-grid --help' for more information.\n");
}

}  // namespace
}  // namespace cli
