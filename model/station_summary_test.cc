/*
 * Checks the vote for a station's regime and the means of its summary on small hand-made stations.
 * Year builds one year from a regime and three numbers, and the tests line such years up in chosen
 * orders, since the order decides a tie. The vote is checked directly and also through
 * SummariseStation as a numeric code, which ties the summary to the same rule.
 */
#include "model/station_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "smr/codes.h"

namespace smr::model {
namespace {

// Summer lies 5 above and winter 5 below `soil`, so the three temperature means can be told apart.
// Each month gets the same precipitation and pet, which makes a year's total twelve times the
// argument.
smr::YearResult Year(smr::TemperatureClass kind, bool iso, float soil, float precipitation,
                     float pet) {
  smr::YearResult y;
  y.temperatureRegime = {kind, iso};
  y.meanAnnualSoilTemperature = soil;
  y.summerSoilTemperature = soil + 5.0f;
  y.winterSoilTemperature = soil - 5.0f;
  y.record.precipitation.fill(precipitation);
  y.pet.fill(pet);
  return y;
}

TEST(StationTemperatureRegime, TakesTheCommonestAndOnATieTheFirstSeen) {
  using smr::TemperatureClass;
  smr::StationResult station;
  // Two years each: Mesic is the first to reach a count of two, in the third year, but Frigid has
  // the earlier first year and wins.
  station.years = {Year(TemperatureClass::Frigid, false, 0, 0, 0),
                   Year(TemperatureClass::Mesic, false, 0, 0, 0),
                   Year(TemperatureClass::Mesic, false, 0, 0, 0),
                   Year(TemperatureClass::Frigid, false, 0, 0, 0)};
  EXPECT_EQ(StationTemperatureRegime(station),
            (smr::TemperatureRegime{TemperatureClass::Frigid, false}));
  // The counts become Frigid 2, Mesic 2 and iso Mesic 3. Were the iso flag ignored, Mesic would
  // win with its first-seen, non-iso form and the check below would fail.
  station.years.push_back(Year(TemperatureClass::Mesic, true, 0, 0, 0));
  station.years.push_back(Year(TemperatureClass::Mesic, true, 0, 0, 0));
  station.years.push_back(Year(TemperatureClass::Mesic, true, 0, 0, 0));
  // The iso variant is a regime of its own.
  EXPECT_EQ(StationTemperatureRegime(station),
            (smr::TemperatureRegime{TemperatureClass::Mesic, true}));
}

// The grid's class band holds the station's regime as a code: the same rule.
TEST(StationTemperatureRegime, GivesTheCodeOfTheCommonestAndOnATieTheFirst) {
  using smr::TemperatureClass;
  const smr::TemperatureRegime mesic{TemperatureClass::Mesic, false};
  const smr::TemperatureRegime isoMesic{TemperatureClass::Mesic, true};
  const smr::TemperatureRegime thermic{TemperatureClass::Thermic, false};
  struct Case {
    std::vector<smr::TemperatureRegime> regimes;
    std::uint8_t code;
  };
  // The second row is a two-all tie that Thermic wins by coming first, the third a one-all tie won
  // by the iso variant. The last has no years.
  const Case kCases[] = {
      {{mesic, thermic, thermic}, 5},
      {{thermic, mesic, mesic, thermic}, 5},
      {{isoMesic, mesic}, 8},
      {{}, 0},
  };
  for (const Case& c : kCases) {
    smr::StationResult station;
    for (const smr::TemperatureRegime& regime : c.regimes) {
      station.years.push_back(Year(regime.kind, regime.iso, 0, 0, 0));
    }
    const smr::StationSummary summary = SummariseStation(station);
    // Without years the summary holds no regime, so the default one stands in to give the code 0
    // of the last case.
    EXPECT_EQ(
        smr::TemperatureRegimeCode(summary.temperatureRegime.value_or(smr::TemperatureRegime{})),
        c.code)
        << c.regimes.size();
  }
}

TEST(SummariseStation, AveragesTheYearsInDoubleAndGivesNothingWithoutYears) {
  smr::StationResult station;
  station.years = {Year(smr::TemperatureClass::Mesic, false, 10.0f, 50.0f, 40.0f),
                   Year(smr::TemperatureClass::Mesic, false, 11.0f, 60.0f, 30.0f)};
  const smr::StationSummary summary = SummariseStation(station);
  ASSERT_TRUE(summary.temperatureRegime.has_value());
  EXPECT_EQ(summary.temperatureRegime->kind, smr::TemperatureClass::Mesic);
  // Exact comparison works because the inputs and the halves they average to are exactly
  // representable in float.
  EXPECT_EQ(summary.meanAnnualSoilTemperature, 10.5f);
  EXPECT_EQ(summary.summerSoilTemperature, 15.5f);
  EXPECT_EQ(summary.winterSoilTemperature, 5.5f);
  EXPECT_EQ(summary.annualPrecipitation, 660.0f);  // 12 x 50 and 12 x 60, over two years
  EXPECT_EQ(summary.annualPet, 420.0f);

  const smr::StationSummary none = SummariseStation(smr::StationResult{});
  EXPECT_FALSE(none.temperatureRegime.has_value());
  // NaN compares unequal even to itself, so an equality check could not be used here.
  EXPECT_TRUE(std::isnan(none.meanAnnualSoilTemperature));
  EXPECT_TRUE(std::isnan(none.summerSoilTemperature));
  EXPECT_TRUE(std::isnan(none.winterSoilTemperature));
  EXPECT_TRUE(std::isnan(none.annualPrecipitation));
  EXPECT_TRUE(std::isnan(none.annualPet));
}

}  // namespace
}  // namespace smr::model
