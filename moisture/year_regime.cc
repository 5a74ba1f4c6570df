/*
 * Reduces one year's moisture counts, state days and soil temperatures to a single regime. The
 * inputs first become numbered yes/no results, later results combine earlier ones, and from these
 * come four regime flags that decide the return value. A combined result reads entries already set
 * above it, so the order of the assignments matters. Nothing is kept between calls.
 */
#include "moisture/year_regime.h"

namespace smr::moisture {

smr::MoistureRegime ClassifyYearMoisture(
    const smr::YearMoistureCounts& counts, const std::array<std::int32_t, 3>& stateDays,
    const smr::climate::TemperatureRegimeFlags& temperatureFlags, float meanAnnualSoilTemperature,
    float summerWinterDifference, bool allMonthsWet, YearRegimeFlags& flags,
    std::array<bool, 5>& yearRegimeFlag) {
  const std::int32_t d5 = counts.daysAbove5;
  const std::int32_t p8 = counts.daysAbove8;
  const std::int32_t dry5 = counts.warmDaysDry;
  const std::int32_t run8 = counts.longestMoistRunAbove8;
  const std::int32_t drySummer = counts.longestDryRunAfterSummerSolstice;
  const std::int32_t moistWinter = counts.longestMoistRunAfterWinterSolstice;
  const std::int32_t y1 = stateDays[0];
  const std::int32_t y3 = stateDays[2];
  const bool pergelic = temperatureFlags[0];
  const bool cryic = temperatureFlags[1];
  const float tmean = meanAnnualSoilTemperature;
  const float tdiff = summerWinterDifference;

  flags.fill(false);
  auto w = [&flags](int k) -> bool& { return flags[static_cast<std::size_t>(k - 1)]; };
  // Integer division rounds the half down: with d5 = 181 the bound is 90, so 91 dry days set W1
  // and 90 do not. W21 must stay the exact opposite.
  w(1) = dry5 > d5 / 2;
  w(2) = run8 < 90;
  w(3) = tmean < 22.0f;
  w(4) = tdiff >= 6.0f;
  w(5) = d5 > 0 && p8 > 0;
  w(6) = w(1) && w(2);
  w(7) = drySummer >= 45;
  w(8) = moistWinter >= 45;
  w(9) = w(7) && w(8);
  w(10) = w(3) && w(4);
  w(11) = !pergelic && !cryic;
  w(12) = tmean >= 22.0f;
  w(13) = tdiff < 6.0f;
  w(14) = w(12) || w(13);
  w(15) = 360 - y3 >= 90;
  w(16) = w(14) && w(15);
  w(17) = 360 - y1 > 180;
  w(18) = run8 >= 90;
  w(19) = w(17) || w(18);
  w(20) = w(16) && w(19);
  w(21) = dry5 <= d5 / 2;
  w(22) = !w(9);
  w(23) = w(10) && w(15) && w(21) && w(22);
  w(29) = w(10) && w(15) && !w(21) && run8 >= 90 && w(22);  // before W24, which reads it
  w(24) = w(20) || w(23) || w(29);
  w(25) = 360 - y3 < 90;
  // Strict here, unlike W4: at a difference of exactly 6 W10 can hold while W26 does not, so a
  // long summer dry run then leaves UDIC possible.
  w(26) = tmean < 22.0f && tdiff > 6.0f;
  w(27) = w(26) && w(7);
  w(28) = !w(27);

  yearRegimeFlag[0] = w(5) && w(6);
  yearRegimeFlag[1] = !yearRegimeFlag[0] && w(9) && w(10);
  // W20, W23 and W29 each need W15, the opposite of W25, so USTIC and UDIC never hold together.
  yearRegimeFlag[2] = w(11) && w(24);
  yearRegimeFlag[3] = w(25) && w(28);

  if (allMonthsWet) return smr::MoistureRegime::Perudic;
  smr::MoistureRegime regime = smr::MoistureRegime::Undefined;
  constexpr smr::MoistureRegime kByFlag[] = {smr::MoistureRegime::Aridic,
                                             smr::MoistureRegime::Xeric, smr::MoistureRegime::Ustic,
                                             smr::MoistureRegime::Udic};
  // There is no early exit: a later flag overwrites an earlier one, so ARIDIC with UDIC gives
  // Udic.
  for (std::size_t i = 0; i < 4; ++i)
    if (yearRegimeFlag[i]) regime = kByFlag[i];
  return regime;
}

}  // namespace smr::moisture
