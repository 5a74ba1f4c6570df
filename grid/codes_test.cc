/*
 * Checks that the integer codes and their name tables agree with RegimeName, so that a number
 * stored in a cell leads back to the right regime. Moisture codes follow a fixed list, temperature
 * codes a table of class and iso flag, and a last test looks for names used twice.
 */
#include "smr/codes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Codes, MoistureCodeNamesAreTheRegimeNamesInEnumOrder) {
  const smr::MoistureRegime kAll[] = {smr::MoistureRegime::Aridic,  smr::MoistureRegime::Xeric,
                                      smr::MoistureRegime::Ustic,   smr::MoistureRegime::Udic,
                                      smr::MoistureRegime::Perudic, smr::MoistureRegime::Undefined};
  // Starts at 1 because 0 is kept for missing.
  int expected = 1;
  for (const smr::MoistureRegime regime : kAll) {
    const std::uint8_t code = smr::MoistureCode(regime);
    EXPECT_EQ(code, expected++);
    EXPECT_EQ(smr::MoistureCodeNames()[code], smr::RegimeName(regime)) << int{code};
  }
  EXPECT_EQ(smr::MoistureCodeNames()[smr::kMissingCode], "");
  EXPECT_EQ(smr::MoistureCodeNames()[6], "UNDEFINED");  // the whole word, as the tables
}

TEST(Codes, TemperatureCodesAreTheClassesThenTheirIsoVariants) {
  using smr::TemperatureClass;
  struct Case {
    smr::TemperatureRegime regime;
    std::uint8_t code;
  };
  const Case kCases[] = {
      {{TemperatureClass::None, false}, 0},
      {{TemperatureClass::Pergelic, false}, 1},
      {{TemperatureClass::Cryic, false}, 2},
      {{TemperatureClass::Frigid, false}, 3},
      {{TemperatureClass::Mesic, false}, 4},
      {{TemperatureClass::Thermic, false}, 5},
      {{TemperatureClass::Hyperthermic, false}, 6},
      {{TemperatureClass::Frigid, true}, 7},
      {{TemperatureClass::Mesic, true}, 8},
      {{TemperatureClass::Thermic, true}, 9},
      {{TemperatureClass::Hyperthermic, true}, 10},
      // No iso variant below frigid: the flag does not make a new code.
      {{TemperatureClass::Pergelic, true}, 1},
      {{TemperatureClass::Cryic, true}, 2},
  };
  for (const Case& c : kCases) {
    const std::uint8_t code = smr::TemperatureRegimeCode(c.regime);
    EXPECT_EQ(code, c.code) << static_cast<int>(c.regime.kind) << " " << c.regime.iso;
    // None has the missing code, whose empty name is checked after the loop.
    if (c.regime.kind == TemperatureClass::None) continue;
    // Codes from 7 up are the iso ones, so the expected code decides the name, not the flag: cryic
    // with iso set has code 2 and must read as plain cryic.
    const smr::TemperatureRegime named = {c.regime.kind, c.code >= 7};
    EXPECT_EQ(smr::TemperatureRegimeCodeNames()[code], smr::RegimeName(named)) << int{code};
    // The class table ignores the flag: iso mesic has regime code 8 but is looked up here as
    // mesic.
    EXPECT_EQ(smr::TemperatureClassCodeNames()[smr::TemperatureClassCode(c.regime.kind)],
              smr::RegimeName(c.regime.kind));
  }
  EXPECT_EQ(smr::TemperatureRegimeCodeNames()[6], "HYPERTHERMIC");
  EXPECT_EQ(smr::TemperatureRegimeCodeNames()[10], "ISO HYPERTHERMIC");
  EXPECT_EQ(smr::TemperatureRegimeCodeNames()[smr::kMissingCode], "");
}

TEST(Codes, NamesAreDistinct) {
  // A set drops duplicates, so its size equals the code count only when no two names match, the
  // empty one of code 0 included.
  const std::set<std::string_view> moisture(smr::MoistureCodeNames().begin(),
                                            smr::MoistureCodeNames().end());
  const std::set<std::string_view> temperature(smr::TemperatureRegimeCodeNames().begin(),
                                               smr::TemperatureRegimeCodeNames().end());
  EXPECT_EQ(moisture.size(), smr::kMoistureCodeCount);
  EXPECT_EQ(temperature.size(), smr::kTemperatureRegimeCodeCount);
}

}  // namespace
