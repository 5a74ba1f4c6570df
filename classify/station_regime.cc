#include "classify/station_regime.h"

namespace smr::classify {

void CountConditionFrequencies(std::int32_t n, const ConditionHistory& history,
                               ConditionFrequencies& frequencies, FrequentConditions& frequent) {
  frequencies.fill(0.0f);
  frequent.fill(false);
  if (n < 1) return;
  std::array<std::int32_t, kConditionCount> counts{};
  for (std::int32_t year = 1; year <= n; ++year) {
    // A row beyond the history reads as blank, so it adds nothing to the counts yet still belongs
    // to the n years divided by.
    const DiagnosticConditions row = history.Row(year);
    for (std::size_t c = 0; c < kConditionCount; ++c) counts[c] += row.condition[c] ? 1 : 0;
  }
  const auto years = static_cast<float>(n);
  for (std::size_t c = 0; c < kConditionCount; ++c) {
    frequencies[c] = static_cast<float>(counts[c]) / years * 100.0f;
    frequent[c] = frequencies[c] >= 50.0f;
  }
  // The seasonal dry and moist runs must hold in most years, not just half.
  for (const std::size_t c : {std::size_t{2}, std::size_t{3}}) {
    if (frequencies[c] < 60.0f) frequent[c] = false;
  }
}

smr::MoistureRegime ChooseStationRegime(const FrequentConditions& frequent) {
  using smr::MoistureRegime;
  // Lets the rules below use condition numbers from 1; a 0 would index out of range.
  const auto f = [&frequent](std::size_t condition) { return frequent[condition - 1]; };
  if (f(7)) return MoistureRegime::Perudic;

  const bool temperate = f(11) && f(12);  // cool mean and a marked seasonal swing
  const bool seasonal = f(3) && f(4);     // dry summers, moist winters
  const bool aridic = f(13) && f(1) && !f(2);
  const bool xeric = seasonal && temperate && !aridic;
  const bool ustic1 = !temperate && f(5) && (f(6) || f(2));
  const bool ustic2 = temperate && f(5) && !f(1) && !seasonal;
  const bool ustic3 = temperate && f(5) && f(1) && f(2) && !seasonal;
  const bool ustic = f(14) && (ustic1 || ustic2 || ustic3);
  // Udic and ustic cannot both hold, as one needs condition 5 infrequent and the other frequent.
  // Xeric excludes udic, ustic and aridic by its own terms, so the order of the returns matters
  // for aridic alone. With no flag set, udic holds.
  const bool udic = !f(5) && !(temperate && f(3));

  // Later candidates win: an aridic station that is also ustic or udic is not aridic.
  if (udic) return MoistureRegime::Udic;
  if (ustic) return MoistureRegime::Ustic;
  if (xeric) return MoistureRegime::Xeric;
  if (aridic) return MoistureRegime::Aridic;
  return MoistureRegime::Undefined;
}

}  // namespace smr::classify
