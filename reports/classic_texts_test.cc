/*
 * Checks the regime texts character by character, padding included, from tables that pair each
 * regime with its expected strings. One table covers the yearly and station forms of the moisture
 * regimes side by side, the other the prefix and name of the temperature classes, some of them
 * with the iso flag set.
 */
#include "reports/classic_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace reports {
namespace {

TEST(ClassicTexts, MoistureRegimesPadTheirYearlyAndStationTexts) {
  struct Case {
    smr::MoistureRegime regime;
    const char* yearly;
    const char* station;
  };
  const Case kCases[] = {
      {smr::MoistureRegime::Aridic, " ARIDIC ", "ARIDIC  "},
      {smr::MoistureRegime::Xeric, " XERIC  ", "XERIC   "},
      {smr::MoistureRegime::Ustic, " USTIC  ", "USTIC   "},
      {smr::MoistureRegime::Udic, "  UDIC  ", "UDIC    "},
      {smr::MoistureRegime::Perudic, "PERUDIC ", "PERUDIC "},
      {smr::MoistureRegime::Undefined, "UNDEFIN.", "UNDEFIN."},
  };
  for (const Case& c : kCases) {
    // The wrap in std::string makes the comparison go by content; two const char* operands would
    // be compared by address.
    EXPECT_EQ(std::string(YearlyRegimeText(c.regime)), c.yearly) << c.station;
    EXPECT_EQ(std::string(StationRegimeText(c.regime)), c.station) << c.station;
  }
}

TEST(ClassicTexts, TemperatureRegimesNameTheClassAndTheIsoVariant) {
  using smr::TemperatureClass;
  struct Case {
    smr::TemperatureRegime regime;
    const char* prefix;
    const char* name;
  };
  // The iso flag changes the prefix alone, as the paired rows show: Frigid keeps "FRIGID  " in
  // both. None expects four and eight blanks, so the columns stay filled when there is no class.
  const Case kCases[] = {
      {{TemperatureClass::None, false}, "    ", "        "},
      {{TemperatureClass::Pergelic, false}, "    ", "PERGELIC"},
      {{TemperatureClass::Cryic, false}, "    ", "CRYIC   "},
      {{TemperatureClass::Frigid, false}, "    ", "FRIGID  "},
      {{TemperatureClass::Frigid, true}, " ISO", "FRIGID  "},
      {{TemperatureClass::Mesic, false}, "    ", "MESIC   "},
      {{TemperatureClass::Mesic, true}, " ISO", "MESIC   "},
      {{TemperatureClass::Thermic, false}, "    ", "THERMIC "},
      {{TemperatureClass::Thermic, true}, " ISO", "THERMIC "},
      {{TemperatureClass::Hyperthermic, false}, "    ", "HYPERTH."},
      {{TemperatureClass::Hyperthermic, true}, " ISO", "HYPERTH."},
  };
  for (const Case& c : kCases) {
    const TemperatureTexts texts = ClassicTemperatureTexts(c.regime);
    EXPECT_EQ(texts.isoPrefix, c.prefix) << c.name;
    EXPECT_EQ(texts.temperatureRegimeName, c.name) << c.name;
  }
}

}  // namespace
}  // namespace reports
