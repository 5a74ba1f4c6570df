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

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsUtf8(std::string_view text);

// `text` read as Windows-1252, in UTF-8: bytes 80 to 9F as that code page
// has them (the five it leaves undefined, 81, 8D, 8F, 90 and 9D, as
// U+FFFD), A0 to FF as Latin-1.
std::string Windows1252ToUtf8(std::string_view text);

// A station name as the outputs show it: `text` when it is UTF-8, else
// read as Windows-1252 (what a spreadsheet's plain CSV holds in Western
// Europe), `recoded` then set.
std::string NameAsUtf8(std::string_view text, bool& recoded);

// `text` cut or padded with blanks on the right to `columns` characters
// (UTF-8 code points; a byte that is not UTF-8 counts as one), as the
// classic layouts' fixed-width name fields show a UTF-8 name.
std::string FitCharacters(std::string_view text, std::size_t columns);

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
