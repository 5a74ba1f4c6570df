// The single-precision power of the evapotranspiration formulas, computed by
// the project's own code so that every C library, compiler and machine gives
// the same bits: the exact value of x^y rounded once to the nearest float,
// ties to even, as the rounding of any basic IEEE 754 operation is. The
// platform's powf is not: glibc's, for one, is off by one unit in the last
// place on about one argument pair in two thousand, and other libraries on
// other pairs.
#pragma once

namespace smr::climate {

// x^y correctly rounded to single precision, for finite x > 0 (subnormals
// included) and finite y. A value beyond the largest float gives +infinity,
// one below the smallest subnormal 0, as the rounding of the exact value says.
// Any other argument gives a quiet NaN.
// (Benchmark builds defining SMR_POWER_STD make it std::pow instead, to set
// the model against the C library's speed; nothing else may.)
float Power(float x, float y);

// The two paths of Power, apart for the tests.
namespace detail {

// The fast path, in double precision. True with `result` when its error bound
// decides the rounding; false when x^y lies so near the midpoint between the
// adjacent floats `below` < `above` (`above` may be +infinity) that the bound
// cannot tell which of them is nearer.
bool TryFastPower(float x, float y, float& result, float& below, float& above);

// The fast path's approximations in double precision, apart for the tests of
// their error bounds (derived in power.cc): log2 x within kLog2Error of itself
// for finite x > 0, and x^y within kFastPowerError when |y log2 x| < 152.
inline constexpr double kLog2Error = 0x1p-51;
inline constexpr double kFastPowerError = 0x1p-43;
double FastLog2(float x);
double FastPowerValue(float x, float y);

// The sign (-1, 0 or +1) of x^y - m, decided exactly, for finite x > 0, finite
// y and a positive normal double m whose significand has at most 31 bits (a
// float, or the midpoint of two adjacent floats, is one).
int CompareExactPower(float x, float y, double m);

#if defined(SMR_POWER_HOOK)
// Benchmark builds only (never the libraries): when set, called with the
// arguments of every call of Power, to record those the model makes.
extern void (*powerHook)(float x, float y);
#endif

}  // namespace detail

}  // namespace smr::climate
