#include "climate/threshold_periods.h"

namespace smr::climate {

namespace {
constexpr std::int32_t kDaysPerMonth = 30;
constexpr std::int32_t kDaysPerYear = 360;
}  // namespace

void FindThresholdPeriods(float threshold, std::array<std::int32_t, 6>& startDays,
                          std::array<std::int32_t, 6>& endDays,
                          const std::array<float, 12>& temperature, std::int32_t& count) {
  const bool eightDegrees = threshold == 8.0f;
  const std::int32_t risingOffset = eightDegrees ? 30 : 36;
  const std::int32_t fallingOffset = eightDegrees ? 30 : 25;
  const float t = threshold;

  std::array<std::int32_t, 12> crossings{};
  std::int32_t crossingCount = 0;
  bool lastWasRising = false;

  for (std::int32_t c = 0; c < 12; ++c) {
    const std::int32_t p = c == 0 ? 11 : c - 1;
    const std::int32_t n = c == 11 ? 0 : c + 1;
    const float tc = temperature[static_cast<std::size_t>(c)];
    const float tp = temperature[static_cast<std::size_t>(p)];
    const float tn = temperature[static_cast<std::size_t>(n)];
    // Days before the month in which the crossing lies: its previous month's
    // number (12 for January) times 30, so January comes out past day 360.
    const std::int32_t daysBefore = kDaysPerMonth * (p + 1);

    const bool rising = (tc < t && t < tn) || (tp < t && tc == t && tn > t);
    const bool falling = (tc > t && t > tn) || (tp > t && tc == t && tn < t);
    if (!rising && !falling) continue;

    // Truncated toward zero; the fraction lies in [0, 1), so 0..29 days.
    std::int32_t day = 0;
    if (rising) {
      day = static_cast<std::int32_t>(30.0f * (t - tc) / (tn - tc)) + daysBefore + risingOffset;
    } else {
      day = static_cast<std::int32_t>(30.0f * (tc - t) / (tc - tn)) + daysBefore + fallingOffset;
    }
    if (day > kDaysPerYear) day -= kDaysPerYear;
    crossings[static_cast<std::size_t>(crossingCount)] = day;
    ++crossingCount;
    lastWasRising = rising;
  }

  // A rising crossing last in the calendar means the first one found is the
  // falling end of the period over the year end: move it behind the others.
  if (lastWasRising && crossingCount > 0) {
    const std::int32_t first = crossings[0];
    for (std::int32_t i = 1; i < crossingCount; ++i)
      crossings[static_cast<std::size_t>(i - 1)] = crossings[static_cast<std::size_t>(i)];
    crossings[static_cast<std::size_t>(crossingCount - 1)] = first;
  }

  count = crossingCount / 2;
  for (std::int32_t i = 0; i < count; ++i) {
    startDays[static_cast<std::size_t>(i)] = crossings[2 * static_cast<std::size_t>(i)];
    endDays[static_cast<std::size_t>(i)] = crossings[2 * static_cast<std::size_t>(i) + 1];
  }
}

}  // namespace smr::climate
