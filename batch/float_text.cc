#include "batch/float_text.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

// The digits are found by Schubfach (R. Giulietti, "The Schubfach way to
// render doubles", 2020) at float precision: the value and the ends of its
// rounding interval are scaled by one cached power of ten, rounded to odd,
// and of the at most two candidates of the shortest length the one nearest
// the value is taken, ties to an even digit. That is the result of the Ryu
// search behind std::to_chars; the layout below is its choice of notation.

namespace batch {
namespace {

constexpr int kMantissaBits = 23;
constexpr std::uint32_t kHiddenBit = std::uint32_t{1} << kMantissaBits;
constexpr std::int32_t kExponentBias = 127 + kMantissaBits;

// floor(log10(2^e)), floor(log10(3/4 2^e)) and floor(log2(10^e)) for the
// exponents of floats (>> of a negative value rounds down in C++20).
constexpr std::int32_t FloorLog10Pow2(std::int32_t e) { return (e * 1262611) >> 22; }
constexpr std::int32_t FloorLog10ThreeQuartersPow2(std::int32_t e) {
  return (e * 1262611 - 524031) >> 22;
}
constexpr std::int32_t FloorLog2Pow10(std::int32_t e) { return (e * 1741647) >> 19; }

// 10^e for e in [-31, 45] to 64 bits, rounded up: floor(10^e 2^(63 -
// floor(log2 10^e))) + 1.
constexpr std::int32_t kPow10Min = -31;
constexpr std::uint64_t kPow10[] = {
    0x81CEB32C4B43FCF5, 0xA2425FF75E14FC32, 0xCAD2F7F5359A3B3F, 0xFD87B5F28300CA0E,
    0x9E74D1B791E07E49, 0xC612062576589DDB, 0xF79687AED3EEC552, 0x9ABE14CD44753B53,
    0xC16D9A0095928A28, 0xF1C90080BAF72CB2, 0x971DA05074DA7BEF, 0xBCE5086492111AEB,
    0xEC1E4A7DB69561A6, 0x9392EE8E921D5D08, 0xB877AA3236A4B44A, 0xE69594BEC44DE15C,
    0x901D7CF73AB0ACDA, 0xB424DC35095CD810, 0xE12E13424BB40E14, 0x8CBCCC096F5088CC,
    0xAFEBFF0BCB24AAFF, 0xDBE6FECEBDEDD5BF, 0x89705F4136B4A598, 0xABCC77118461CEFD,
    0xD6BF94D5E57A42BD, 0x8637BD05AF6C69B6, 0xA7C5AC471B478424, 0xD1B71758E219652C,
    0x83126E978D4FDF3C, 0xA3D70A3D70A3D70B, 0xCCCCCCCCCCCCCCCD, 0x8000000000000001,
    0xA000000000000001, 0xC800000000000001, 0xFA00000000000001, 0x9C40000000000001,
    0xC350000000000001, 0xF424000000000001, 0x9896800000000001, 0xBEBC200000000001,
    0xEE6B280000000001, 0x9502F90000000001, 0xBA43B74000000001, 0xE8D4A51000000001,
    0x9184E72A00000001, 0xB5E620F480000001, 0xE35FA931A0000001, 0x8E1BC9BF04000001,
    0xB1A2BC2EC5000001, 0xDE0B6B3A76400001, 0x8AC7230489E80001, 0xAD78EBC5AC620001,
    0xD8D726B7177A8001, 0x878678326EAC9001, 0xA968163F0A57B401, 0xD3C21BCECCEDA101,
    0x84595161401484A1, 0xA56FA5B99019A5C9, 0xCECB8F27F4200F3B, 0x813F3978F8940985,
    0xA18F07D736B90BE6, 0xC9F2C9CD04674EDF, 0xFC6F7C4045812297, 0x9DC5ADA82B70B59E,
    0xC5371912364CE306, 0xF684DF56C3E01BC7, 0x9A130B963A6C115D, 0xC097CE7BC90715B4,
    0xF0BDC21ABB48DB21, 0x96769950B50D88F5, 0xBC143FA4E250EB32, 0xEB194F8E1AE525FE,
    0x92EFD1B8D0CF37BF, 0xB7ABC627050305AE, 0xE596B7B0C643C71A, 0x8F7E32CE7BEA5C70,
    0xB35DBF821AE4F38C,
};

__extension__ using Uint128 = unsigned __int128;

// x / 2^64 rounded to odd: its floor, with the last bit set when it is not
// whole. x is a product of a cached power of ten, which exceeds its power by
// less than one unit, and a factor below 2^31: the error stays in the low 32
// bits, and a fraction of 1 in the next 32 is still whole.
std::uint32_t RoundToOdd(Uint128 x) {
  const auto high = static_cast<std::uint32_t>(x >> 64);
  const auto middle = static_cast<std::uint32_t>(x >> 32);
  return high | static_cast<std::uint32_t>(middle > 1);
}

// digits 10^exponent: the shortest decimal that reads back as a finite,
// non-zero float (given by its stored significand and biased exponent);
// there may be trailing zeros.
struct Decimal {
  std::uint32_t digits;
  std::int32_t exponent;
};

Decimal ToDecimal(std::uint32_t significand, std::uint32_t biasedExponent) {
  std::uint32_t c = significand;
  std::int32_t q = 1 - kExponentBias;
  if (biasedExponent != 0) {
    c |= kHiddenBit;
    q = static_cast<std::int32_t>(biasedExponent) - kExponentBias;
    // A whole number below 2^24 is its own shortest form.
    if (q <= 0 && -q <= kMantissaBits && (c & ((std::uint32_t{1} << -q) - 1)) == 0) {
      return {c >> -q, 0};
    }
  }
  // Reading back rounds ties to even: an even significand owns the ends of
  // its interval.
  const bool even = c % 2 == 0;
  // Above a power of two the gap below is half the gap above.
  const bool closerBelow = significand == 0 && biasedExponent > 1;
  const std::int32_t k = closerBelow ? FloorLog10ThreeQuartersPow2(q) : FloorLog10Pow2(q);
  const std::int32_t h = q + FloorLog2Pow10(-k) + 1;  // 1 to 4
  const std::uint64_t pow10 = kPow10[-k - kPow10Min];
  // The value and the ends of its interval, 4c and 4c -+ 2 (4c - 1 when
  // closer below) shifted by h, times pow10: one product, and the ends'
  // differences from it by shifts.
  const Uint128 middle = Uint128{pow10} * ((4 * c) << h);
  const Uint128 above = Uint128{pow10} << (h + 1);
  const Uint128 below = closerBelow ? above >> 1 : above;
  const std::uint32_t vbl = RoundToOdd(middle - below);
  const std::uint32_t vb = RoundToOdd(middle);
  const std::uint32_t vbr = RoundToOdd(middle + above);
  const std::uint32_t lower = vbl + static_cast<std::uint32_t>(!even);
  const std::uint32_t upper = vbr - static_cast<std::uint32_t>(!even);

  // Both lengths are worked out and one taken by masks, not branches: which
  // one it is varies from value to value, past what a branch predictor
  // learns.
  const std::uint32_t s = vb / 4;
  const std::uint32_t sp = s / 10;
  // One digit fewer: at most one of the two candidates is in the interval.
  const auto shortUp = static_cast<std::uint32_t>(40 * sp + 40 <= upper);
  const std::uint32_t shorter = static_cast<std::uint32_t>(s >= 10) &
                                (static_cast<std::uint32_t>(lower <= 40 * sp) ^ shortUp);
  // Of s and s + 1 the one inside, or when both are the nearer (ties to
  // even).
  const auto downInside = static_cast<std::uint32_t>(lower <= 4 * s);
  const auto upInside = static_cast<std::uint32_t>(4 * s + 4 <= upper);
  const std::uint32_t half = 4 * s + 2;
  const std::uint32_t nearerUp =
      static_cast<std::uint32_t>(vb > half) | (static_cast<std::uint32_t>(vb == half) & s);
  const std::uint32_t one = downInside ^ upInside;
  const std::uint32_t roundUp = ((one & upInside) | (~one & nearerUp)) & 1;
  const std::uint32_t pickShort = 0 - shorter;
  const std::uint32_t digits = ((sp + shortUp) & pickShort) | ((s + roundUp) & ~pickShort);
  return {digits, k + static_cast<std::int32_t>(shorter)};
}

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                     100000, 1000000, 10000000, 100000000, 1000000000};

// The number of decimal digits of d > 0.
int DigitCount(std::uint32_t d) {
  const auto estimate = static_cast<int>((std::bit_width(d) * 1233) >> 12);
  return estimate + static_cast<int>(d >= kPowers[estimate]);
}

// Writes the digits of d so that they end at `end`.
template <typename Unsigned>
void WriteDigits(char* end, Unsigned d) {
  while (d >= 100) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * (d % 100), 2);
    d /= 100;
  }
  if (d >= 10) {
    std::memcpy(end - 2, kPairs + 2 * d, 2);
  } else {
    end[-1] = static_cast<char>('0' + d);
  }
}

// Stores the 8 bytes of `text`, the lowest first.
void Store8(char* at, std::uint64_t text) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &text, 8);
  } else {
    for (int i = 0; i < 8; ++i) at[i] = static_cast<char>(text >> (8 * i));
  }
}

// The n digits of d < 10^9: the first, and the other n - 1 (up to 8) as
// the bytes of one word, the lowest first. They are made side by side, the
// quotients by 10^4, 100 and 10 of every group at once by multiplying by
// the reciprocals, and kept in registers: written to memory and read back
// at another offset they would wait for the stores to retire.
struct Digits {
  char first;
  std::uint64_t rest;
};

Digits SplitDigits(std::uint32_t d, int n) {
  const std::uint32_t low = d % 100000000;
  // Two groups of 4 digits, the first in the low half.
  const std::uint64_t groups = std::uint64_t{low / 10000} | (std::uint64_t{low % 10000} << 32);
  // 10486 / 2^20 divides a group by 100 exactly.
  const std::uint64_t hundreds = ((groups * 10486) >> 20) & 0x0000007F0000007F;
  const std::uint64_t pairs = ((groups - 100 * hundreds) << 16) + hundreds;
  // 103 / 2^10 divides a pair by 10 exactly.
  std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000F;
  tens += (pairs - 10 * tens) << 8;
  // The 8 low digits, then without their leading zeros (a ninth digit is
  // the first, and all 8 are the rest).
  const std::uint64_t eight = tens + 0x3030303030303030;
  const bool nine = n == 9;
  const std::uint64_t shown = eight >> (8 * (nine ? 0 : 8 - n));
  const auto lead = static_cast<char>('0' + d / 100000000);
  return {nine ? lead : static_cast<char>(shown & 0xFF), nine ? shown : shown >> 8};
}

}  // namespace

char* WriteShortestFloat(char* at, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t significand = bits & (kHiddenBit - 1);
  const std::uint32_t biasedExponent = (bits >> kMantissaBits) & 0xFF;
  if (biasedExponent == 0xFF) return std::to_chars(at, at + kFloatTextRoom, value).ptr;
  if ((bits >> 31) != 0) *at++ = '-';
  if ((bits & 0x7FFFFFFF) == 0) {
    *at = '0';
    return at + 1;
  }

  Decimal decimal = ToDecimal(significand, biasedExponent);
  while (decimal.digits % 10 == 0) {
    decimal.digits /= 10;
    ++decimal.exponent;
  }
  const int n = DigitCount(decimal.digits);
  const int e = n - 1 + decimal.exponent;  // of the scientific form
  // Lengths without the sign; to_chars takes fixed notation on a tie. The
  // exponent of a float never needs more than two digits.
  const int scientific = n + static_cast<int>(n > 1) + 4;
  const int fixed = e < 0 ? n + 1 - e : (e + 1 >= n ? e + 1 : n + 1);

  // The digits are stored in place 8 at a time: fixed notation has at most
  // 5 zeros before or after them and at most 8 digits after the point, and
  // the room allows for the bytes past the text.
  const Digits digits = SplitDigits(decimal.digits, n);
  if (fixed <= scientific) {
    if (e < 0) {
      Store8(at, 0x3030303030302E30);  // "0.000000"
      at[1 - e] = digits.first;
      Store8(at + 2 - e, digits.rest);
      return at + 1 - e + n;
    }
    if (e + 1 < n) {
      // All the digits, then the point over the first after it and the
      // rest of them again one further on.
      at[0] = digits.first;
      Store8(at + 1, digits.rest);
      at[e + 1] = '.';
      Store8(at + e + 2, digits.rest >> (8 * e));
      return at + n + 1;
    }
    const std::int32_t q = static_cast<std::int32_t>(biasedExponent) - kExponentBias;
    if (decimal.exponent > 0 && q > 0) {
      // A whole number is written exactly, not as its shortest digits
      // followed by zeros: 16777216, not 16777220.
      const std::uint64_t whole = std::uint64_t{kHiddenBit | significand} << q;
      at += e + 1;
      WriteDigits(at, whole);
      return at;
    }
    at[0] = digits.first;
    Store8(at + 1, digits.rest);
    Store8(at + n, 0x3030303030303030);  // "00000000"
    return at + e + 1;
  }
  at[0] = digits.first;
  at[1] = '.';
  Store8(at + 2, digits.rest);
  at += n + static_cast<int>(n > 1);
  at[0] = 'e';
  at[1] = e < 0 ? '-' : '+';
  const auto magnitude = static_cast<std::size_t>(e < 0 ? -e : e);
  std::memcpy(at + 2, kPairs + 2 * magnitude, 2);
  return at + 4;
}

}  // namespace batch
