#include "input/text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace smr::input {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// from_chars takes no leading '+'; one is allowed here, but not "+-".
std::string_view WithoutPlus(std::string_view text) {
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
      shown.push_back(kHex[byte >> 4]);
      shown.push_back(kHex[byte & 0xF]);
    }
  }
  return shown;
}

std::string QuotedForMessage(std::string_view text, std::size_t shown) {
  std::string quoted = "'";
  quoted += EscapeControls(text.substr(0, shown));
  quoted += text.size() > shown ? "...'" : "'";
  return quoted;
}

std::string ToLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool ParseReal(std::string_view text, float& value) { return ParseFloating(text, value); }
bool ParseReal(std::string_view text, double& value) { return ParseFloating(text, value); }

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
  if (ec != std::errc() || ptr != end) return false;
  value = parsed;
  return true;
}

}  // namespace smr::input
