// The shortest round-trip text of a float, written several times faster than
// std::to_chars (the tables hold millions of them). The bytes are those of
// std::to_chars(at, at + kFloatTextRoom, value) for every one of the 2^32
// bit patterns: bench/float_text_check compares them all, and
// batch/float_text_test a stride of them and the edge cases.
#pragma once

#include <cstddef>

namespace batch {

// Room that WriteShortestFloat may need (15 bytes at most: "-0.000123456789",
// "-1.1754944e-38", or a whole number of up to 14 digits).
inline constexpr std::size_t kFloatTextRoom = 24;

// Writes `value` as std::to_chars would (shortest form, fixed notation
// unless the exponent form is shorter, "-0", "inf", "nan") and returns the
// end of the text. All kFloatTextRoom bytes at `at` may be written to, also
// past the end of the text.
char* WriteShortestFloat(char* at, float value);

}  // namespace batch
