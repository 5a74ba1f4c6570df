// Soil temperatures of one station-year, derived from the monthly air
// temperatures by a constant correction (FC) and a damping of the seasonal
// amplitude (FCD), and the soil temperature regime that they decide.
#pragma once

#include <array>

#include "smr/regimes.h"

namespace smr::climate {

// Flags: 1 PERGELIC, 2 CRYIC, 3 FRIGID, 4 MESIC, 5 THERMIC,
// 6 HYPERTH., 7 iso-frigid, 8 iso-mesic, 9 iso-thermic, 10 iso-hyperthermic.
using TemperatureRegimeFlags = std::array<bool, 10>;  // flag k is index k-1

// All in °C. Summer and winter are the three-month means (June to August and
// December to February, swapped in the south) plus FC, each moved towards the
// other by half the damped part of the amplitude.
struct SoilTemperatures {
  float meanAnnualSoilTemperature = 0.0f, summerSoilTemperature = 0.0f,
        winterSoilTemperature = 0.0f, summerWinterDifference = 0.0f;
};

// Writes all ten flags and all four temperatures. `fc` is added to air
// temperature; `fcd` is the soil's share of the air's seasonal amplitude.
// `hemisphere` "S" takes December to February as summer; any other letter is
// northern. Flag 1 can be set together with flag 3 or 7 (below 0 °C with a
// warm summer); at least one flag is set for any finite input.
void ComputeSoilTemperature(float fc, float fcd, const std::array<float, 12>& temperature,
                            char hemisphere, TemperatureRegimeFlags& flags,
                            SoilTemperatures& result);

// The regime the flags name: a later flag overrides an earlier one, so flags
// 1 to 6 name pergelic to hyperthermic and flags 7 to 10 the iso variants of
// frigid to hyperthermic, which beat any plain flag. None with no flag set.
smr::TemperatureRegime ClassifyTemperatureRegime(const TemperatureRegimeFlags& flags);

}  // namespace smr::climate
