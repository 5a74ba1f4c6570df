#include "climate/power.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// The proof below counts on every double operation being rounded once to
// double, to nearest, and on nothing being fused or reordered.
#include "climate/ieee_arithmetic.h"
#include "climate/power_tables.h"

// Method
// ------
// Fast path, in double precision; u = 2^-53, the rounding error of one
// operation (every bound below is relative unless it says otherwise).
//
// log2 x. x = 2^k m with m in [kOffset, 2 kOffset), kOffset = 0x1.668p-1, is
// read from x's bits: m lies in one of 256 intervals, whose table entry holds
// a float r near 1 / m and T = -log2 r rounded (tools/make_power_tables.py
// makes them). With z = m r - 1, exact (m and r have 24 bits) and |z| <=
// 2^-9 (static_assert below),
//   log2 x = k + T + log2(1 + z),  log2(1 + z) ~ c1 z + R,
//   R = c2 z^2 + ... + c6 z^6,  c_n = (-1)^(n+1) / (n ln 2),
// evaluated as ((k + T) + c1 z) + R.
//   - Tables: T is within 2^-60 |T| (r was chosen so); r = 1 and T = 0 for
//     the interval holding 1.
//   - Approximation: the series' tail after z^6 is below |z|^7 / (7 ln 2) /
//     (1 - |z|), 0.08 u of |log2(1 + z)| >= 0.999 |z| / ln 2.
//   - Evaluation: c1 (rounded, 0.7 u) times z (1 u) is within 1.7 u of c1 z,
//     at most 1.002 |log2(1 + z)|; |R| < 0.001 |log2(1 + z)| (|c2| z^2
//     dominates) and the rounded coefficients and six operations put it
//     within 6 u of itself.
//   - Sums: in the interval of 1 with k = 0, k + T = 0 and log2 x = log2(1 +
//     z): 1.7 u + 0.08 u + 0.006 u + 1 u (the last sum) < 2.8 u. Elsewhere
//     with k = 0, |T| <= 2.01 |log2 x| and |log2(1 + z)| <= 1.01 |log2 x|
//     (the generator checks both): 2.01 * 2^-60 + 1.01 * 1.8 u + 2 u (two
//     sums) < 3.9 u. For k != 0, |log2 x| >= 1 - 0.5142, so the three sums
//     (k + T within 1.006 |log2 x|) and the rest stay below 3.1 u.
//   So log2 x is within 3.9 u < kLog2Error = 4 u, and t = y log2 x, one
//   product more, within 5.01 u: at most 762 u absolutely, since the fast path
//   goes on only for |t| < 152 (beyond, see below). 128 t is computed as
//   (128 y) log2 x, the same value scaled exactly.
//
// 2^t. n = round(128 t), by adding and subtracting 1.5 2^52; r = 128 t - n
// is exact (|r| <= 1/2, at most |128 t| unless n = 0). With n = 128 k + j,
// 0 <= j < 128,
//   2^t = 2^k 2^(j/128) (1 + w),  w ~ b1 r + ... + b4 r^4,  b_n = (ln 2 / 128)^n / n!,
// and s = 2^k 2^(j/128) is the table's entry with k added to its exponent
// (exact); v = s + s w.
//   - Table: 2^(j/128) within 1 u.
//   - Approximation: the tail after r^4 is below (ln 2 / 256)^5 / 120 * 1.001,
//     11 u of 2^(r / 128) >= 0.997.
//   - Evaluation: |w| <= 2^(1/256) - 1 < 0.0028; b1 (0.72 u) times r (1 u),
//     the rest (below 0.0014 |w|, within 6 u) and their sum (1 u) put w
//     within 0.008 u; then s w (0.003 u) and the sum (1 u).
//   So v is within 13 u of 2^t computed (x^y within 762 u of t), and so of
//   x^y within 2^(762 u) - 1 + 13 u < 542 u < 2^-43.9 < kFastPowerError.
// v (1 - 2^-42) and v (1 + 2^-42), rounded to double, still enclose x^y; when
// both round to the same float, so does x^y, since rounding to float is
// monotonic. A computed t >= 129 means x^y >= 2^128, beyond the overflow
// threshold 2^128 - 2^103: +infinity; t <= -152 means x^y < 2^-151, below half
// the smallest subnormal: 0. No double overflows or underflows in between.
//
// Exact path. Otherwise x^y lies within 2^-42 of the midpoint m between two
// adjacent floats, and the sign of x^y - m decides (a tie goes to the float
// with the even significand). That sign is the sign of
//   D = y ln x - ln m,
// which is computed in binary fixed point with P fractional bits and an error
// bound counted in units of 2^-P, from ln 2 and the logarithms of two ratios
// of small integers, each as 2 atanh(s) summed term by term (s <= 1/3). When
// |D| exceeds the bound its sign is certain; otherwise P is doubled. Unless
// x^y equals m exactly, D is not 0 and the loop ends (at a P near
// -log2 |D|). Whether x^y = m is decided first, in integers: with
// x = X 2^a, m = M 2^b (X, M odd) and y = p / q in lowest terms (q a power of
// two), x^y = m exactly when X^p = M^q and a p = b q; for p > 0 the first
// holds exactly when X = Z^q and M = Z^p for an integer Z, for p < 0 when
// X = M = 1.

namespace smr::climate {

namespace {

constexpr double kUnitError = 0x1p-42;  // the fast path's enclosure, relative
static_assert(detail::kFastPowerError <= kUnitError / 2);
constexpr double kLn2 = 0x1.62e42fefa39efp-1;  // ln 2 rounded to double
constexpr double kInvLn2 = 0x1.71547652b82fep0;
// The midpoint between the largest float and 2^128: from here x^y rounds to +infinity.
constexpr double kOverflowThreshold = 0x1.ffffffp127;

using power_tables::kExp2;
using power_tables::kLog2;

constexpr std::uint64_t kOffsetBits = std::bit_cast<std::uint64_t>(power_tables::kOffset);
constexpr int kIntervalShift = 44;  // the 8 significand bits above these: 256 intervals
constexpr std::size_t kIntervalOfOne = 153;
constexpr std::uint64_t kExponentBits = ~((std::uint64_t{1} << 52) - 1);
static_assert(kLog2.size() == std::size_t{1} << (52 - kIntervalShift));
static_assert(kOffsetBits + (kIntervalOfOne << kIntervalShift) < std::bit_cast<std::uint64_t>(1.0));
static_assert(kOffsetBits + ((kIntervalOfOne + 1) << kIntervalShift) >
              std::bit_cast<std::uint64_t>(1.0));
static_assert(kLog2[kIntervalOfOne].inverse == 1.0 && kLog2[kIntervalOfOne].minusLog2 == 0.0);
static_assert(kExp2.size() == 128);
static_assert(kExp2[0] == 1.0 && kExp2[64] == 0x1.6a09e667f3bcdp0);  // sqrt 2 rounded

// The largest |z| = |m r - 1| over every float significand m of every
// interval, or 1 when an r is not a float (m r would not be exact). Exact in
// double: m and r have 24 bits.
constexpr double LargestReducedArgument() {
  double largest = 0.0;
  for (std::size_t i = 0; i < kLog2.size(); ++i) {
    const double r = kLog2[i].inverse;
    if (static_cast<double>(static_cast<float>(r)) != r) return 1.0;
    const double low = std::bit_cast<double>(kOffsetBits + (i << kIntervalShift));
    const double high = std::bit_cast<double>(kOffsetBits + ((i + 1) << kIntervalShift));
    const double last = high - (high <= 1.0 ? 0x1p-24 : 0x1p-23);
    for (const double z : {low * r - 1.0, last * r - 1.0}) largest = std::max({largest, z, -z});
  }
  return largest;
}
static_assert(LargestReducedArgument() <= 0x1p-9);

// c_n = (-1)^(n+1) / (n ln 2) for n = 1 to 6, each the rounded 1 / ln 2 divided by n.
constexpr std::array<double, 6> Log2Coefficients() {
  std::array<double, 6> c{};
  for (std::size_t n = 1; n <= c.size(); ++n)
    c[n - 1] = (n % 2 == 1 ? kInvLn2 : -kInvLn2) / static_cast<double>(n);
  return c;
}
constexpr std::array<double, 6> kLog2Series = Log2Coefficients();
static_assert(kLog2Series[0] == kInvLn2 && kLog2Series[1] == -kInvLn2 / 2);

// b_n = (ln 2 / 128)^n / n! for n = 1 to 4: (ln 2)^n / n!, each the previous
// times the rounded ln 2 divided by n, then scaled by 128^-n (exact).
constexpr std::array<double, 4> Exp2Coefficients() {
  std::array<double, 4> b{};
  double term = 1.0;
  double scale = 1.0;
  for (std::size_t n = 1; n <= b.size(); ++n) {
    term = term * kLn2 / static_cast<double>(n);
    scale *= 0x1p-7;
    b[n - 1] = term * scale;
  }
  return b;
}
constexpr std::array<double, 4> kExp2Series = Exp2Coefficients();
static_assert(kExp2Series[0] == kLn2 / 128);

// log2 x for finite x > 0, within kLog2Error.
[[gnu::always_inline]] inline double Log2(float x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(static_cast<double>(x));
  // x = 2^k m with m in [kOffset, 2 kOffset): k from the exponent of x / kOffset.
  const std::uint64_t shifted = bits - kOffsetBits;
  const auto k = static_cast<double>(static_cast<std::int64_t>(shifted) >> 52);
  const double m = std::bit_cast<double>(bits - (shifted & kExponentBits));
  const power_tables::Log2Entry& entry = kLog2[(shifted >> kIntervalShift) % kLog2.size()];
  const double z = m * entry.inverse - 1.0;
  const double z2 = z * z;
  const double z4 = z2 * z2;
  const std::array<double, 6>& c = kLog2Series;
  // The small terms first, the largest last.
  const double rest = z2 * (c[1] + c[2] * z) + z4 * ((c[3] + c[4] * z) + z2 * c[5]);
  return ((k + entry.minusLog2) + c[0] * z) + rest;
}

// 2^(t128 / 128) for |t128| < 152 * 128.
[[gnu::always_inline]] inline double Exp2(double t128) {
  constexpr double kShift = 0x1.8p52;  // adding it rounds t128 to an integer n
  const double shifted = t128 + kShift;
  const double r = t128 - (shifted - kShift);
  const std::uint64_t n =
      std::bit_cast<std::uint64_t>(shifted) - std::bit_cast<std::uint64_t>(kShift);
  // 2^(n / 128): 2^(j / 128) with n's quotient by 128 added to its exponent.
  const double s =
      std::bit_cast<double>(std::bit_cast<std::uint64_t>(kExp2[n % 128]) + ((n >> 7) << 52));
  const std::array<double, 4>& b = kExp2Series;
  const double r2 = r * r;
  const double w = b[0] * r + r2 * ((b[1] + b[2] * r) + r2 * b[3]);
  return s + s * w;
}

// Round to nearest float, +infinity from the overflow threshold on (the
// conversion alone would leave that to the implementation).
float RoundToFloat(double v) {
  if (v >= kOverflowThreshold) return std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// Whether the enclosure v (1 -+ 2^-42) of x^y rounds to one float, with that
// float, or the floats it rounds to (as `below` and `above`).
bool Enclose(double v, float& result, float& below, float& above) {
  below = RoundToFloat(v * (1.0 - kUnitError));
  above = RoundToFloat(v * (1.0 + kUnitError));
  result = below;
  return below == above;
}

// The fast path of Power: see detail::TryFastPower.
[[gnu::always_inline]] inline bool FastPower(float x, float y, float& result, float& below,
                                             float& above) {
  const double t128 = static_cast<double>(y) * 128.0 * Log2(x);  // 128 y log2 x
  if (t128 > -125.5 * 128 && t128 < 127.5 * 128) {
    // x^y and v are normal floats: rounding v drops the low 29 bits of its
    // significand, and the enclosure reaches less than 2^11 ulps of v on each
    // side. Unless a midpoint (dropped bits 2^28) lies within 2^12 ulps, both
    // ends round as v does.
    const double v = Exp2(t128);
    constexpr std::uint64_t kDropped = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t kNearMidpoint = (std::uint64_t{1} << 28) - (std::uint64_t{1} << 12);
    if ((std::bit_cast<std::uint64_t>(v) & kDropped) - kNearMidpoint > (std::uint64_t{1} << 13)) {
      result = static_cast<float>(v);
      return true;
    }
    return Enclose(v, result, below, above);
  }
  if (t128 >= 129.0 * 128) {
    result = std::numeric_limits<float>::infinity();
    return true;
  }
  if (t128 <= -152.0 * 128) {
    result = 0.0f;
    return true;
  }
  return Enclose(Exp2(t128), result, below, above);
}

// ---- Exact path ----

constexpr std::uint64_t kFractionBits = (std::uint64_t{1} << 52) - 1;

// A natural number in 32-bit limbs, least significant first, no leading zero limb.
using Natural = std::vector<std::uint32_t>;

void Trim(Natural& a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

Natural FromU64(std::uint64_t v) {
  Natural a{static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
  Trim(a);
  return a;
}

int Compare(const Natural& a, const Natural& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

Natural Add(const Natural& a, const Natural& b) {
  Natural sum(std::max(a.size(), b.size()) + 1, 0);
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < sum.size(); ++i) {
    carry += (i < a.size() ? a[i] : 0u);
    carry += (i < b.size() ? b[i] : 0u);
    sum[i] = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
  Trim(sum);
  return sum;
}

// a - b for a >= b.
Natural Subtract(const Natural& a, const Natural& b) {
  Natural difference(a.size(), 0);
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::int64_t d = static_cast<std::int64_t>(a[i]) - borrow -
                     static_cast<std::int64_t>(i < b.size() ? b[i] : 0u);
    borrow = d < 0 ? 1 : 0;
    if (d < 0) d += std::int64_t{1} << 32;
    difference[i] = static_cast<std::uint32_t>(d);
  }
  Trim(difference);
  return difference;
}

Natural Multiply(const Natural& a, const Natural& b) {
  if (a.empty() || b.empty()) return {};
  Natural product(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      carry += static_cast<std::uint64_t>(a[i]) * b[j] + product[i + j];
      product[i + j] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    product[i + b.size()] = static_cast<std::uint32_t>(carry);
  }
  Trim(product);
  return product;
}

// floor(a / d) for 0 < d < 2^32.
Natural DivideSmall(const Natural& a, std::uint32_t d) {
  Natural quotient(a.size(), 0);
  std::uint64_t remainder = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    remainder = (remainder << 32) | a[i];
    quotient[i] = static_cast<std::uint32_t>(remainder / d);
    remainder %= d;
  }
  Trim(quotient);
  return quotient;
}

Natural ShiftLeft(const Natural& a, std::uint32_t bits) {
  if (a.empty()) return {};
  const std::size_t limbs = bits / 32;
  const std::uint32_t rest = bits % 32;
  Natural shifted(a.size() + limbs + 1, 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::uint64_t v = static_cast<std::uint64_t>(a[i]) << rest;
    shifted[i + limbs] |= static_cast<std::uint32_t>(v);
    shifted[i + limbs + 1] |= static_cast<std::uint32_t>(v >> 32);
  }
  Trim(shifted);
  return shifted;
}

// floor(a / 2^bits).
Natural ShiftRight(const Natural& a, std::uint32_t bits) {
  const std::size_t limbs = bits / 32;
  const std::uint32_t rest = bits % 32;
  if (limbs >= a.size()) return {};
  Natural shifted(a.size() - limbs, 0);
  for (std::size_t i = 0; i < shifted.size(); ++i) {
    std::uint64_t v = a[i + limbs];
    if (i + limbs + 1 < a.size()) v |= static_cast<std::uint64_t>(a[i + limbs + 1]) << 32;
    shifted[i] = static_cast<std::uint32_t>(v >> rest);
  }
  Trim(shifted);
  return shifted;
}

// A signed fixed-point value: magnitude / 2^P.
struct Fixed {
  bool negative = false;
  Natural magnitude;
};

Fixed Sum(const Fixed& a, const Fixed& b) {
  if (a.negative == b.negative) return {a.negative, Add(a.magnitude, b.magnitude)};
  if (Compare(a.magnitude, b.magnitude) >= 0)
    return {a.negative, Subtract(a.magnitude, b.magnitude)};
  return {b.negative, Subtract(b.magnitude, a.magnitude)};
}

std::uint64_t Magnitude(std::int64_t k) {
  return k < 0 ? 0 - static_cast<std::uint64_t>(k) : static_cast<std::uint64_t>(k);
}

Fixed Scaled(const Fixed& a, std::int64_t k) {
  return {a.negative != (k < 0), Multiply(a.magnitude, FromU64(Magnitude(k)))};
}

// A value in fixed point with its error bound in units of 2^-P.
struct Bounded {
  Fixed value;
  Natural error;
};

// ln((d + n) / (d - n)) = 2 atanh(n / d) for 0 <= n < d / 3, d < 2^32. With
// S = s 2^P truncated (error below 1) and Z = S^2 / 2^P truncated (below 2,
// as s <= 1/3), the term T_j ~ s^(2j+1) 2^P is off by e_j <= e_(j-1) / 9 +
// 2/3 + 1 < 2 units and T_j / (2j + 1), truncated, by less than 2; the series
// stops at the first T_j = 0, when what is left of it is below 1 unit. So
// atanh is within 2 + 2J units for J terms after the first, ln within twice that.
Bounded LogOfRatio(std::uint64_t n, std::uint32_t d, std::uint32_t precision) {
  const Natural s = DivideSmall(ShiftLeft(FromU64(n), precision), d);
  const Natural z = ShiftRight(Multiply(s, s), precision);
  Natural sum = s;
  Natural term = s;
  std::uint64_t terms = 0;
  for (std::uint32_t j = 1;; ++j) {
    term = ShiftRight(Multiply(term, z), precision);
    if (term.empty()) break;
    sum = Add(sum, DivideSmall(term, 2 * j + 1));
    ++terms;
  }
  return {{false, ShiftLeft(sum, 1)}, FromU64(4 + 4 * terms)};
}

// The odd integer and the exponent of a positive normal double: v = odd 2^exponent.
struct Dyadic {
  std::uint64_t odd;
  std::int32_t exponent;
};

Dyadic OddPart(double v) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  const std::uint64_t significand = (bits & kFractionBits) | (std::uint64_t{1} << 52);
  const int zeros = std::countr_zero(significand);
  return {significand >> zeros, static_cast<std::int32_t>((bits >> 52) & 0x7ff) - 1075 +
                                    static_cast<std::int32_t>(zeros)};
}

// ln v for v = odd 2^exponent: exponent' ln 2 + ln(odd / 2^b) with
// 2^b <= odd < 2^(b+1) and exponent' = exponent + b.
Bounded LogOf(const Dyadic& v, const Bounded& ln2, std::uint32_t precision) {
  const std::int32_t b = static_cast<std::int32_t>(std::bit_width(v.odd)) - 1;
  const std::uint64_t low = std::uint64_t{1} << b;
  const Bounded mantissa =
      LogOfRatio(v.odd - low, static_cast<std::uint32_t>(v.odd + low), precision);
  const std::int64_t e = std::int64_t{v.exponent} + b;
  return {Sum(Scaled(ln2.value, e), mantissa.value),
          Add(Multiply(ln2.error, FromU64(Magnitude(e))), mantissa.error)};
}

// The sign of y ln x - ln m at P fractional bits; 0 when the bound cannot tell.
int CompareAtPrecision(const Dyadic& x, const Dyadic& y, bool yNegative, const Dyadic& m,
                       std::uint32_t precision) {
  const Bounded ln2 = LogOfRatio(1, 3, precision);
  const Bounded lnX = LogOf(x, ln2, precision);
  const Bounded lnM = LogOf(m, ln2, precision);
  // y ln x = odd(y) ln x 2^exponent(y), the shift truncating toward zero.
  const std::int64_t oddY =
      yNegative ? -static_cast<std::int64_t>(y.odd) : static_cast<std::int64_t>(y.odd);
  Fixed product = Scaled(lnX.value, oddY);
  Natural error = Multiply(lnX.error, FromU64(y.odd));
  if (y.exponent >= 0) {
    const auto shift = static_cast<std::uint32_t>(y.exponent);
    product.magnitude = ShiftLeft(product.magnitude, shift);
    error = ShiftLeft(error, shift);
  } else {
    const auto shift = static_cast<std::uint32_t>(-y.exponent);
    product.magnitude = ShiftRight(product.magnitude, shift);
    error = Add(ShiftRight(error, shift), FromU64(2));
  }
  Fixed d = Sum(product, {!lnM.value.negative, lnM.value.magnitude});
  error = Add(error, lnM.error);
  if (Compare(d.magnitude, error) <= 0) return 0;
  return d.negative ? -1 : 1;
}

// Whether x^y = m exactly, for x != 1 and y != 0 (see Method). The exponents
// of x and m lie within 2^11 in magnitude, X < 2^24 and M < 2^31.
bool PowerEquals(const Dyadic& x, const Dyadic& y, bool yNegative, const Dyadic& m) {
  const std::int64_t a = x.exponent;
  const std::int64_t b = m.exponent;
  const std::int64_t oddY =
      yNegative ? -static_cast<std::int64_t>(y.odd) : static_cast<std::int64_t>(y.odd);
  if (x.odd == 1) {
    // x = 2^a with a != 0: x^y = 2^(a y), which is m when M = 1 and a y = b.
    if (m.odd != 1) return false;
    if (y.exponent >= 0) return y.exponent <= 11 && a * oddY * (std::int64_t{1} << y.exponent) == b;
    return -y.exponent <= 40 && a * oddY == b * (std::int64_t{1} << -y.exponent);
  }
  // X >= 3: X^p = M^q needs p > 0 and, as M < 2^31, p < 20; X = Z^q with
  // Z >= 3 needs q <= 8.
  if (yNegative) return false;
  std::int64_t p = 0;
  std::int32_t qBits = 0;
  if (y.exponent >= 0) {
    if (y.exponent > 4 || y.odd >= 20) return false;
    p = oddY * (std::int64_t{1} << y.exponent);
  } else {
    qBits = -y.exponent;
    p = oddY;
  }
  if (p >= 20 || qBits > 3) return false;
  if (a * p != b * (std::int64_t{1} << qBits)) return false;
  std::uint64_t z = x.odd;
  for (std::int32_t i = 0; i < qBits; ++i) {
    auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(z)));
    while (root * root > z) --root;
    while ((root + 1) * (root + 1) <= z) ++root;
    if (root * root != z) return false;
    z = root;
  }
  std::uint64_t power = 1;
  for (std::int64_t i = 0; i < p && power <= m.odd; ++i) power *= z;
  return power == m.odd;
}

}  // namespace

namespace detail {

double FastLog2(float x) { return Log2(x); }

double FastPowerValue(float x, float y) { return Exp2(static_cast<double>(y) * 128.0 * Log2(x)); }

bool TryFastPower(float x, float y, float& result, float& below, float& above) {
  return FastPower(x, y, result, below, above);
}

int CompareExactPower(float x, float y, double m) {
  if (x == 1.0f || y == 0.0f) return m < 1.0 ? 1 : m > 1.0 ? -1 : 0;
  const Dyadic dx = OddPart(static_cast<double>(x));
  const Dyadic dy = OddPart(std::fabs(static_cast<double>(y)));
  const Dyadic dm = OddPart(m);
  const bool yNegative = y < 0.0f;
  if (PowerEquals(dx, dy, yNegative, dm)) return 0;
  // x^y != m, so D != 0 and a precision exists at which its bound is smaller.
  for (std::uint32_t precision = 128;; precision *= 2) {
    const int sign = CompareAtPrecision(dx, dy, yNegative, dm, precision);
    if (sign != 0) return sign;
  }
}

#if defined(SMR_POWER_HOOK)
void (*powerHook)(float x, float y) = nullptr;
#endif

}  // namespace detail

namespace {

// x^y rounded to `below` or `above` by the exact comparison with their
// midpoint; out of line, as the fast path decides all but a few calls.
[[gnu::noinline]] float RoundNearMidpoint(float x, float y, float below, float above) {
  const double midpoint =
      std::isinf(above) ? kOverflowThreshold
                        : (static_cast<double>(below) + static_cast<double>(above)) * 0.5;  // exact
  const int sign = detail::CompareExactPower(x, y, midpoint);
  if (sign > 0) return above;
  if (sign < 0) return below;
  // A tie: the float with the even significand (+infinity counts as even).
  return (std::bit_cast<std::uint32_t>(below) & 1u) == 0 ? below : above;
}

}  // namespace

float Power(float x, float y) {
#if defined(SMR_POWER_HOOK)
  if (detail::powerHook != nullptr) detail::powerHook(x, y);
#endif
#if defined(SMR_POWER_STD)
  return std::pow(x, y);
#endif
  // x in (0, the largest float] and y finite, from their bits: no NaN, no
  // infinity, no sign on x.
  const std::uint32_t xBits = std::bit_cast<std::uint32_t>(x);
  const std::uint32_t yMagnitude = std::bit_cast<std::uint32_t>(y) & 0x7fffffffu;
  if (xBits - 1u >= 0x7f7fffffu || yMagnitude >= 0x7f800000u)
    return std::numeric_limits<float>::quiet_NaN();
  // x = 1 and y = 0 give t = 0 and v = 1 exactly.
  float result = 0.0f;
  float below = 0.0f;
  float above = 0.0f;
  if (FastPower(x, y, result, below, above)) return result;
  return RoundNearMidpoint(x, y, below, above);
}

}  // namespace smr::climate
