// Monthly potential evapotranspiration by Thornthwaite's method: an
// unadjusted value from each month's mean temperature and the year's heat
// index, scaled by a day-length factor for the month and the latitude.
#pragma once

#include <array>
#include <cstdint>

namespace smr::climate {

// Writes all twelve `pet` values (mm per month, January first). Months at or
// below 0 °C get 0; from 26.5 °C the unadjusted value comes from a fixed
// table in 0.5 °C steps (no interpolation), from 38 °C it is 185 mm.
// `hemisphere` "S" interpolates the southern factors linearly in minutes of
// latitude (below 5° S between the equator row and the 5° S row); any other
// letter is northern and takes the row at or just below the latitude, the
// equator row for a negative latitude, the 50° row from 50° on.
// The heat term (T / 5)^1.514 of a month at T > 0 °C: exactly
// Power(T / 5, 1.514), from a table for the temperatures of one decimal up to
// 99.9 °C as the climate reader forms them (most months), else from Power.
float HeatTerm(float t);

void ComputeMonthlyPet(const std::array<float, 12>& temperature, std::int32_t latitudeDegrees,
                       std::int32_t latitudeMinutes, std::array<float, 12>& pet, char hemisphere);

}  // namespace smr::climate
