#include "plots/file_names.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace plots {
namespace {

constexpr std::size_t kMaxStem = 100;

// The ASCII spelling of each letter of the Latin-1 Supplement and Latin
// Extended-A blocks, by code point from U+00A0 to U+017F: its base letter,
// or the usual spelling of a letter without one (Æ AE, Þ Th, ß ss, Ł L).
// Empty for the signs of the blocks (×, ÷, ©, ...), which are left to the
// rule for every other byte. A fixed table, not the C library's
// transliteration, whose results depend on the locale.
constexpr char32_t kFirstLatin = 0xA0;
constexpr std::array<std::string_view, 0x180 - kFirstLatin> kLatinLetters = {
    "",  "",  "",   "",   "",  "",  "",   "",    // - - - - - - - -
    "",  "",  "a",  "",   "",  "",  "",   "",    // - - ª - - - - -
    "",  "",  "",   "",   "",  "u", "",   "",    // - - - - - µ - -
    "",  "",  "o",  "",   "",  "",  "",   "",    // - - º - - - - -
    "A", "A", "A",  "A",  "A", "A", "AE", "C",   // À Á Â Ã Ä Å Æ Ç
    "E", "E", "E",  "E",  "I", "I", "I",  "I",   // È É Ê Ë Ì Í Î Ï
    "D", "N", "O",  "O",  "O", "O", "O",  "",    // Ð Ñ Ò Ó Ô Õ Ö -
    "O", "U", "U",  "U",  "U", "Y", "Th", "ss",  // Ø Ù Ú Û Ü Ý Þ ß
    "a", "a", "a",  "a",  "a", "a", "ae", "c",   // à á â ã ä å æ ç
    "e", "e", "e",  "e",  "i", "i", "i",  "i",   // è é ê ë ì í î ï
    "d", "n", "o",  "o",  "o", "o", "o",  "",    // ð ñ ò ó ô õ ö -
    "o", "u", "u",  "u",  "u", "y", "th", "y",   // ø ù ú û ü ý þ ÿ
    "A", "a", "A",  "a",  "A", "a", "C",  "c",   // Ā ā Ă ă Ą ą Ć ć
    "C", "c", "C",  "c",  "C", "c", "D",  "d",   // Ĉ ĉ Ċ ċ Č č Ď ď
    "D", "d", "E",  "e",  "E", "e", "E",  "e",   // Đ đ Ē ē Ĕ ĕ Ė ė
    "E", "e", "E",  "e",  "G", "g", "G",  "g",   // Ę ę Ě ě Ĝ ĝ Ğ ğ
    "G", "g", "G",  "g",  "H", "h", "H",  "h",   // Ġ ġ Ģ ģ Ĥ ĥ Ħ ħ
    "I", "i", "I",  "i",  "I", "i", "I",  "i",   // Ĩ ĩ Ī ī Ĭ ĭ Į į
    "I", "i", "IJ", "ij", "J", "j", "K",  "k",   // İ ı Ĳ ĳ Ĵ ĵ Ķ ķ
    "k", "L", "l",  "L",  "l", "L", "l",  "L",   // ĸ Ĺ ĺ Ļ ļ Ľ ľ Ŀ
    "l", "L", "l",  "N",  "n", "N", "n",  "N",   // ŀ Ł ł Ń ń Ņ ņ Ň
    "n", "n", "N",  "n",  "O", "o", "O",  "o",   // ň ŉ Ŋ ŋ Ō ō Ŏ ŏ
    "O", "o", "OE", "oe", "R", "r", "R",  "r",   // Ő ő Œ œ Ŕ ŕ Ŗ ŗ
    "R", "r", "S",  "s",  "S", "s", "S",  "s",   // Ř ř Ś ś Ŝ ŝ Ş ş
    "S", "s", "T",  "t",  "T", "t", "T",  "t",   // Š š Ţ ţ Ť ť Ŧ ŧ
    "U", "u", "U",  "u",  "U", "u", "U",  "u",   // Ũ ũ Ū ū Ŭ ŭ Ů ů
    "U", "u", "U",  "u",  "W", "w", "Y",  "y",   // Ű ű Ų ų Ŵ ŵ Ŷ ŷ
    "Y", "Z", "z",  "Z",  "z", "Z", "z",  "s",   // Ÿ Ź ź Ż ż Ž ž ſ
};
static_assert(
    kLatinLetters[U'É' - kFirstLatin] == "E" && kLatinLetters[U'Ō' - kFirstLatin] == "O" &&
    kLatinLetters[U'Ł' - kFirstLatin] == "L" && kLatinLetters[U'ß' - kFirstLatin] == "ss" &&
    kLatinLetters[U'Æ' - kFirstLatin] == "AE" && kLatinLetters[U'Þ' - kFirstLatin] == "Th" &&
    kLatinLetters[U'×' - kFirstLatin].empty() && kLatinLetters[U'ſ' - kFirstLatin] == "s");

// The name with each Latin letter of those blocks (two bytes in UTF-8)
// spelt in ASCII, and the combining accents U+0300 to U+036F dropped, so
// that a name written with them ("E" and U+0301) reads as the same name
// written precomposed ("É"). Every other byte is left as it is.
std::string Transliterated(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto lead = static_cast<unsigned char>(name[i]);
    const auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0u;
    if (lead >= 0xC2 && lead <= 0xCD && (next & 0xC0u) == 0x80u) {
      const char32_t code = ((lead & 0x1Fu) << 6) | (next & 0x3Fu);
      if (code >= 0x300 && code <= 0x36F) {  // a combining accent
        ++i;
        continue;
      }
      if (code >= kFirstLatin && code < kFirstLatin + kLatinLetters.size() &&
          !kLatinLetters[code - kFirstLatin].empty()) {
        out += kLatinLetters[code - kFirstLatin];
        ++i;
        continue;
      }
    }
    out += name[i];
  }
  return out;
}

bool Safe(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

bool Edge(char c) { return c == '.' || c == '_' || c == '-'; }

// Sets `cut` when the stem lost bytes to the length limit.
std::string Stem(std::string_view name, bool& cut) {
  std::string stem;
  bool pending = false;
  for (const char c : name) {
    if (!Safe(c)) {
      pending = true;
      continue;
    }
    // The "_" waits for the next safe byte, so "a . b" gives "a_._b" and trailing blanks add
    // nothing.
    if (pending && !stem.empty()) stem += '_';
    pending = false;
    stem += c;
  }
  std::size_t first = 0;
  while (first < stem.size() && Edge(stem[first])) ++first;
  stem.erase(0, first);
  cut = stem.size() > kMaxStem;
  if (cut) stem.resize(kMaxStem);
  while (!stem.empty() && Edge(stem.back())) stem.pop_back();
  return stem.empty() ? std::string("station") : stem;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string WithHash(const std::string& stem, std::string_view name) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(NameHash(name)));
  return stem + "-" + hex;
}

}  // namespace

std::uint32_t NameHash(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (const char c : text) {
    // Without the cast, a signed char above 0x7F would flip the upper bits too and change the
    // hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

std::string FileNamer::NameFor(std::string_view stationName) {
  bool cut = false;
  std::string stem = Stem(Transliterated(stationName), cut);
  if (cut) stem = WithHash(stem, stationName);
  std::string name = stem + ".svg";
  if (!cut && taken_.count(Lower(name)) != 0) {
    stem = WithHash(stem, stationName);
    name = stem + ".svg";
  }
  if (taken_.count(Lower(name)) != 0) {
    int& suffix = nextSuffix_.try_emplace(Lower(stem), 2).first->second;
    do {
      name = stem + "-" + std::to_string(suffix++) + ".svg";
    } while (taken_.count(Lower(name)) != 0);
  }
  taken_.insert(Lower(name));
  return name;
}

void FileNamer::Reserve(std::string_view fileName) { taken_.insert(Lower(std::string(fileName))); }

}  // namespace plots
