// Reference values for the power tests, from MPFR (GNU multiple-precision
// floating point with correct rounding), independent of smr::climate::Power.
#pragma once

#include <vector>

namespace smr::climate {

// x^y correctly rounded to single precision, with the float's exponent range
// and subnormals, ties to even.
float ReferencePower(float x, float y);

// The sign (-1, 0, +1) of x^y - m from 4096-bit arithmetic; 2 when that cannot
// tell (no test argument comes so near).
int ReferenceCompare(float x, float y, double m);

// log2 r and 2^t correctly rounded to double.
double ReferenceLog2(double r);
double ReferenceExp2(double t);

// The relative error |a / v - 1| of an approximation a of v = log2 x (x > 0,
// x != 1) or v = x^y, from 256-bit arithmetic, rounded up.
double RelativeErrorOfLog2(double a, double x);
double RelativeErrorOfPower(double a, float x, float y);

// Every positive temperature in °C that a five-column field of one decimal
// (typed with or without its point) gives once read and, for a record in
// degrees F, converted by the climate reader; each float once, ascending.
// With `everyText`, every text the field can hold: no point, or the point
// after any digit.
std::vector<float> ReachableTemperatures(bool everyText);

}  // namespace smr::climate
