#include "climate/power.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "climate/power_tables.h"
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

// The fast path's tables are their values rounded once: each logarithm the
// double nearest -log2 r and, as the error bound needs, within 2^-60 of it,
// with r a float (so that m r is exact); each power of two the nearest double.
TEST(PowerTables, EntriesAreTheirValuesRounded) {
  for (std::size_t i = 0; i < power_tables::kLog2.size(); ++i) {
    const auto& [r, minusLog2] = power_tables::kLog2[i];
    EXPECT_EQ(static_cast<double>(static_cast<float>(r)), r) << i;
    EXPECT_EQ(minusLog2, -ReferenceLog2(r)) << i;
    if (r == 1.0) {
      EXPECT_EQ(minusLog2, 0.0) << i;
    } else {
      EXPECT_LE(RelativeErrorOfLog2(-minusLog2, r), 0x1p-60) << i;
    }
  }
  for (std::size_t j = 0; j < power_tables::kExp2.size(); ++j) {
    const double exponent =
        static_cast<double>(j) / static_cast<double>(power_tables::kExp2.size());
    EXPECT_EQ(power_tables::kExp2[j], ReferenceExp2(exponent)) << j;
  }
}

// The largest relative error of an approximation over a set of arguments,
// with the argument where it occurs.
template <typename Argument>
struct Worst {
  double error = 0.0;
  Argument at{};
  void See(double e, const Argument& a) {
    if (!(e <= error)) {  // a NaN error is worst of all
      error = e;
      at = a;
    }
  }
};

// The floats whose significand lies at the ends of one of the logarithm's
// intervals (the first two and the last two floats of each), at a few
// exponents, and those nearest 1, where log2 x is smallest.
std::vector<float> AdversarialBases() {
  std::vector<float> bases;
  const auto offset = std::bit_cast<std::uint64_t>(power_tables::kOffset);
  const std::uint64_t count = power_tables::kLog2.size();
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto low = static_cast<float>(std::bit_cast<double>(offset + (i << 44)));
    const auto high = static_cast<float>(std::bit_cast<double>(offset + ((i + 1) << 44)));
    for (const float m : {low, Next(low), std::nextafter(high, 0.0f),
                          std::nextafter(std::nextafter(high, 0.0f), 0.0f)}) {
      for (const int e : {-140, -126, -1, 0, 1, 37, 127}) bases.push_back(std::ldexp(m, e));
    }
  }
  float below = 1.0f;
  float above = 1.0f;
  for (int n = 0; n < 4096; ++n) {
    below = std::nextafter(below, 0.0f);
    above = Next(above);
    bases.push_back(below);
    bases.push_back(above);
  }
  for (const std::uint32_t bits : {1u, 2u, 3u, 0x007fffffu, 0x00800000u, 0x7f7fffffu})
    bases.push_back(std::bit_cast<float>(bits));
  return bases;
}

TEST(PowerFastPath, Log2IsWithinItsBound) {
  EXPECT_EQ(detail::FastLog2(1.0f), 0.0);
  std::vector<float> bases = AdversarialBases();
  std::mt19937 rng(2718u);
  for (int i = 0; i < 100000; ++i)
    bases.push_back(std::bit_cast<float>(1 + static_cast<std::uint32_t>(rng() % 0x7f7fffffu)));
  Worst<float> worst;
  for (const float x : bases) {
    if (x == 1.0f) continue;
    const double l = detail::FastLog2(x);
    worst.See(RelativeErrorOfLog2(l, static_cast<double>(x)), x);
  }
  EXPECT_LE(worst.error, detail::kLog2Error) << "x = " << worst.at;
  std::printf("largest error of log2: %a at x = %a\n", worst.error, static_cast<double>(worst.at));
}

// x^y within its bound where the error is largest: |y log2 x| next to the
// fast path's end (152), where log2 x's error weighs most, on the bases
// above; and 2^y alone at the largest reduced arguments (y = (n + 1/2) /
// 128), besides random arguments.
TEST(PowerFastPath, PowerIsWithinItsBound) {
  struct Arguments {
    float x, y;
  };
  std::vector<Arguments> arguments;
  const std::vector<float> bases = AdversarialBases();
  for (const float x : bases) {
    if (x == 1.0f) continue;
    const double l = std::log2(static_cast<double>(x));
    for (const double t : {151.9, -151.9, 150.0, -150.0, 127.4, -125.4, 64.0, 0.1})
      arguments.push_back({x, static_cast<float>(t / l)});
  }
  for (int n = -151 * 128; n < 151 * 128; n += 7)
    arguments.push_back({2.0f, static_cast<float>((n + 0.5) / 128)});
  std::mt19937 rng(3141u);
  std::uniform_real_distribution<double> anyT(-151.9, 151.9);
  for (int i = 0; i < 50000; ++i) {
    const float x = std::bit_cast<float>(1 + static_cast<std::uint32_t>(rng() % 0x7f7fffffu));
    if (x == 1.0f) continue;
    arguments.push_back({x, static_cast<float>(anyT(rng) / std::log2(static_cast<double>(x)))});
  }
  Worst<Arguments> worst;
  int checked = 0;
  for (const Arguments& a : arguments) {
    // The y rounded to a float may take |t| past the end.
    if (!(std::fabs(static_cast<double>(a.y) * std::log2(static_cast<double>(a.x))) < 151.99))
      continue;
    const double v = detail::FastPowerValue(a.x, a.y);
    worst.See(RelativeErrorOfPower(v, a.x, a.y), a);
    ++checked;
  }
  EXPECT_GT(checked, 150000);
  EXPECT_LE(worst.error, detail::kFastPowerError) << worst.at.x << " ^ " << worst.at.y;
  std::printf("largest error of x^y: %a at %a ^ %a\n", worst.error, static_cast<double>(worst.at.x),
              static_cast<double>(worst.at.y));
}

}  // namespace
}  // namespace smr::climate
