/*
 * Finds the first monthly value of a station year that cannot be used and words the message for
 * it. FindUnusable returns the rule, month and value as an Unusable, and Describe turns such a
 * record into text. Describe also words the hemisphere rule, which FindUnusable does not produce.
 */
#include "smr/usable.h"

#include <cstdio>
#include <string_view>

namespace smr {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// %g gives at most six significant digits, so even a value with sign and exponent, such as
// -1.17549e-38, fits the buffer.
std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// A letter from the input as every message shows one: a control or non-ASCII
// byte as \xHH, so that it never reaches a terminal raw.
std::string Shown(char letter) {
  // Where char is signed, a byte such as 0xE9 is negative and would print as FFFFFFE9; as unsigned
  // char it gives \xE9.
  const auto byte = static_cast<unsigned char>(letter);
  if (byte >= 0x20 && byte < 0x7F) return std::string(1, letter);
  if (letter == '\n') return "\\n";
  if (letter == '\r') return "\\r";
  if (letter == '\t') return "\\t";
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

}  // namespace

std::string UsableTemperatureRange() {
  return Number(kLowestUsableTemperature).append(" to ").append(Number(kHighestUsableTemperature));
}

std::optional<Unusable> FindUnusable(const StationYear& year) {
  // All precipitation is checked before any temperature: a bad December precipitation is reported
  // ahead of a bad January temperature.
  for (std::size_t m = 0; m < 12; ++m) {
    if (!UsablePrecipitation(year.precipitation[m])) {
      return Unusable{Unusable::Rule::Precipitation, m, ' ', year.precipitation[m]};
    }
  }
  for (std::size_t m = 0; m < 12; ++m) {
    if (!UsableTemperature(year.temperature[m])) {
      return Unusable{Unusable::Rule::Temperature, m, ' ', year.temperature[m]};
    }
  }
  return std::nullopt;
}

std::string Describe(const Unusable& unusable) {
  // The name is looked up before the rule is known, so the remainder keeps the index inside the
  // table for every record.
  const std::string month(kMonthNames[unusable.month % 12]);
  switch (unusable.rule) {
    case Unusable::Rule::Hemisphere:
      if (unusable.letter == ' ') return "hemisphere is blank (N or S expected)";
      return std::string("hemisphere '")
          .append(Shown(unusable.letter))
          .append("' is neither N nor S");
    case Unusable::Rule::Precipitation:
      if (unusable.value > 0.0f) {
        return std::string("precipitation of ")
            .append(month)
            .append(" is infinite (")
            .append(Number(unusable.value))
            .append(")");
      }
      return std::string("precipitation of ")
          .append(month)
          .append(" is negative (")
          .append(Number(unusable.value))
          .append("), a missing value?");
    case Unusable::Rule::Temperature:
      return std::string("temperature of ")
          .append(month)
          .append(" (")
          .append(Number(unusable.value))
          .append(" degrees C) is outside ")
          .append(UsableTemperatureRange());
  }
  // Each case above returns. A new rule needs its own case, because reaching this point is
  // undefined behaviour.
  __builtin_unreachable();
}

}  // namespace smr
