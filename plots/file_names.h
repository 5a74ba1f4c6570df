// File names for the pictures of one run, made from station names. A name
// from an input file must never reach outside the picture folder, never be
// hidden or empty, and two stations whose names look alike must not
// overwrite each other's picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace plots {

// FNV-1a, 32 bits, of the bytes: stable across runs and machines.
std::uint32_t NameHash(std::string_view text);

class FileNamer {
 public:
  // "STEM.svg": the letters of the Latin-1 Supplement and Latin Extended-A
  // are first spelt in ASCII ("Évora" Evora, "Ōsaka" Osaka, "Łódź" Lodz,
  // "Straße" Strasse) and combining accents dropped; then the stem holds
  // only A-Z a-z 0-9 . _ -, every run of other bytes (blanks, slashes,
  // control bytes, other scripts and signs) becomes one "_",
  // leading and trailing "." "_" "-" are dropped (so never "." or "..", never
  // hidden, never read as an option); "station" when nothing is left. A stem
  // longer than 100 bytes is cut to 100 (and trimmed again), and then takes
  // "-" and 8 hex digits of NameHash of the whole name, so that names alike
  // in their first 100 bytes stay apart. A file name already given by this
  // namer, compared without case (for case-insensitive file systems), takes
  // that hash too; one still taken (the same name again) gets "-2", "-3", ...
  // added. Every other name keeps its plain stem.
  std::string NameFor(std::string_view stationName);
  // A file name never to be given (compared without case), as if given
  // already: a station whose name makes it takes the hash as above.
  void Reserve(std::string_view fileName);

 private:
  std::unordered_set<std::string> taken_;  // lower-case file names given so far
  // Per lower-case stem, the suffix to try first: every smaller one is taken
  // already, so that many alike names cost no more than different ones.
  std::unordered_map<std::string, int> nextSuffix_;
};

}  // namespace plots
