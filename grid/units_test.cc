/*
 * Runs a table of unit texts through FindUnits and checks whether each is known and, if so, its
 * exact conversion.
 */
#include "grid/units.h"

#include <gtest/gtest.h>

namespace grid {
namespace {

TEST(Units, KnowsTheSpellingsOfDataSets) {
  struct Case {
    Variable variable;
    const char* units;
    bool known;
    double offset;
    bool perSecond;
  };
  // Besides plain spellings, the rows cover outer blanks, a doubled inner blank, upper case, and
  // units that belong to the other variable, such as "K" for precipitation.
  const Case kCases[] = {
      {Variable::Temperature, "", true, 0.0, false},  // none: degrees C
      {Variable::Temperature, "degC", true, 0.0, false},
      {Variable::Temperature, "  Celsius ", true, 0.0, false},
      {Variable::Temperature,
       "\xc2\xb0"
       "C",
       true, 0.0, false},
      {Variable::Temperature, "K", true, -273.15, false},
      {Variable::Temperature, "kelvin", true, -273.15, false},
      {Variable::Temperature, "degF", false, 0.0, false},
      {Variable::Temperature, "mm", false, 0.0, false},
      {Variable::Precipitation, "", true, 0.0, false},
      {Variable::Precipitation, "mm", true, 0.0, false},
      {Variable::Precipitation, "mm  month-1", true, 0.0, false},
      {Variable::Precipitation, "kg m-2 s-1", true, 0.0, true},
      {Variable::Precipitation, "KG M-2 S-1", true, 0.0, true},
      {Variable::Precipitation, "kg/m2/s", true, 0.0, true},
      {Variable::Precipitation, "cm", false, 0.0, false},
      {Variable::Precipitation, "K", false, 0.0, false},
  };
  for (const Case& c : kCases) {
    const std::optional<UnitConversion> found = FindUnits(c.variable, c.units);
    // A mismatch here ends the whole test, so later rows are not run; the EXPECT checks below let
    // the loop go on.
    ASSERT_EQ(found.has_value(), c.known) << c.units;
    // Rows expected to be unknown stop here, as there is no conversion to read.
    if (!found) continue;
    EXPECT_EQ(found->offset, c.offset) << c.units;
    EXPECT_EQ(found->perSecond, c.perSecond) << c.units;
  }
}

}  // namespace
}  // namespace grid
