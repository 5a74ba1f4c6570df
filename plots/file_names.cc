/*
 * Makes file names that differ, ignoring case, from those the same namer gave before. NameFor
 * cleans the station name with Stem, adds a hash when the stem was cut or is taken, counts upwards
 * if that is not enough, and records the result in lower case. What a name becomes therefore
 * depends on the order of calls.
 */
#include "plots/file_names.h"

#include <cstddef>
#include <cstdio>

namespace plots {
namespace {

constexpr std::size_t kMaxStem = 100;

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
  std::string stem = Stem(stationName, cut);
  if (cut) stem = WithHash(stem, stationName);
  std::string name = stem + ".svg";
  if (!cut && taken_.count(Lower(name)) != 0) {
    stem = WithHash(stem, stationName);
    name = stem + ".svg";
  }
  if (taken_.count(Lower(name)) != 0) {
    // The reference updates the map itself, so the next alike name starts after the suffix given
    // here.
    int& suffix = nextSuffix_.try_emplace(Lower(stem), 2).first->second;
    do {
      name = stem + "-" + std::to_string(suffix++) + ".svg";
    } while (taken_.count(Lower(name)) != 0);
  }
  taken_.insert(Lower(name));
  return name;
}

}  // namespace plots
