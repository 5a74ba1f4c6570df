// The colours of the class bands, indexed by regime code: the moisture
// regimes' colours of every front end (smr/colours.h), and the temperature
// regimes' of the grid's attribute tables and styles, cold blue to hot red,
// each iso variant a paler step beside its class. Missing cells are left
// blank.
#pragma once

#include <array>

#include "smr/codes.h"
#include "smr/colours.h"

namespace grid {

inline constexpr const auto& kMoistureColours = smr::kMoistureCodeColours;

inline constexpr std::array<smr::Colour, smr::kTemperatureRegimeCodeCount> kTemperatureColours = {{
    {255, 255, 255},  // missing
    {49, 54, 149},    // PERGELIC
    {69, 117, 180},   // CRYIC
    {116, 173, 209},  // FRIGID
    {254, 224, 144},  // MESIC
    {244, 109, 67},   // THERMIC
    {165, 0, 38},     // HYPERTHERMIC
    {171, 217, 233},  // ISO FRIGID
    {255, 255, 191},  // ISO MESIC
    {253, 174, 97},   // ISO THERMIC
    {215, 48, 39},    // ISO HYPERTHERMIC
}};

}  // namespace grid
