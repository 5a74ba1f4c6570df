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

// Method
// ------
// Fast path. With x = 2^e * r, r in [1/sqrt2, sqrt2], all in double:
//   s = (r - 1) / (r + 1)         (r - 1 and r + 1 are exact: r has 24 bits)
//   ln r = 2 (s + s z Q(z)),  z = s^2,  Q(z) = 1/3 + z/5 + ... + z^10/23
//   t = y * (e + ln r / ln 2)     (y log2 x)
//   v = 2^k * P(g),  k = round(t),  g = (t - k) ln 2,  P(g) = sum g^n / n!, n <= 14
// Error bound, u = 2^-53 (every operation of IEEE double, to nearest):
//   - s carries a relative error of u, which moves atanh(s) by at most
//     u / (1 - z) <= 1.04 u relatively (|s| <= 0.1716, z <= 0.0295); the term
//     s z Q(z) is at most 0.0101 |s| and carries at most 26 u (Horner of ten
//     steps over positive terms with rounded coefficients, and two products);
//     the final sum one u; the series tail beyond z^10/23 is below 2^-65 |s|.
//     So ln r is within 2.4 u of its value relatively, ln r / ln 2 within
//     4.5 u (one product and the rounded 1/ln 2).
//   - |ln r / ln 2| <= 1/2 <= |e + ln r / ln 2| whenever e != 0, so the sum
//     with e is within 5.5 u of log2 x relatively, and t, one product more,
//     within 6.5 u of y log2 x: at most 6.5 * 152 u < 1000 u absolutely,
//     since the fast path goes on only for |t| < 152 (beyond, see below).
//   - k and t - k are exact (Sterbenz); g is within 0.7 u of (t - k) ln 2;
//     |g| <= 0.347, where Horner of fifteen steps is within 29 u * e^|g| / P
//     <= 58 u of P(g) (the coefficients 1/n!, formed by successive exact
//     divisions, within n u each, add 0.5 u), and the tail beyond g^14/14!
//     is below 2^-62. Scaling by 2^k is exact (no double underflows here).
//   - So v is within 1000 u ln 2 + 58 u + 0.7 u + 0.5 u + 2^-62 < 2^-43 of
//     x^y relatively.
// v (1 - 2^-42) and v (1 + 2^-42), rounded to double, still enclose x^y; when
// both round to the same float, so does x^y, since rounding to float is
// monotonic. A computed t >= 129 means x^y >= 2^128, beyond the overflow
// threshold 2^128 - 2^103: +infinity; t <= -152 means x^y < 2^-151, below half
// the smallest subnormal: 0.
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

constexpr double kUnitError = 0x1p-42;         // the fast path's enclosure, relative
constexpr double kLn2 = 0x1.62e42fefa39efp-1;  // ln 2 rounded to double
constexpr double kInvLn2 = 0x1.71547652b82fep0;
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp0;
// The midpoint between the largest float and 2^128: from here x^y rounds to +infinity.
constexpr double kOverflowThreshold = 0x1.ffffffp127;

// 1 / (2n + 1) for n = 1 to 11: the series of atanh(s) / s in s^2.
constexpr std::array<double, 11> AtanhCoefficients() {
  std::array<double, 11> c{};
  for (std::size_t n = 0; n < c.size(); ++n) c[n] = 1.0 / static_cast<double>(2 * n + 3);
  return c;
}
constexpr std::array<double, 11> kAtanh = AtanhCoefficients();
static_assert(kAtanh[0] == 1.0 / 3.0 && kAtanh[10] == 1.0 / 23.0);

// 1 / n! for n = 0 to 14, each the previous divided by n.
constexpr std::array<double, 15> ExpCoefficients() {
  std::array<double, 15> c{};
  c[0] = 1.0;
  for (std::size_t n = 1; n < c.size(); ++n) c[n] = c[n - 1] / static_cast<double>(n);
  return c;
}
constexpr std::array<double, 15> kExp = ExpCoefficients();
static_assert(kExp[1] == 1.0 && kExp[2] == 0.5);

constexpr std::uint64_t kFractionBits = (std::uint64_t{1} << 52) - 1;

// 2^k as a double, for -1022 <= k <= 1023.
double TwoTo(std::int32_t k) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

double Log2(float x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(static_cast<double>(x));
  std::int32_t e = static_cast<std::int32_t>(bits >> 52) - 1023;  // x > 0: no sign bit
  double r = std::bit_cast<double>((bits & kFractionBits) | (std::uint64_t{1023} << 52));
  if (r > kSqrt2) {
    r *= 0.5;
    ++e;
  }
  const double s = (r - 1.0) / (r + 1.0);
  const double z = s * s;
  double q = kAtanh.back();
  for (std::size_t n = kAtanh.size() - 1; n-- > 0;) q = q * z + kAtanh[n];
  const double lnR = 2.0 * (s + s * (z * q));
  return static_cast<double>(e) + lnR * kInvLn2;
}

// 2^t for |t| < 152.
double Exp2(double t) {
  const double k = std::round(t);
  const double g = (t - k) * kLn2;
  double p = kExp.back();
  for (std::size_t n = kExp.size() - 1; n-- > 0;) p = p * g + kExp[n];
  return p * TwoTo(static_cast<std::int32_t>(k));
}

// Round to nearest float, +infinity from the overflow threshold on (the
// conversion alone would leave that to the implementation).
float RoundToFloat(double v) {
  if (v >= kOverflowThreshold) return std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// ---- Exact path ----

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

bool TryFastPower(float x, float y, float& result, float& below, float& above) {
  const double t = static_cast<double>(y) * Log2(x);
  if (t >= 129.0) {
    result = std::numeric_limits<float>::infinity();
    return true;
  }
  if (t <= -152.0) {
    result = 0.0f;
    return true;
  }
  const double v = Exp2(t);
  below = RoundToFloat(v * (1.0 - kUnitError));
  above = RoundToFloat(v * (1.0 + kUnitError));
  result = below;
  return below == above;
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

}  // namespace detail

float Power(float x, float y) {
  if (!(x > 0.0f) || !std::isfinite(x) || !std::isfinite(y))
    return std::numeric_limits<float>::quiet_NaN();
  if (x == 1.0f || y == 0.0f) return 1.0f;
  float result = 0.0f;
  float below = 0.0f;
  float above = 0.0f;
  if (detail::TryFastPower(x, y, result, below, above)) return result;
  const double midpoint =
      std::isinf(above) ? kOverflowThreshold
                        : (static_cast<double>(below) + static_cast<double>(above)) * 0.5;  // exact
  const int sign = detail::CompareExactPower(x, y, midpoint);
  if (sign > 0) return above;
  if (sign < 0) return below;
  // A tie: the float with the even significand (+infinity counts as even).
  return (std::bit_cast<std::uint32_t>(below) & 1u) == 0 ? below : above;
}

}  // namespace smr::climate
