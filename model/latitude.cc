// The latitude of the model's input, and the one rule by which every front
// end turns decimal degrees into it.
#include <cmath>

#include "smr/climate.h"

namespace smr {

void SplitDegrees(double angle, std::int32_t& degrees, std::int32_t& minutes, bool& negative) {
  const double magnitude = std::fabs(angle);
  double whole = std::floor(magnitude);
  const double exact = (magnitude - whole) * 60.0;
  const double nearest = std::round(exact);
  const bool snapped = std::fabs(exact - nearest) < 1e-9;
  double cut = snapped ? nearest : std::floor(exact);
  if (cut >= 60.0) {  // 49.99999999999999 is 50 00', not 49 59'
    whole += 1.0;
    cut = 0.0;
  }
  degrees = static_cast<std::int32_t>(whole);
  minutes = static_cast<std::int32_t>(cut);
  // The sign of the value snapped to: -1e-15 is 0 00' and not negative.
  negative = angle < 0.0 && !(snapped && degrees == 0 && minutes == 0);
}

Latitude Latitude::FromDecimal(double degrees) {
  Latitude latitude;
  bool south = false;
  SplitDegrees(degrees, latitude.degrees, latitude.minutes, south);
  latitude.hemisphere = south ? Hemisphere::South : Hemisphere::North;
  return latitude;
}

double Latitude::Decimal() const {
  const double magnitude = degrees + minutes / 60.0;
  return hemisphere == Hemisphere::South ? -magnitude : magnitude;
}

}  // namespace smr
