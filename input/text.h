// Small text helpers shared by the input readers and the option parser:
// trimming, ASCII case folding and strict number parsing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace smr::input {

// Without leading and trailing blanks and tabs.
std::string_view Trim(std::string_view text);
// Without trailing blanks only (fixed-width names keep their leading blanks).
std::string_view TrimRight(std::string_view text);
std::string ToLowerAscii(std::string_view text);

// A text from the input as a message shows it, on one line: its first
// `shown` bytes ("..." after them when it is longer) between single quotes,
// control characters written as \n, \r, \t or \xHH.
std::string QuotedForMessage(std::string_view text, std::size_t shown);
// The same without quotes or a bound.
std::string EscapeControls(std::string_view text);

// A decimal number with an optional sign, digits, point and exponent
// ("12", "-3.5", "+1e3", ".5"), rounded correctly to the nearest float or
// double. Blanks around the number are allowed. False for an empty text,
// trailing characters, NaN, infinities, hexadecimal, and values that
// overflow or underflow the type.
[[nodiscard]] bool ParseReal(std::string_view text, float& value);
[[nodiscard]] bool ParseReal(std::string_view text, double& value);

// Whether a field stands for a missing value as R, pandas and spreadsheets
// write one: empty, "NA" or "NaN" in any case, blanks around it ignored.
// Only a numeric column that may be missing reads it so; a text column
// keeps "NA" as its text.
bool IsMissingValue(std::string_view text);

// A decimal integer with an optional sign, blanks around it allowed.
[[nodiscard]] bool ParseInteger(std::string_view text, std::int64_t& value);

}  // namespace smr::input
