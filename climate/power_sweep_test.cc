// The large sweep of the power against MPFR, over the arguments the
// evapotranspiration formulas form; built in the normal build only.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "climate/pet.h"
#include "climate/power.h"
#include "tests/power_reference.h"

namespace smr::climate {
namespace {

std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Every text a five-column temperature field can hold (no point, or the point
// after any digit), in °C and in °F converted.
TEST(PowerSweep, HeatTermOfEveryFieldText) {
  const std::vector<float> temperatures = ReachableTemperatures(true);
  ASSERT_GT(temperatures.size(), 20000u);
  for (const float t : temperatures) {
    const float x = t / 5.0f;
    const std::uint32_t expected = Bits(ReferencePower(x, 1.514f));
    EXPECT_EQ(Bits(Power(x, 1.514f)), expected) << "T = " << t;
    EXPECT_EQ(Bits(HeatTerm(t)), expected) << "T = " << t;  // the model's table
  }
}

constexpr int kShards = 4;
constexpr int kYearsPerShard = 60000;
constexpr int kNeighbours = 32;  // floats on each side of a base, for the midpoint search

class PowerSweepShard : public ::testing::TestWithParam<int> {};

// Random station-years of reachable temperatures: a seasonal curve with noise,
// one year in eight without any season. Each month of the formula range gives
// its (10 T / I)^a, checked against MPFR; then the floats next to its base,
// with the same exponent, are sieved by the fast path's own bound for the
// ones next to a midpoint, and those are checked too.
TEST_P(PowerSweepShard, UnadjustedValuesOfRandomYears) {
  static const std::vector<float> kReachable = ReachableTemperatures(false);
  constexpr std::array<float, 12> kSeason = {-1.0f, -0.9f, -0.5f, 0.0f, 0.5f,  0.9f,
                                             1.0f,  0.9f,  0.5f,  0.0f, -0.5f, -0.9f};
  std::mt19937 rng(1000u + static_cast<std::uint32_t>(GetParam()));
  std::uniform_real_distribution<float> mean(-30.0f, 35.0f);
  std::uniform_real_distribution<float> amplitude(0.0f, 25.0f);
  std::uniform_real_distribution<float> noise(-3.0f, 3.0f);
  std::uniform_real_distribution<float> any(-40.0f, 100.0f);
  long checked = 0;
  long nearMidpoint = 0;
  for (int year = 0; year < kYearsPerShard; ++year) {
    std::array<float, 12> t{};
    const bool seasonal = rng() % 8 != 0;
    const float mu = mean(rng);
    const float a = amplitude(rng);
    for (std::size_t m = 0; m < 12; ++m) {
      const float target = seasonal ? mu + a * kSeason[m] + noise(rng) : any(rng);
      const auto it = std::lower_bound(kReachable.begin(), kReachable.end(), target);
      t[m] = target <= 0.0f || it == kReachable.end() ? -1.0f : *it;
    }
    // The heat index and the exponent as the model forms them.
    float heatIndex = 0.0f;
    for (const float v : t)
      if (v > 0.0f) heatIndex += Power(v / 5.0f, 1.514f);
    const float i2 = heatIndex * heatIndex;
    const float i3 = heatIndex * heatIndex * heatIndex;
    const float exponent = 6.75e-7f * i3 - 7.71e-5f * i2 + 0.01792f * heatIndex + 0.49239f;
    bool searched = false;  // one month's neighbours per year
    for (const float v : t) {
      if (!(v > 0.0f && v < 26.5f)) continue;
      const float x = 10.0f * v / heatIndex;
      ASSERT_EQ(Bits(Power(x, exponent)), Bits(ReferencePower(x, exponent)))
          << x << " ^ " << exponent;
      ++checked;
      if (searched) continue;
      searched = true;
      float near = x;
      for (int k = 0; k < 2 * kNeighbours; ++k) {
        near = k == kNeighbours ? x : std::nextafter(near, k < kNeighbours ? 0.0f : 1e30f);
        float result = 0.0f, below = 0.0f, above = 0.0f;
        if (detail::TryFastPower(near, exponent, result, below, above)) continue;
        ASSERT_EQ(Bits(Power(near, exponent)), Bits(ReferencePower(near, exponent)))
            << near << " ^ " << exponent;
        ++nearMidpoint;
      }
    }
  }
  EXPECT_GT(checked, kYearsPerShard * 3L);
  EXPECT_GT(nearMidpoint, 3L);
  std::printf("shard %d: %ld values checked, %ld arguments next to a midpoint\n", GetParam(),
              checked, nearMidpoint);
}

INSTANTIATE_TEST_SUITE_P(Shards, PowerSweepShard, ::testing::Range(0, kShards));

}  // namespace
}  // namespace smr::climate
