/*
 * Turns raw field text into numbers, names and message text. Numbers are trimmed, stripped of a
 * plus sign and must then be used up to the last character by from_chars; the target is written on
 * success alone. Names pass through one UTF-8 decoder, which decides whether a name is recoded
 * from Windows-1252 and where a fixed-width field may be cut. The functions share no state beyond
 * constant tables, and views returned by the trimming functions point into the caller's text.
 */
#include "input/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace smr::input {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// from_chars takes no leading '+'; one is allowed here, but not "+-".
std::string_view WithoutPlus(std::string_view text) {
  // The size test keeps text[1] in range. "+-1" keeps its plus, which from_chars then refuses;
  // without the test on text[1] it would be read as -1.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  return text;
}

template <typename T>
bool ParseFloating(std::string_view text, T& value) {
  text = WithoutPlus(Trim(text));
  if (text.empty()) return false;
  T parsed{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, parsed, std::chars_format::general);
  // from_chars accepts "nan" and "inf", hence isfinite. "0x10" parses as 0 and stops at the x, so
  // the end test refuses it, and "1e39" as a float gives a range error.
  if (ec != std::errc() || ptr != end || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

}  // namespace

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return TrimRight(text);
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string EscapeControls(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // A plain char may be signed, which would make UTF-8 bytes negative and fail the test against
    // 0x20; as unsigned they pass through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown.push_back(c);
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      // High half first: 0x1B gives '1' and then 'B'.
      shown.push_back(kHex[byte >> 4]);
      shown.push_back(kHex[byte & 0xF]);
    }
  }
  return shown;
}

std::string QuotedForMessage(std::string_view text, std::size_t shown) {
  std::string quoted = "'";
  // The cut comes before escaping, so `shown` counts bytes of the input and no escape is split:
  // "ab\ncdef" cut to 3 shows as 'ab\n...'.
  quoted += EscapeControls(text.substr(0, shown));
  quoted += text.size() > shown ? "...'" : "'";
  return quoted;
}

std::string ToLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // The range is spelled out so that no locale plays a part and the bytes of UTF-8 letters stay
    // as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Each overload parses straight into its own type. Reading a float by way of a double would round
// twice.
bool ParseReal(std::string_view text, float& value) { return ParseFloating(text, value); }
bool ParseReal(std::string_view text, double& value) { return ParseFloating(text, value); }

namespace {

// The code points Windows-1252 gives bytes 80 to 9F; 0xFFFD where undefined.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
// Ties the five undefined bytes to their slots at compile time: an entry lost from the front would
// shift them and stop the build.
static_assert(kWindows1252High[0x81 - 0x80] == 0xFFFD && kWindows1252High[0x8D - 0x80] == 0xFFFD &&
              kWindows1252High[0x8F - 0x80] == 0xFFFD && kWindows1252High[0x90 - 0x80] == 0xFFFD &&
              kWindows1252High[0x9D - 0x80] == 0xFFFD);

// Writes one to three bytes, which covers code points below 0x10000; the table entries and single
// bytes passed in all are. 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The length of the UTF-8 sequence at text[i], or 0 when none starts there.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) return 1;
  // The sequence's length, its lead byte's bits and the lowest code point
  // it may carry (a lower one is an overlong form).
  struct Lead {
    unsigned char first, last;
    std::size_t length;
    unsigned char bits;
    char32_t lowest;
  };
  // The first range starts at C2 because C0 and C1 could only begin overlong forms. Continuation
  // bytes, 80 to BF, match no range and so give 0.
  constexpr std::array<Lead, 3> kLeads = {
      {{0xC2, 0xDF, 2, 0x1F, 0x80}, {0xE0, 0xEF, 3, 0x0F, 0x800}, {0xF0, 0xF4, 4, 0x07, 0x10000}}};
  const auto lead = std::find_if(kLeads.begin(), kLeads.end(),
                                 [&](const Lead& l) { return b >= l.first && b <= l.last; });
  if (lead == kLeads.end()) return 0;
  const std::size_t length = lead->length;
  char32_t c = b & lead->bits;
  const char32_t lowest = lead->lowest;
  // Must come before the loop, which reads length - 1 bytes past i; a sequence cut off by the end
  // of the text counts as none.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i + k) & 0x3Fu);
  }
  // The bit patterns alone let these through: ED A0 80 decodes to the surrogate D800, and F4 90 80
  // 80 to 110000.
  if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

// An empty text counts as UTF-8, so NameAsUtf8 leaves an empty name alone.
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8Length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string Windows1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (const char byte : text) {
    const auto b = static_cast<unsigned char>(byte);
    // Outside 80 to 9F a byte's value is already its code point, in ASCII and Latin-1 alike.
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : char32_t{b});
  }
  return out;
}

std::string NameAsUtf8(std::string_view text, bool& recoded) {
  // The name is judged as a whole: one byte that is not UTF-8 makes every byte be read as
  // Windows-1252, valid sequences among them.
  recoded = !IsUtf8(text);
  return recoded ? Windows1252ToUtf8(text) : std::string(text);
}

std::string FitCharacters(std::string_view text, std::size_t columns) {
  std::size_t end = 0;
  std::size_t count = 0;
  while (end < text.size() && count < columns) {
    // A length of 0 still advances by one byte, or the loop would never pass a stray one. `end`
    // cannot overrun, as Utf8Length gives 0 for a sequence reaching past the text.
    end += std::max<std::size_t>(1, Utf8Length(text, end));
    ++count;
  }
  std::string fitted(text.substr(0, end));
  // The loop stops at `columns`, so the difference cannot wrap. A name of 5 characters in 8
  // columns gets 3 blanks, however many bytes it has.
  fitted.append(columns - count, ' ');
  return fitted;
}

bool IsMissingValue(std::string_view text) {
  const std::string mark = ToLowerAscii(Trim(text));
  return mark.empty() || mark == "na" || mark == "nan";
}

bool ParseInteger(std::string_view text, std::int64_t& value) {
  text = WithoutPlus(Trim(text));
  if (text.empty()) return false;
  std::int64_t parsed = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
  // "1975.0" stops at the point and "1e3" at the e, so both fail the end test; a number beyond 64
  // bits fails with a range error.
  if (ec != std::errc() || ptr != end) return false;
  value = parsed;
  return true;
}

}  // namespace smr::input
