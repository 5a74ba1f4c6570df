/*
 * Estimates soil temperatures from twelve monthly values and derives a temperature regime in two
 * steps. ComputeSoilTemperature shifts the yearly and seasonal means by fc, damps the seasonal
 * swing by fcd and stores its threshold tests as flags. ClassifyTemperatureRegime reads only those
 * flags, by position, so both must keep the same order.
 */
#include "climate/soil_temperature.h"

#include <cmath>
#include <cstddef>

namespace smr::climate {

namespace {

// The iso flags 7 to 10 are the iso variants of the classes of flags 3 to 6.
constexpr std::size_t kFirstIsoFlag = 6;
constexpr std::size_t kIsoNameShift = 4;

}  // namespace

void ComputeSoilTemperature(float fc, float fcd, const std::array<float, 12>& temperature,
                            char hemisphere, TemperatureRegimeFlags& flags,
                            SoilTemperatures& result) {
  float sum = 0.0f;
  for (const float t : temperature) sum += t;
  const float mast = sum / 12.0f + fc;

  const float jja = (temperature[5] + temperature[6] + temperature[7]) / 3.0f + fc;
  const float djf = (temperature[0] + temperature[1] + temperature[11]) / 3.0f + fc;
  // Any character other than 'S' counts as northern.
  const bool south = hemisphere == 'S';
  float summer = south ? djf : jja;
  float winter = south ? jja : djf;

  const float amplitude = std::fabs(jja - djf);
  // Each season gives up half the damped part: means of 20 and 4 with fcd 0.25 give 6, hence 14
  // and 10, which lie amplitude * fcd = 4 apart.
  const float halfDamping = amplitude * (1.0f - fcd) / 2.0f;

  const bool below0 = mast < 0.0f;
  const bool from0To8 = mast >= 0.0f && mast < 8.0f;
  const bool coolSummer = (summer - halfDamping) < 15.0f;
  const bool largeAmplitude = amplitude * fcd > 6.0f;
  const bool from8To15 = mast >= 8.0f && mast < 15.0f;
  const bool from15To22 = mast >= 15.0f && mast < 22.0f;
  const bool from22 = mast >= 22.0f;
  const bool below8 = mast < 8.0f;

  flags = {
      below0,
      from0To8 && coolSummer,
      below8 && !coolSummer && largeAmplitude,
      from8To15 && largeAmplitude,
      from15To22 && largeAmplitude,
      from22 && largeAmplitude,
      below8 && !largeAmplitude && !coolSummer,
      from8To15 && !largeAmplitude,
      from15To22 && !largeAmplitude,
      from22 && !largeAmplitude,
  };

  // Damped only now, because coolSummer above subtracts halfDamping itself.
  summer = summer - halfDamping;
  winter = winter + halfDamping;
  result.meanAnnualSoilTemperature = mast;
  result.summerSoilTemperature = summer;
  result.winterSoilTemperature = winter;
  result.summerWinterDifference = summer - winter;
}

smr::TemperatureRegime ClassifyTemperatureRegime(const TemperatureRegimeFlags& flags) {
  constexpr smr::TemperatureClass kByFlag[] = {
      smr::TemperatureClass::Pergelic, smr::TemperatureClass::Cryic,
      smr::TemperatureClass::Frigid,   smr::TemperatureClass::Mesic,
      smr::TemperatureClass::Thermic,  smr::TemperatureClass::Hyperthermic};
  smr::TemperatureRegime regime;
  // The last set flag wins: a mast below 0 without a cool summer also sets a frigid flag, which
  // replaces Pergelic.
  for (std::size_t k = 0; k < kFirstIsoFlag; ++k)
    if (flags[k]) regime.kind = kByFlag[k];
  for (std::size_t k = kFirstIsoFlag; k < flags.size(); ++k) {
    if (!flags[k]) continue;
    regime.iso = true;
    // Index 6 maps to entry 2, Frigid, and index 9 to entry 5, Hyperthermic.
    regime.kind = kByFlag[k - kIsoNameShift];
  }
  return regime;
}

}  // namespace smr::climate
