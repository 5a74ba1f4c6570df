#include "plots/file_names.h"

#include <cstddef>

namespace plots {
namespace {

constexpr std::size_t kMaxStem = 64;

bool Safe(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

bool Edge(char c) { return c == '.' || c == '_' || c == '-'; }

std::string Stem(std::string_view name) {
  std::string stem;
  bool pending = false;
  for (const char c : name) {
    if (!Safe(c)) {
      pending = true;
      continue;
    }
    if (pending && !stem.empty()) stem += '_';
    pending = false;
    stem += c;
  }
  std::size_t first = 0;
  while (first < stem.size() && Edge(stem[first])) ++first;
  stem.erase(0, first);
  if (stem.size() > kMaxStem) stem.resize(kMaxStem);
  while (!stem.empty() && Edge(stem.back())) stem.pop_back();
  return stem.empty() ? std::string("station") : stem;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

std::string FileNamer::NameFor(std::string_view stationName) {
  const std::string stem = Stem(stationName);
  std::string name = stem + ".svg";
  if (taken_.count(Lower(name)) != 0) {
    int& suffix = nextSuffix_.try_emplace(Lower(stem), 2).first->second;
    do {
      name = stem + "-" + std::to_string(suffix++) + ".svg";
    } while (taken_.count(Lower(name)) != 0);
  }
  taken_.insert(Lower(name));
  return name;
}

}  // namespace plots
