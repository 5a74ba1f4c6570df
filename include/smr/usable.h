// Which climate values the model can use, and why a station-year is
// refused: the one rule that every reader, front end and caller of the
// model applies before a year is simulated.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "smr/climate.h"

namespace smr {

// Monthly mean air temperatures from -99.9 to 99.9 degrees C: beyond them
// the soil temperatures could not be carried by the classic year summary
// record. NaN is not usable.
inline constexpr float kLowestUsableTemperature = -99.9f;
inline constexpr float kHighestUsableTemperature = 99.9f;
constexpr bool UsableTemperature(float celsius) {
  return celsius >= kLowestUsableTemperature && celsius <= kHighestUsableTemperature;
}

// Monthly precipitation that is neither negative (a missing-value code such
// as -99.9) nor infinite. NaN is not usable.
constexpr bool UsablePrecipitation(float millimetres) {
  return millimetres >= 0.0f && millimetres <= std::numeric_limits<float>::max();
}

// "-99.9 to 99.9": the usable temperatures as the messages name them.
std::string UsableTemperatureRange();

// Why the model cannot use a record: the first rule it breaks.
struct Unusable {
  enum class Rule : std::uint8_t {
    Hemisphere,     // a classic record's letter, neither N nor S in either case
    Precipitation,  // a month's precipitation is not usable
    Temperature,    // a month's temperature is not usable (in degrees C)
  };
  Rule rule = Rule::Hemisphere;
  std::size_t month = 0;  // January 0, for the monthly rules
  char letter = ' ';      // the hemisphere letter as read
  float value = 0.0f;     // precipitation as read; temperature in degrees C
};

// Whether a station-year can be simulated, and if not why: the first month
// whose precipitation, then the first whose temperature, is not usable. (The
// readers of the classic record also refuse a hemisphere letter other than
// N or S, Rule::Hemisphere.)
[[nodiscard]] std::optional<Unusable> FindUnusable(const StationYear& year);

// The reason as the front ends print it, naming the field and the value:
// "precipitation of January is negative (-99.9), a missing value?".
std::string Describe(const Unusable& unusable);

}  // namespace smr
