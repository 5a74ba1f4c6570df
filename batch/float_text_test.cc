#include "batch/float_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace batch {
namespace {

std::string Written(float value) {
  char text[kFloatTextRoom];
  return {text, WriteShortestFloat(text, value)};
}

std::string ToChars(float value) {
  char text[64];
  return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

float FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// The layouts, each pinned to its text: the comparisons below would pass for
// a writer and a library that were wrong alike.
TEST(WriteShortestFloat, ChoosesTheShorterNotationFixedOnATie) {
  struct Case {
    float value;
    const char* expected;
  };
  const Case kCases[] = {
      {0.0f, "0"},
      {-0.0f, "-0"},
      {1.0f, "1"},
      {8.42f, "8.42"},
      {-1.5f, "-1.5"},
      {0.1f, "0.1"},
      {123.456f, "123.456"},
      {0.001f, "0.001"},            // 5 bytes either way
      {0.0001f, "1e-04"},           // 6 against 5
      {0.00012f, "0.00012"},        // 7 either way
      {0.000012f, "1.2e-05"},       // 8 against 7
      {10000.0f, "10000"},          // 5 either way
      {100000.0f, "1e+05"},         // 6 against 5
      {1.5e10f, "1.5e+10"},         // 11 against 7
      {123456790.0f, "123456792"},  // whole: its exact digits
      {16777216.0f, "16777216"},
      {1e-45f, "1e-45"},                  // the least subnormal
      {3.4028235e38f, "3.4028235e+38"},   // the greatest float
      {1.1754944e-38f, "1.1754944e-38"},  // the least normal
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
  };
  for (const Case& c : kCases) EXPECT_EQ(Written(c.value), c.expected) << c.expected;
}

// Each group of bit patterns where a fault would show: the ends of the
// subnormals and of the exponents, powers of two and of ten and their
// neighbours, whole numbers around 2^24 and beyond, NaN with any sign and
// payload.
TEST(WriteShortestFloat, WritesWhatToCharsWritesAtTheEdges) {
  std::vector<std::uint32_t> patterns;
  for (const std::uint32_t bits :
       {0x00000000u, 0x00000001u, 0x00000002u, 0x007FFFFFu, 0x00800000u, 0x00800001u, 0x7F7FFFFFu,
        0x7F800000u, 0x7F800001u, 0x7FC00000u, 0x7FFFFFFFu}) {
    patterns.push_back(bits);
  }
  for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
    for (const std::uint32_t significand : {0u, 1u, 2u, 0x400000u, 0x7FFFFEu, 0x7FFFFFu}) {
      patterns.push_back(exponent << 23 | significand);
    }
  }
  for (int e = -45; e <= 38; ++e) {
    const std::string text = "1e" + std::to_string(e);
    float nearest = 0.0f;
    ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), nearest).ec, std::errc{});
    const auto power = std::bit_cast<std::uint32_t>(nearest);
    for (std::uint32_t near = power - 2; near != power + 3; ++near) patterns.push_back(near);
  }
  for (std::uint32_t whole = 16777200; whole <= 16777300; ++whole) {
    patterns.push_back(std::bit_cast<std::uint32_t>(static_cast<float>(whole)));
  }
  for (int e = 7; e <= 16; ++e) {
    const float power = std::pow(10.0f, static_cast<float>(e));
    for (const float factor : {1.0f, 1.25f, 3.0f, 9.99f}) {
      patterns.push_back(std::bit_cast<std::uint32_t>(power * factor));
    }
  }
  for (const std::uint32_t bits : std::vector<std::uint32_t>(patterns)) {
    patterns.push_back(bits | 0x80000000u);
  }
  for (const std::uint32_t bits : patterns) {
    const float value = FromBits(bits);
    EXPECT_EQ(Written(value), ToChars(value)) << std::hex << bits;
  }
}

// One pattern in 4093 (a prime: every low bit pattern is reached), about a
// million; bench/float_text_check compares all 2^32.
TEST(WriteShortestFloat, WritesWhatToCharsWritesOverAStrideOfAllPatterns) {
  constexpr std::uint64_t kStride = 4093;
  int differ = 0;
  for (std::uint64_t p = 0; p < (std::uint64_t{1} << 32); p += kStride) {
    const float value = FromBits(static_cast<std::uint32_t>(p));
    const std::string written = Written(value);
    if (written != ToChars(value) && ++differ <= 10) {
      ADD_FAILURE() << std::hex << p << ": " << written << " against " << ToChars(value);
    }
  }
  EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace batch
