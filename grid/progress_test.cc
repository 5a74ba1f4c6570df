/*
 * Checks the text of the progress line at fixed counts and times, and that a disabled line lets
 * messages through but draws nothing.
 */
#include "grid/progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace grid {
namespace {

TEST(Progress, LineShowsTheShareDoneAndTheRate) {
  EXPECT_EQ(Progress::Line(0, 80000, 0.0), "smr-grid: 0% of 80000 cells, 0 cells/s");
  EXPECT_EQ(Progress::Line(36000, 80000, 2.0), "smr-grid: 45% of 80000 cells, 18000 cells/s");
  EXPECT_EQ(Progress::Line(79999, 80000, 1.0), "smr-grid: 99% of 80000 cells, 79999 cells/s");
}

TEST(Progress, DisabledWritesOnlyMessages) {
  std::ostringstream out;
  {
    // The inner scope destroys the object, and so stops it, before the output is read.
    Progress progress(out, false, 10);
    progress.CellsDone(5);
    progress.Message("smr-grid: a warning");
  }
  EXPECT_EQ(out.str(), "smr-grid: a warning\n");
}

}  // namespace
}  // namespace grid
