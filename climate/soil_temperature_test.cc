/*
 * Checks the soil temperatures and regime flags of a station-year against worked cases, and the
 * naming of a regime from its flags. Monthly air temperatures go through a helper that fills the
 * outputs with stale values before the call, and flags are compared as whole arrays, so a missing
 * or extra flag fails. The worked years also pass their computed flags on to the classification,
 * which a last table tests with flags set by hand.
 */
#include "climate/soil_temperature.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

namespace smr::climate {
namespace {

using Months = std::array<float, 12>;

// Worked values are given to two decimals.
constexpr float kTolerance = 0.01f;
constexpr float kFc = 2.5f;
// Damps 34 % of the amplitude, half of it at each season: an air amplitude of 20 moves summer down
// and winter up by 0.34 * 20 / 2 = 3.4.
constexpr float kFcd = 0.66f;

// Numbers run from 1 to 10 as in the header. The subscript is unchecked, and 0 would wrap to a
// huge index. An empty list sets no flag.
TemperatureRegimeFlags Flags(std::initializer_list<int> numbers) {
  TemperatureRegimeFlags flags{};
  for (const int k : numbers) flags[static_cast<std::size_t>(k - 1)] = true;
  return flags;
}

// Runs the computation on outputs that hold stale values, as in a run.
TemperatureRegimeFlags Compute(float fc, float fcd, const Months& t, char hemisphere,
                               SoilTemperatures& result) {
  TemperatureRegimeFlags flags;
  // With all flags true beforehand, one that the computation fails to clear shows up as an extra
  // flag.
  flags.fill(true);
  result = {99.0f, 99.0f, 99.0f, 99.0f};
  ComputeSoilTemperature(fc, fcd, t, hemisphere, flags, result);
  return flags;
}

// In the continental year the air mean is 71 / 12 = 5.92, so the soil mean is 8.42. June to August
// average 16.33, with FC 18.83; December to February average -3.67, with FC -1.17. The amplitude
// of 20 shifts each by 3.4, to 15.43 and 2.23.
TEST(ComputeSoilTemperature, WorkedYears) {
  struct Case {
    const char* label;
    Months t;
    char hemisphere;
    SoilTemperatures expected;
    int flag;
    smr::TemperatureRegime regime;
  };
  const Case kCases[] = {
      {"continental north",
       {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3},
       'N',
       {8.42f, 15.43f, 2.23f, 13.20f},
       4,
       {smr::TemperatureClass::Mesic, false}},
      {"hot north",
       {26, 26.5f, 27, 27, 27.5f, 27, 26.5f, 26.5f, 26, 26, 26, 26},
       'N',
       {29.00f, 29.08f, 28.75f, 0.33f},
       10,
       {smr::TemperatureClass::Hyperthermic, true}},
      {"south",
       {20, 18, 12, 6, 2, 0, -1, 1, 4, 9, 14, 19},
       'S',
       {11.17f, 18.27f, 5.73f, 12.54f},
       4,
       {smr::TemperatureClass::Mesic, false}},
  };
  for (const Case& c : kCases) {
    SoilTemperatures r;
    const TemperatureRegimeFlags flags = Compute(kFc, kFcd, c.t, c.hemisphere, r);
    EXPECT_NEAR(r.meanAnnualSoilTemperature, c.expected.meanAnnualSoilTemperature, kTolerance)
        << c.label;
    EXPECT_NEAR(r.summerSoilTemperature, c.expected.summerSoilTemperature, kTolerance) << c.label;
    EXPECT_NEAR(r.winterSoilTemperature, c.expected.winterSoilTemperature, kTolerance) << c.label;
    EXPECT_NEAR(r.summerWinterDifference, c.expected.summerWinterDifference, kTolerance) << c.label;
    EXPECT_EQ(flags, Flags({c.flag})) << c.label;
    // Classifies the computed flags, not the expected ones, so the two functions are tested as a
    // chain.
    EXPECT_EQ(ClassifyTemperatureRegime(flags), c.regime) << c.label;
  }
}

// An equal shift of all months moves the mean and both seasons but keeps the amplitude, so a case
// can be placed on a limit of the mean.
Months Shifted(const Months& t, float shift) {
  Months out = t;
  for (float& v : out) v += shift;
  return out;
}

// A limit belongs to the range above it: a mean of 0 gives flag 2, 8 gives flag 4. Between 0 and 8
// the damped summer decides as well: at a mean of 7.5 it is 21.5 - 3.4 = 18.1, not below 15, hence
// flag 3 instead of 2.
TEST(ComputeSoilTemperature, FlagsAtTheRangeBoundaries) {
  // Mean 6, JJA 20 above DJF: with FC 2 the mean annual soil temperature is
  // 8 + shift, exactly, and the amplitude 20 is large at FCD 0.66.
  constexpr Months kBase = {0, 0, 2, 2, 2, 20, 20, 20, 2, 2, 2, 0};
  struct Case {
    const char* label;
    // Set per case, because landing exactly on a limit takes factors that a float holds exactly,
    // such as 0.5 and 0.25; 0.66 is not one.
    float fc, fcd;
    Months t;
    TemperatureRegimeFlags expected;
  };
  const Case kCases[] = {
      {"MAST -0.5", 2, kFcd, Shifted(kBase, -8.5f), Flags({1})},
      {"MAST exactly 0", 2, kFcd, Shifted(kBase, -8), Flags({2})},
      {"MAST 7.5", 2, kFcd, Shifted(kBase, -0.5f), Flags({3})},
      {"MAST exactly 8", 2, kFcd, kBase, Flags({4})},
      {"MAST exactly 15", 2, kFcd, Shifted(kBase, 7), Flags({5})},
      {"MAST exactly 22", 2, kFcd, Shifted(kBase, 14), Flags({6})},
      // A = 12 at FCD 0.5: a damped amplitude of exactly 6 is not large.
      {"amplitude exactly 6", 2, 0.5f, {0, 0, 8, 8, 8, 12, 12, 12, 8, 8, 8, 0}, Flags({8})},
      {"amplitude 6.25", 2, 0.5f, {0, 0, 8, 8, 8, 12.5f, 12.5f, 12.5f, 8, 8, 8, 0}, Flags({4})},
      // Summer 19 less half-damping 4: exactly 15 is not a cool summer.
      {"adjusted summer exactly 15", 2, 0.5f, {1, 1, 0, 0, 0, 17, 17, 17, 0, 0, 0, 1}, Flags({3})},
      {"adjusted summer 14.625",
       2,
       0.5f,
       {1, 1, 0, 0, 0, 16.5f, 16.5f, 16.5f, 0, 0, 0, 1},
       Flags({2})},
      {"adjusted summer exactly 15, small amplitude",
       2,
       0.25f,
       {3, 3, 0, 0, 0, 19, 19, 19, 0, 0, 0, 3},
       Flags({7})},
      {"below 0 with a warm summer",
       kFc,
       kFcd,
       {-30, -30, -20, -10, 0, 24, 26, 24, 0, -10, -20, -30},
       Flags({1, 3})},
      {"below 0 with a warm, even summer",
       2,
       0.5f,
       {10, 10, -40, -40, -40, 20, 20, 20, -40, -40, -40, 10},
       Flags({1, 7})},
  };
  for (const Case& c : kCases) {
    SoilTemperatures r;
    EXPECT_EQ(Compute(c.fc, c.fcd, c.t, 'N', r), c.expected) << c.label;
  }
}

// FCD does not enter the annual mean, which stays at 8.42, so both ends are mesic and only the iso
// part changes.
TEST(ComputeSoilTemperature, DampingFactorLimits) {
  constexpr Months kContinental = {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3};
  SoilTemperatures r;
  // No damping: the three-month air means plus FC.
  EXPECT_EQ(Compute(kFc, 1.0f, kContinental, 'N', r), Flags({4}));
  EXPECT_NEAR(r.summerSoilTemperature, 18.83f, kTolerance);
  EXPECT_NEAR(r.winterSoilTemperature, -1.17f, kTolerance);
  EXPECT_NEAR(r.summerWinterDifference, 20.0f, kTolerance);
  // Full damping: both meet at their average and the regime turns iso.
  EXPECT_EQ(Compute(kFc, 0.0f, kContinental, 'N', r), Flags({8}));
  // Half of the undiminished amplitude of 20 is moved: 18.83 - 10 and -1.17 + 10 both give 8.83.
  EXPECT_NEAR(r.summerSoilTemperature, 8.83f, kTolerance);
  EXPECT_NEAR(r.winterSoilTemperature, 8.83f, kTolerance);
  EXPECT_NEAR(r.summerWinterDifference, 0.0f, kTolerance);
}

TEST(ComputeSoilTemperature, HemisphereDecidesTheSummerMonths) {
  constexpr Months kSouthern = {20, 18, 12, 6, 2, 0, -1, 1, 4, 9, 14, 19};
  SoilTemperatures asNorth;
  const TemperatureRegimeFlags northFlags = Compute(kFc, kFcd, kSouthern, 'N', asNorth);
  // Coded north, the cold June to August months become the summer, and the
  // damping pushes summer and winter further apart instead of together.
  EXPECT_NEAR(asNorth.summerSoilTemperature, -0.73f, kTolerance);
  // December to February average 19, with FC 21.5, and half the damped part of 19 adds 3.23.
  EXPECT_NEAR(asNorth.winterSoilTemperature, 24.73f, kTolerance);
  EXPECT_NEAR(asNorth.summerWinterDifference, -25.46f, kTolerance);
  EXPECT_EQ(northFlags, Flags({4}));
  // The lower-case 's' is included because the letter is matched by case.
  for (const char letter : {' ', 'X', 's'}) {
    SoilTemperatures other;
    EXPECT_EQ(Compute(kFc, kFcd, kSouthern, letter, other), northFlags) << letter;
    EXPECT_EQ(other.summerSoilTemperature, asNorth.summerSoilTemperature) << letter;
    EXPECT_EQ(other.winterSoilTemperature, asNorth.winterSoilTemperature) << letter;
  }
}

TEST(ClassifyTemperatureRegime, LaterFlagOverridesEarlier) {
  struct Case {
    TemperatureRegimeFlags flags;
    smr::TemperatureRegime regime;
  };
  const Case kCases[] = {
      {Flags({}), {smr::TemperatureClass::None, false}},
      {Flags({1}), {smr::TemperatureClass::Pergelic, false}},
      {Flags({2}), {smr::TemperatureClass::Cryic, false}},
      {Flags({1, 3}), {smr::TemperatureClass::Frigid, false}},
      {Flags({1, 7}), {smr::TemperatureClass::Frigid, true}},
      {Flags({5}), {smr::TemperatureClass::Thermic, false}},
      {Flags({6}), {smr::TemperatureClass::Hyperthermic, false}},
      {Flags({9}), {smr::TemperatureClass::Thermic, true}},
      {Flags({6, 8}), {smr::TemperatureClass::Mesic, true}},  // an iso flag beats any plain one
      {Flags({8, 10}), {smr::TemperatureClass::Hyperthermic, true}},
  };
  for (const Case& c : kCases) {
    // These cases carry no label, so the expected class number and iso mark identify the one that
    // failed.
    EXPECT_EQ(ClassifyTemperatureRegime(c.flags), c.regime)
        << static_cast<int>(c.regime.kind) << c.regime.iso;
  }
}

}  // namespace
}  // namespace smr::climate
