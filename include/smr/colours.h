// The colour of each soil moisture regime, the same in every front end's
// pictures, pages and maps: from dry to wet in the family of the calendar
// pictures. The three regimes that stand for a state of the moisture control
// section take that state's calendar colour (aridic the completely dry sand,
// udic the partly dry teal, perudic the completely moist navy); xeric and
// ustic lie between them, undefined is grey.
#pragma once

#include <array>
#include <cstdint>

#include "smr/codes.h"
#include "smr/regimes.h"

namespace smr {

struct Colour {
  std::uint8_t red, green, blue;
  friend bool operator==(const Colour&, const Colour&) = default;
};

constexpr Colour MoistureRegimeColour(MoistureRegime regime) {
  switch (regime) {
    case MoistureRegime::Aridic:
      return {242, 212, 140};
    case MoistureRegime::Xeric:
      return {214, 160, 92};
    case MoistureRegime::Ustic:
      return {156, 196, 126};
    case MoistureRegime::Udic:
      return {74, 154, 140};
    case MoistureRegime::Perudic:
      return {8, 48, 107};
    case MoistureRegime::Undefined:
      break;
  }
  return {158, 158, 158};
}

// Indexed by moisture regime code (smr/codes.h); a missing cell is white.
inline constexpr std::array<Colour, kMoistureCodeCount> kMoistureCodeColours = [] {
  std::array<Colour, kMoistureCodeCount> colours{};
  colours[kMissingCode] = {255, 255, 255};
  for (const MoistureRegime regime :
       {MoistureRegime::Aridic, MoistureRegime::Xeric, MoistureRegime::Ustic, MoistureRegime::Udic,
        MoistureRegime::Perudic, MoistureRegime::Undefined}) {
    colours[MoistureCode(regime)] = MoistureRegimeColour(regime);
  }
  return colours;
}();

}  // namespace smr
