// The arithmetic the model's results are defined in: IEEE 754 single and
// double precision, every operation rounded once to its own type, to nearest,
// in the order the source gives. Included by the model sources that depend on
// it, so that a build which changes it fails instead of printing other
// results. A flag that relaxes IEEE semantics without defining a macro
// (-fassociative-math alone, for one) is refused by the configure check in
// CMakeLists.txt instead; -ffp-contract=off, which no macro reports either,
// is set there for every build.
#pragma once

#include <cfloat>

#if defined(__FAST_MATH__)
#error "smr needs IEEE arithmetic: -ffast-math and -Ofast reorder and fuse float operations"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "smr needs IEEE arithmetic: -ffinite-math-only assumes infinities and NaNs away"
#endif
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "smr needs FLT_EVAL_METHOD 0 (SSE2, not x87): each operation rounded to its own type"
#endif
