#include "climate/pet.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "climate/power.h"

namespace smr::climate {
namespace {

using Months = std::array<float, 12>;

// Worked values are given to two decimals.
constexpr float kTolerance = 0.01f;

constexpr Months kContinental = {-5, -3, 1, 3, 9, 14, 18, 17, 12, 7, 1, -3};
constexpr Months kHot = {26, 26.5f, 27, 27, 27.5f, 27, 26.5f, 26.5f, 26, 26, 26, 26};
// The equator row of the northern factors and the 5° row of the southern ones.
constexpr Months kEquatorFactors = {1.04f, 0.94f, 1.04f, 1.01f, 1.04f, 1.01f,
                                    1.04f, 1.04f, 1.01f, 1.04f, 1.01f, 1.04f};
constexpr Months kSouth5Factors = {1.06f, 0.95f, 1.04f, 1.00f, 1.02f, 0.99f,
                                   1.02f, 1.03f, 1.00f, 1.05f, 1.03f, 1.06f};

Months Pet(const Months& temperature, std::int32_t degrees, std::int32_t minutes, char hemisphere) {
  Months pet;
  pet.fill(-99.0f);  // every element must be written
  ComputeMonthlyPet(temperature, degrees, minutes, pet, hemisphere);
  return pet;
}

void ExpectMonths(const Months& actual, const Months& expected, const char* label) {
  for (std::size_t m = 0; m < 12; ++m)
    EXPECT_NEAR(actual[m], expected[m], kTolerance) << label << " month " << m + 1;
}

TEST(ComputeMonthlyPet, ContinentalYearNorthAndSouth) {
  ExpectMonths(Pet(kContinental, 40, 30, 'N'),
               {0, 0, 6.66f, 19.87f, 61.44f, 93.29f, 119.65f, 105.43f, 67.28f, 37.68f, 5.37f, 0},
               "40 30 N");
  ExpectMonths(Pet(kContinental, 41, 0, 'S'),
               {0, 0, 6.92f, 16.55f, 42.37f, 57.47f, 78.20f, 82.20f, 64.70f, 45.34f, 7.82f, 0},
               "41 0 S");
}

TEST(ComputeMonthlyPet, HotYearNearTheEquatorSouth) {
  // 26 °C still takes the formula, 26.5 °C and above the table.
  const Months unadjusted = {124.10f, 135.0f, 139.5f,  139.5f,  143.7f,  139.5f,
                             135.0f,  135.0f, 124.10f, 124.10f, 124.10f, 124.10f};
  const Months pet = Pet(kHot, 2, 30, 'S');
  EXPECT_NEAR(pet[0], 130.31f, kTolerance);
  // 2°30' S lies halfway between the equator and 5° S.
  Months expected;
  for (std::size_t m = 0; m < 12; ++m)
    expected[m] = unadjusted[m] * (kEquatorFactors[m] + kSouth5Factors[m]) / 2.0f;
  ExpectMonths(pet, expected, "2 30 S");
}

TEST(ComputeMonthlyPet, HighTemperatureTableHasNoInterpolation) {
  struct Case {
    float t;
    float unadjusted;
  };
  const Case kCases[] = {
      {26.5f, 135.0f}, {26.99f, 135.0f}, {27.0f, 139.5f},  {27.4f, 139.5f}, {27.5f, 143.7f},
      {33.2f, 177.2f}, {37.5f, 185.0f},  {37.99f, 185.0f}, {38.0f, 185.0f}, {45.0f, 185.0f},
  };
  for (const Case& c : kCases) {
    // Only January is warm; 0 °C months add no heat and get no PET.
    const Months pet = Pet({c.t, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 'N');
    EXPECT_NEAR(pet[0], c.unadjusted * 1.04f, kTolerance) << c.t;
    for (std::size_t m = 1; m < 12; ++m) EXPECT_EQ(pet[m], 0.0f) << c.t << " month " << m + 1;
  }
}

TEST(ComputeMonthlyPet, NoWarmMonthGivesZeros) {
  EXPECT_EQ(Pet({0, -1, -5, 0, 0, -0.5f, 0, 0, -20, 0, 0, 0}, 45, 0, 'N'), Months{});
  EXPECT_EQ(Pet(Months{}, 30, 0, 'S'), Months{});
}

TEST(ComputeMonthlyPet, DayLengthFactorByLatitude) {
  // 30 °C every month: an unadjusted 162.1 mm, so PET / 162.1 is the factor.
  constexpr float kUnadjusted = 162.1f;
  struct Case {
    std::int32_t degrees, minutes;
    char hemisphere;
    float january, june;
  };
  const Case kCases[] = {
      {0, 0, 'N', 1.04f, 1.01f},
      {4, 59, 'N', 1.04f, 1.01f},
      {-3, 0, 'N', 1.04f, 1.01f},   // below every row: equator
      {25, 59, 'N', 0.93f, 1.14f},  // the north never interpolates
      {26, 0, 'N', 0.92f, 1.15f},
      {45, 30, 'N', 0.80f, 1.29f},
      {50, 0, 'N', 0.74f, 1.36f},
      {72, 15, 'N', 0.74f, 1.36f},
      {25, 59, ' ', 0.93f, 1.14f},  // any letter but S is north
      {0, 0, 'S', 1.04f, 1.01f},
      {2, 30, 'S', 1.05f, 1.00f},
      {5, 0, 'S', 1.06f, 0.99f},
      {12, 0, 'S', 1.096f, 0.952f},  // 120 of 300 minutes from 10° to 15°
      {41, 0, 'S', 1.275f, 0.77f},
      {42, 0, 'S', 1.28f, 0.76f},
      {47, 30, 'S', 1.335f, 0.705f},  // 90 of 120 minutes from 46° to 48°
      {50, 0, 'S', 1.37f, 0.67f},
      {55, 0, 'S', 1.37f, 0.67f},
  };
  for (const Case& c : kCases) {
    Months hot;
    hot.fill(30.0f);
    const Months pet = Pet(hot, c.degrees, c.minutes, c.hemisphere);
    EXPECT_NEAR(pet[0], kUnadjusted * c.january, kTolerance)
        << c.degrees << " " << c.minutes << " " << c.hemisphere;
    EXPECT_NEAR(pet[5], kUnadjusted * c.june, kTolerance)
        << c.degrees << " " << c.minutes << " " << c.hemisphere;
  }
}

// The table serves the temperatures of one decimal; every other float, next
// to them or beyond, must come from Power: the same bits either way.
TEST(HeatTerm, EqualsThePowerOnAndBesideEveryTenth) {
  const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (int k = 1; k <= 1001; ++k) {
    const float tenth = static_cast<float>(k) / 10.0f;
    for (const float t : {std::nextafter(tenth, 0.0f), tenth, std::nextafter(tenth, 200.0f)})
      ASSERT_EQ(bits(HeatTerm(t)), bits(Power(t / 5.0f, 1.514f))) << "T = " << t;
  }
  for (const float t : {1e-30f, std::numeric_limits<float>::denorm_min(), 0.05f, 0.04999f, 99.95f,
                        150.0f, 1e30f, std::numeric_limits<float>::max()})
    EXPECT_EQ(bits(HeatTerm(t)), bits(Power(t / 5.0f, 1.514f))) << "T = " << t;
  EXPECT_TRUE(std::isnan(HeatTerm(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
}  // namespace smr::climate
