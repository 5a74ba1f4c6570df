// The colours of the moisture regime maps, from dry to wet in the family of
// the calendar pictures (sand for dry, teal for partly dry, deep blue for
// moist), indexed by moisture regime code; missing cells are left blank.
#pragma once

#include <array>
#include <cstdint>

#include "smr/codes.h"

namespace grid {

struct Colour {
  std::uint8_t red, green, blue;
  friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr std::array<Colour, 7> kMoistureColours = {{
    {255, 255, 255},  // missing
    {242, 212, 140},  // ARIDIC: the calendars' dry sand
    {214, 160, 92},   // XERIC
    {156, 196, 126},  // USTIC
    {74, 154, 140},   // UDIC: the calendars' partly dry teal
    {8, 48, 107},     // PERUDIC: the calendars' moist blue
    {158, 158, 158},  // UNDEFINED
}};
static_assert(kMoistureColours.size() == smr::kMoistureCodeCount);

}  // namespace grid
