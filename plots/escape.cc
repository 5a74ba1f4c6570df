/*
 * Makes arbitrary bytes fit for markup in two passes. CleanText walks the input, letting
 * SequenceLength decode one character at a time and Allowed judge it, and puts U+FFFD in place of
 * what fails. EscapeMarkup then replaces the five markup characters in the cleaned text.
 */
#include "plots/escape.h"

#include <cstdint>

namespace plots {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

// Length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
// The second-byte ranges exclude overlong forms, surrogates and code points
// beyond U+10FFFF.
std::size_t SequenceLength(std::string_view text, std::size_t i, std::uint32_t& codePoint) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80u) {
    codePoint = lead;
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80u, high = 0xBFu;
  if (lead >= 0xC2u && lead <= 0xDFu) {
    length = 2;
  } else if (lead >= 0xE0u && lead <= 0xEFu) {
    length = 3;
    if (lead == 0xE0u) low = 0xA0u;
    if (lead == 0xEDu) high = 0x9Fu;
  } else if (lead >= 0xF0u && lead <= 0xF4u) {
    length = 4;
    if (lead == 0xF0u) low = 0x90u;
    if (lead == 0xF4u) high = 0x8Fu;
  } else {
    return 0;
  }
  // Must precede the reads below, since byte(k) does no bounds check and a sequence may be cut off
  // by the end of the text.
  if (i + length > text.size()) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (!IsContinuation(byte(k))) return 0;
  const std::uint32_t leadBits = length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u;
  // E2 82 AC, for example, starts with 0x2, becomes 0x82 and ends as 0x20AC.
  codePoint = lead & leadBits;
  for (std::size_t k = 1; k < length; ++k) codePoint = (codePoint << 6) | (byte(k) & 0x3Fu);
  return length;
}

// Needs no test for surrogates, which SequenceLength already rejects.
bool Allowed(std::uint32_t codePoint) {
  if (codePoint < 0x20u) return false;
  if (codePoint >= 0x7Fu && codePoint <= 0x9Fu) return false;
  return codePoint != 0xFFFEu && codePoint != 0xFFFFu;
}

// The text with what XML cannot hold replaced by U+FFFD.
std::string CleanText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::uint32_t codePoint = 0;
    const std::size_t length = SequenceLength(text, i, codePoint);
    // Skips a single byte, so a good character after a broken lead survives: C3 41 gives U+FFFD
    // and then "A".
    if (length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    if (Allowed(codePoint)) {
      out.append(text.substr(i, length));
    } else {
      out += kReplacement;
    }
    i += length;
  }
  return out;
}

}  // namespace

std::string EscapeMarkup(std::string_view text) {
  const std::string clean = CleanText(text);
  std::string out;
  out.reserve(clean.size() + clean.size() / 8);
  // Going byte by byte can't split a character, because all bytes of a multi-byte UTF-8 sequence
  // are 0x80 or above.
  for (const char c : clean) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace plots
