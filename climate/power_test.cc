#include "climate/power.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "tests/power_reference.h"

namespace smr::climate {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Floats compared by their bits: +0 and -0 differ, NaN equals NaN.
std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The float that follows v (v finite, not the largest).
float Next(float v) { return std::nextafter(v, kInf); }

TEST(Power, SpecialArgumentsAndRangeEnds) {
  struct Case {
    float x, y, expected;
  };
  const Case kCases[] = {
      {1.0f, 123.5f, 1.0f},
      {1.0f, -7.0e30f, 1.0f},
      {3.7f, 0.0f, 1.0f},
      {1.0e-40f, -0.0f, 1.0f},
      {2.0f, 10.0f, 1024.0f},
      {4.0f, 0.5f, 2.0f},
      {0.25f, -0.5f, 2.0f},
      {81.0f, 0.75f, 27.0f},
      {2.0f, 127.0f, 0x1p127f},
      {2.0f, 128.0f, kInf},  // 2^128 overflows
      {1.5f, 1.0e6f, kInf},
      {2.0f, -149.0f, 0x1p-149f},
      {2.0f, -150.0f, 0.0f},       // exactly half the smallest subnormal: the even 0
      {0.5f, 149.5f, 0x1p-149f},   // above that half
      {1.0e-45f, 1.0f, 1.0e-45f},  // a subnormal x
      {0x1p-149f, -0.5f, 0x1p74f * std::sqrt(2.0f)},
      {0.0f, 2.0f, kNaN},
      {-2.0f, 2.0f, kNaN},
      {kInf, 2.0f, kNaN},
      {kNaN, 0.0f, kNaN},
      {2.0f, kInf, kNaN},
      {2.0f, kNaN, kNaN},
  };
  for (const Case& c : kCases) {
    const float p = Power(c.x, c.y);
    EXPECT_EQ(Bits(p), Bits(c.expected)) << c.x << " ^ " << c.y << " gave " << p;
    if (!std::isnan(c.expected)) {
      EXPECT_EQ(Bits(p), Bits(ReferencePower(c.x, c.y))) << c.x;
    }
  }
}

// Every temperature that one-decimal input gives, in °C and converted from °F:
// the heat term (T / 5)^1.514 of each, exactly as MPFR rounds it.
TEST(Power, HeatTermOfEveryTemperatureFromOneDecimalInput) {
  const std::vector<float> temperatures = ReachableTemperatures(false);
  ASSERT_GT(temperatures.size(), 2700u);
  EXPECT_LT(temperatures.front(), 0.1f);  // 32.1 °F
  EXPECT_EQ(temperatures.back(), 99.9f);
  for (const float t : temperatures) {
    const float x = t / 5.0f;
    EXPECT_EQ(Bits(Power(x, 1.514f)), Bits(ReferencePower(x, 1.514f))) << "T = " << t;
  }
}

// Exact ties: x = Z^q 2^(q j), y = p / q with Z^p an odd 25-bit number, so that
// x^y = Z^p 2^(p j) lies halfway between two floats; the even one is taken.
TEST(Power, ExactMidpointsRoundToEven) {
  int ties = 0;
  for (std::uint64_t q = 1; q <= 8; q *= 2)
    for (std::uint64_t z = 3; z < 4096; z += 2) {
      std::uint64_t x = 1;
      for (std::uint64_t i = 0; i < q; ++i) x *= z;
      if (x >= (1u << 24)) break;
      std::uint64_t zp = z;
      for (std::uint64_t p = 1; zp < (1u << 25); ++p, zp *= z) {
        if (zp < (1u << 24) || (q > 1 && p % 2 == 0)) continue;
        for (const int j : {-3, 0, 2}) {
          const float fx = std::ldexp(static_cast<float>(x), j * static_cast<int>(q));
          const float fy = static_cast<float>(p) / static_cast<float>(q);
          const float below = std::ldexp(static_cast<float>(zp - 1), j * static_cast<int>(p));
          const float even = (Bits(below) & 1u) == 0 ? below : Next(below);
          const float power = Power(fx, fy);
          EXPECT_EQ(Bits(power), Bits(even)) << fx << " ^ " << fy;
          EXPECT_EQ(Bits(power), Bits(ReferencePower(fx, fy))) << fx << " ^ " << fy;
          ++ties;
        }
      }
    }
  EXPECT_GT(ties, 100);
}

// Squares and cubes of 24-bit integers X that fall nearest a midpoint without
// being one (an odd power of 2 divides X^2 - m, X^3 - m exactly only when X^3 =
// m), found in integers: far inside the fast path's 2^-42, down to 2^-70.
TEST(Power, NearMidpointsOfSquaresAndCubes) {
  __extension__ using Wide = unsigned __int128;
  int cases = 0;
  for (std::uint64_t n = 1u << 23; n < (1u << 24); ++n) {
    const Wide square = Wide{n} * n;
    const Wide cube = square * n;
    for (const auto& [value, exponent] : {std::pair<Wide, int>{square, 2}, {cube, 3}}) {
      const int bits = 128 - (static_cast<std::uint64_t>(value >> 64) != 0
                                  ? std::countl_zero(static_cast<std::uint64_t>(value >> 64))
                                  : 64 + std::countl_zero(static_cast<std::uint64_t>(value)));
      const int dropped = bits - 24;  // bits below the float's last place
      const Wide half = Wide{1} << (dropped - 1);
      const Wide rest = value & ((Wide{1} << dropped) - 1);
      const Wide distance = rest > half ? rest - half : half - rest;
      if (distance == 0 || distance > (Wide{1} << (dropped - 19))) continue;
      const float x = std::ldexp(static_cast<float>(n), -23);
      const float y = static_cast<float>(exponent);
      EXPECT_EQ(Bits(Power(x, y)), Bits(ReferencePower(x, y))) << x << " ^ " << y;
      ++cases;
    }
  }
  EXPECT_GT(cases, 20);
}

// The exact comparison alone, next to x^y: the correctly rounded float, its
// neighbours and the midpoints between them, for random arguments.
TEST(Power, ExactComparisonAgreesWithMpfr) {
  std::mt19937 rng(141u);
  std::uniform_real_distribution<float> base(0.01f, 50.0f);
  std::uniform_real_distribution<float> exponent(0.4f, 9.0f);
  int compared = 0;
  for (int i = 0; i < 300; ++i) {
    const float x = i % 3 == 0
                        ? std::bit_cast<float>(static_cast<std::uint32_t>(rng() % 0x7f000000u))
                        : base(rng);
    const float y =
        i % 3 == 0 ? std::ldexp(exponent(rng), static_cast<int>(rng() % 9) - 8) : exponent(rng);
    const float r = ReferencePower(x, y);
    if (!(r > 0.0f) || !std::isfinite(Next(r))) continue;
    const float lower = std::nextafter(r, 0.0f);
    for (const double m : {double{lower}, (double{lower} + r) / 2, double{r},
                           (double{r} + Next(r)) / 2, double{Next(r)}}) {
      if (!(m > 0.0)) continue;
      const int expected = ReferenceCompare(x, y, m);
      ASSERT_NE(expected, 2) << x << " ^ " << y << " against " << m;
      EXPECT_EQ(detail::CompareExactPower(x, y, m), expected)
          << x << " ^ " << y << " against " << m;
      ++compared;
    }
  }
  // Exactly equal: powers of two, squares, and a root.
  EXPECT_EQ(detail::CompareExactPower(2.0f, 0x1p-3f * 24.0f, 8.0), 0);
  EXPECT_EQ(detail::CompareExactPower(3.0f, 2.0f, 9.0), 0);
  EXPECT_EQ(detail::CompareExactPower(0x1p-100f, -1.5f, 0x1p150), 0);
  EXPECT_EQ(detail::CompareExactPower(14641.0f, 1.75f, 19487171.0), 0);  // 11^7
  EXPECT_EQ(detail::CompareExactPower(14641.0f, 1.75f, 19487171.5), -1);
  EXPECT_GT(compared, 1000);
}

// Random arguments over the whole range, each path against MPFR.
TEST(Power, AgreesWithMpfrOnRandomArguments) {
  std::mt19937_64 rng(20250101u);
  int fastDecided = 0;
  for (int i = 0; i < 20000; ++i) {
    const float x = std::bit_cast<float>(static_cast<std::uint32_t>(1 + rng() % 0x7f7fffffu));
    // y such that x^y stays mostly within the float range.
    const double span = 150.0 / std::max(std::fabs(std::log2(static_cast<double>(x))), 1e-3);
    const float y =
        static_cast<float>(span * (static_cast<double>(rng() % 2000001) / 1000000.0 - 1.0));
    const float expected = ReferencePower(x, y);
    EXPECT_EQ(Bits(Power(x, y)), Bits(expected)) << x << " ^ " << y;
    float result = 0.0f, below = 0.0f, above = 0.0f;
    if (detail::TryFastPower(x, y, result, below, above)) {
      EXPECT_EQ(Bits(result), Bits(expected)) << x << " ^ " << y;
      ++fastDecided;
    } else {
      EXPECT_EQ(Next(below), above) << x << " ^ " << y;
      EXPECT_TRUE(expected == below || expected == above) << x << " ^ " << y;
    }
  }
  EXPECT_GT(fastDecided, 19900);
}

}  // namespace
}  // namespace smr::climate
