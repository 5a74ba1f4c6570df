/*
 * Computes powers, base-2 logarithms and exponentials with MPFR as reference values, and measures
 * how far a given double lies from them. The free functions pass their arguments to one shared
 * Mpfr object, whose variables each call overwrites, so calls must not overlap.
 * ReachableTemperatures stands apart: it passes generated climate records through the real parser
 * and normaliser to collect the positive temperatures that input text can produce.
 */
#include "tests/power_reference.h"

#include <mpfr.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "input/station_year.h"

namespace smr::climate {

namespace {

// One set of MPFR variables for the whole test process.
class Mpfr {
 public:
  // 24 and 53 bits are the significand widths of float and double, so float arguments fit x_ and
  // y_ exactly and a result is rounded once, straight to its final width.
  Mpfr() {
    mpfr_inits2(24, x_, y_, r_, static_cast<mpfr_ptr>(nullptr));
    mpfr_init2(wide_, 4096);
    mpfr_inits2(256, exact_, error_, static_cast<mpfr_ptr>(nullptr));
    mpfr_init2(double_, 53);
  }
  ~Mpfr() {
    mpfr_clears(x_, y_, r_, wide_, exact_, error_, double_, static_cast<mpfr_ptr>(nullptr));
  }
  Mpfr(const Mpfr&) = delete;
  Mpfr& operator=(const Mpfr&) = delete;

  float Power(float x, float y) {
    // binary32: 2^-149 = 0.1b x 2^-148 is the smallest, 2^128 the first beyond.
    mpfr_set_emin(-148);
    mpfr_set_emax(128);
    mpfr_set_flt(x_, x, MPFR_RNDN);
    mpfr_set_flt(y_, y, MPFR_RNDN);
    int inexact = mpfr_pow(r_, x_, y_, MPFR_RNDN);
    // In the subnormal range a float has fewer than 24 bits. The ternary value from mpfr_pow tells
    // which way the first rounding went, so this second one cannot round twice in the wrong
    // direction.
    inexact = mpfr_subnormalize(r_, inexact, MPFR_RNDN);
    const float result = mpfr_get_flt(r_, MPFR_RNDN);
    // The exponent range is global to MPFR, so it is widened again for the other methods, whose
    // values may lie outside float's range.
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    return result;
  }

  double Log2(double r) {
    mpfr_set_d(exact_, r, MPFR_RNDN);
    mpfr_log2(double_, exact_, MPFR_RNDN);
    return mpfr_get_d(double_, MPFR_RNDN);
  }

  double Exp2(double t) {
    mpfr_set_d(exact_, t, MPFR_RNDN);
    mpfr_exp2(double_, exact_, MPFR_RNDN);
    return mpfr_get_d(double_, MPFR_RNDN);
  }

  double ErrorOfLog2(double a, double x) {
    // error_ only carries x here; RelativeError reuses it and needs the non-zero reference left in
    // exact_.
    mpfr_set_d(error_, x, MPFR_RNDN);
    mpfr_log2(exact_, error_, MPFR_RNDN);
    return RelativeError(a);
  }

  double ErrorOfPower(double a, float x, float y) {
    mpfr_set_flt(x_, x, MPFR_RNDN);
    mpfr_set_flt(y_, y, MPFR_RNDN);
    mpfr_pow(exact_, x_, y_, MPFR_RNDN);
    return RelativeError(a);
  }

  // Gives the sign of x^y - m, or 2 if undecided. Rounding to 4096 bits cannot carry the power
  // past m, which fits in 53, so an unequal result is on the true side. On equality only an exact
  // power proves 0: 3^2 against 9 gives 0, while an inexact power that rounds to m gives 2.
  int Compare(float x, float y, double m) {
    mpfr_set_flt(x_, x, MPFR_RNDN);
    mpfr_set_flt(y_, y, MPFR_RNDN);
    const int inexact = mpfr_pow(wide_, x_, y_, MPFR_RNDN);
    const int c = mpfr_cmp_d(wide_, m);
    if (c != 0) return c < 0 ? -1 : 1;
    return inexact == 0 ? 0 : 2;
  }

 private:
  // |a / exact_ - 1|, rounded up.
  double RelativeError(double a) {
    mpfr_set_d(error_, a, MPFR_RNDN);
    mpfr_div(error_, error_, exact_, MPFR_RNDN);
    mpfr_sub_ui(error_, error_, 1, MPFR_RNDN);
    mpfr_abs(error_, error_, MPFR_RNDN);
    return mpfr_get_d(error_, MPFR_RNDU);
  }

  mpfr_t x_, y_, r_, wide_;
  mpfr_t exact_, error_;  // 256 bits
  mpfr_t double_;
};

Mpfr& Instance() {
  static Mpfr mpfr;
  return mpfr;
}

}  // namespace

float ReferencePower(float x, float y) { return Instance().Power(x, y); }

int ReferenceCompare(float x, float y, double m) { return Instance().Compare(x, y, m); }

double ReferenceLog2(double r) { return Instance().Log2(r); }

double ReferenceExp2(double t) { return Instance().Exp2(t); }

double RelativeErrorOfLog2(double a, double x) { return Instance().ErrorOfLog2(a, x); }

double RelativeErrorOfPower(double a, float x, float y) { return Instance().ErrorOfPower(a, x, y); }

std::vector<float> ReachableTemperatures(bool everyText) {
  // One decimal, with or without the point, reads as n / 10; from 220.0 on
  // no text is within 99.9 °C in either unit.
  std::vector<std::string> texts;
  const int last = everyText ? 99999 : 2200;
  for (int n = 1; n <= last; ++n) texts.push_back(std::to_string(n));  // the last digit a decimal
  for (int decimals = everyText ? 0 : 1; decimals <= (everyText ? 3 : 1); ++decimals)
    for (int n = 1; n <= (everyText ? 9999 : 2200); ++n) {
      // Zeros are added until a digit stands before the point: 7 with three decimals becomes 0007,
      // then 0.007.
      std::string digits = std::to_string(n);
      while (digits.size() <= static_cast<std::size_t>(decimals)) digits = "0" + digits;
      const std::size_t point = digits.size() - static_cast<std::size_t>(decimals);
      texts.push_back(digits.substr(0, point) + "." + digits.substr(point));
    }
  char buffer[16];
  std::vector<float> temperatures;
  for (const std::string& text : texts) {
    for (const char units : {'M', 'F'}) {
      // A whole climate record with the text in every temperature field.
      std::string line = "REACHABLE       CODE4030N1234E";
      // These 13 fields fill columns 31 to 95, so the twelve temperatures start at column 96.
      for (int field = 0; field < 13; ++field) line += "  0.0";
      std::snprintf(buffer, sizeof buffer, "%5s", text.c_str());
      for (int month = 0; month < 12; ++month) line += buffer;
      line += "  1  0";
      line += units;
      line += ' ';
      smr::input::ClassicRecord r;
      if (smr::input::ParseClassicRecord(line, r) != smr::ReadOutcome::Record) continue;
      smr::input::NormaliseClassicRecord(r);
      if (r.temperature[0] > 0.0f) temperatures.push_back(r.temperature[0]);
    }
  }
  // Different texts can give one value, such as 50 and 5.0, and unique drops only adjacent
  // duplicates, so sorting comes first.
  std::sort(temperatures.begin(), temperatures.end());
  temperatures.erase(std::unique(temperatures.begin(), temperatures.end()), temperatures.end());
  return temperatures;
}

}  // namespace smr::climate
