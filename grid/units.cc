/*
 * Turns unit text into an offset and a per-second flag by normalising it and searching the
 * variable's own table. The match is exact, so table entries must already have the form Key
 * produces. Values are not converted here; the caller gets only the conversion.
 */
#include "grid/units.h"

#include <array>
#include <string>

namespace grid {
namespace {

struct Spelling {
  std::string_view text;  // lower case, single blanks
  UnitConversion conversion;
};

// The degree-sign literal is split because a hex escape takes in every hex digit after it, and "c"
// is one.
constexpr std::array<Spelling, 8> kTemperatureUnits = {{
    {"degc", {}},
    {"celsius", {}},
    {"\xc2\xb0"
     "c",
     {}},  // the degree sign in UTF-8
    {"deg_c", {}},
    {"degrees_c", {}},
    {"k", {-273.15, false}},
    {"kelvin", {-273.15, false}},
    {"degk", {-273.15, false}},
}};

// One kg of water over one m2 is 1 mm deep, so both kinds of flux share one conversion.
constexpr std::array<Spelling, 11> kPrecipitationUnits = {{
    {"mm", {}},
    {"mm/month", {}},
    {"mm month-1", {}},
    {"mm month^-1", {}},
    {"kg m-2 s-1", {0.0, true}},
    {"kg m^-2 s^-1", {0.0, true}},
    {"kg m**-2 s**-1", {0.0, true}},
    {"kg/m2/s", {0.0, true}},
    {"kg/m^2/s", {0.0, true}},
    {"mm s-1", {0.0, true}},
    {"mm/s", {0.0, true}},
}};

// Lower case (ASCII and the degree sign's C), blanks trimmed and collapsed.
std::string Key(std::string_view units) {
  std::string key;
  bool blank = false;
  for (const char c : units) {
    if (c == ' ' || c == '\t') {
      // Leading blanks leave this false and a trailing one is never written, so "  Celsius " gives
      // "celsius".
      blank = !key.empty();
      continue;
    }
    if (blank) key.push_back(' ');
    blank = false;
    key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return key;
}

}  // namespace

std::optional<UnitConversion> FindUnits(Variable variable, std::string_view units) {
  const std::string key = Key(units);
  // Text of blanks alone counts as no units too.
  if (key.empty()) return UnitConversion{};
  const auto find = [&](const auto& table) -> std::optional<UnitConversion> {
    for (const Spelling& s : table) {
      if (s.text == key) return s.conversion;
    }
    return std::nullopt;
  };
  switch (variable) {
    case Variable::Temperature:
      return find(kTemperatureUnits);
    case Variable::Precipitation:
      return find(kPrecipitationUnits);
  }
  return std::nullopt;
}

// Written by hand, not built from the tables: a new spelling must be added here separately.
std::string_view KnownUnits(Variable variable) {
  switch (variable) {
    case Variable::Temperature:
      return "degC, Celsius, \xc2\xb0"
             "C, deg_C, K, kelvin or degK";
    case Variable::Precipitation:
      return "mm, mm/month, mm month-1 or kg m-2 s-1";
  }
  return "";
}

std::string_view VariableName(Variable variable) {
  switch (variable) {
    case Variable::Temperature:
      return "temperature";
    case Variable::Precipitation:
      return "precipitation";
  }
  return "";
}

}  // namespace grid
