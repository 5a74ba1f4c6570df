/*
 * Runs a table of constant sets through CheckConstants and compares which constant, if any, is
 * named as bad. The rows lie on and around the limits and include NaN and infinities; the row with
 * three bad values fixes which one is told first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "smr/model.h"

namespace smr::model {
namespace {

TEST(CheckConstants, NamesTheFirstConstantOutsideItsRange) {
  const float nan = std::nanf("");
  const float inf = HUGE_VALF;  // also what 1e39 becomes in single precision
  struct Case {
    smr::ModelConstants constants;
    std::optional<smr::Constant> bad;
  };
  const Case kCases[] = {
      {{200.0f, 2.5f, 0.66f}, std::nullopt},
      {{0.001f, 0.001f, 1.0f}, std::nullopt},  // FCD may be exactly 1
      {{0.0f, 2.5f, 0.66f}, smr::Constant::Wtc},
      {{-1.0f, -1.0f, 2.0f}, smr::Constant::Wtc},  // WTC is checked first
      {{nan, 2.5f, 0.66f}, smr::Constant::Wtc},
      {{inf, 2.5f, 0.66f}, smr::Constant::Wtc},
      {{-inf, 2.5f, 0.66f}, smr::Constant::Wtc},
      {{200.0f, 0.0f, 0.66f}, smr::Constant::Fc},
      {{200.0f, inf, 0.66f}, smr::Constant::Fc},
      {{200.0f, 2.5f, inf}, smr::Constant::Fcd},
      {{3.4e38f, 3.4e38f, 1.0f}, std::nullopt},  // the largest floats are still numbers
      {{200.0f, nan, 0.66f}, smr::Constant::Fc},
      {{200.0f, 2.5f, 0.0f}, smr::Constant::Fcd},
      {{200.0f, 2.5f, 1.0001f}, smr::Constant::Fcd},
      {{200.0f, 2.5f, nan}, smr::Constant::Fcd},
  };
  for (const Case& c : kCases) {
    const auto bad = smr::CheckConstants(c.constants);
    // A fatal assertion, because the lines below read *c.bad, which holds a value only when both
    // sides agree that something is wrong.
    ASSERT_EQ(bad.has_value(), c.bad.has_value())
        << c.constants.wtc << " " << c.constants.fc << " " << c.constants.fcd;
    // Only the presence of a reason is checked here, so its wording can change without touching
    // this table.
    if (bad) {
      EXPECT_EQ(bad->which, *c.bad);
      EXPECT_FALSE(bad->reason.empty());
    }
  }
}

}  // namespace
}  // namespace smr::model
