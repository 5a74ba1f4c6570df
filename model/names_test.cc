#include <gtest/gtest.h>

#include <string>

#include "reports/classic_texts.h"
#include "smr/regimes.h"

namespace smr {
namespace {

// The plain names are whole words; the classic texts are the same words
// without their padding, cut to 7 letters and a point when longer than 8,
// so that a table and a printed report name a regime alike.
std::string Unpadded(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string Classic(std::string_view name) {
  if (name.size() <= 8) return std::string(name);
  return std::string(name.substr(0, 7)) + ".";
}

TEST(RegimeName, IsTheWholeWordOfTheClassicText) {
  for (int v = 1; v <= 6; ++v) {
    const auto regime = static_cast<MoistureRegime>(v);
    EXPECT_EQ(Classic(RegimeName(regime)), Unpadded(reports::YearlyRegimeText(regime))) << v;
    EXPECT_EQ(Classic(RegimeName(regime)), Unpadded(reports::StationRegimeText(regime))) << v;
  }
  for (int v = 0; v <= 6; ++v) {
    for (const bool iso : {false, true}) {
      const TemperatureRegime regime{static_cast<TemperatureClass>(v), iso};
      const reports::TemperatureTexts texts = reports::ClassicTemperatureTexts(regime);
      EXPECT_EQ(Classic(RegimeName(regime.kind)), Unpadded(texts.temperatureRegimeName)) << v;
      if (v == 0) continue;
      EXPECT_EQ(Unpadded(texts.isoPrefix + " " + Classic(RegimeName(regime.kind))),
                Unpadded(texts.isoPrefix + " " + texts.temperatureRegimeName))
          << v << iso;
      EXPECT_EQ(RegimeName(regime),
                Unpadded(texts.isoPrefix + " " + std::string(RegimeName(regime.kind))))
          << v << iso;
    }
  }
  EXPECT_EQ(RegimeName(TemperatureRegime{TemperatureClass::Hyperthermic, true}),
            "ISO HYPERTHERMIC");
  EXPECT_EQ(RegimeName(MoistureRegime::Undefined), "UNDEFINED");
  EXPECT_EQ(RegimeName(TemperatureRegime{TemperatureClass::None, true}), "");
}

}  // namespace
}  // namespace smr
