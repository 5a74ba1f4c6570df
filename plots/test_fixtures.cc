/*
 * Builds a repeatable artificial station without running the model, and offers a substring
 * counter. ExampleStation draws its variation from one Sequence with a fixed seed, turns monthly
 * rain into showers, runs them through a daily water store and derives states, regimes and
 * condition flags from the outcome. All draws share that one sequence, so adding, removing or
 * reordering one changes the values drawn after it.
 */
#include "plots/test_fixtures.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "model/station_summary.h"

namespace plots {
namespace {

constexpr std::array<float, 12> kRain = {92, 81, 70, 52, 33, 12, 3, 6, 24, 63, 94, 104};
constexpr std::array<float, 12> kPet = {11, 15, 31, 52, 86, 121, 148, 139, 98, 58, 27, 13};
constexpr std::array<float, 12> kAir = {8, 9, 11, 14, 18, 22, 25, 25, 21, 16, 11, 8};

// A small linear congruential generator: the same station on every machine.
class Sequence {
 public:
  explicit Sequence(std::uint32_t seed) : state_(seed) {}
  // A factor in [1 - spread, 1 + spread].
  float Factor(float spread) { return 1.0f + spread * (2.0f * Unit() - 1.0f); }
  // A whole number in [0, n).
  int Below(int n) { return static_cast<int>(Unit() * static_cast<float>(n)) % n; }

 private:
  float Unit() {
    state_ = state_ * 1664525u + 1013904223u;
    // Keeps the upper 24 bits, which a float holds exactly, and divides by 2^24, so the result
    // lies in [0, 1) and never rounds up to 1.
    return static_cast<float>(state_ >> 8) / 16777216.0f;
  }

  std::uint32_t state_;
};

// Cuts or fills to exactly `width` characters: "MEANS" at width 16 gains eleven blanks.
std::string Padded(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace

// The hemisphere changes only the latitude. Rain, demand and temperature keep their northern order
// of months, even for 'S'.
smr::StationResult ExampleStation(std::string_view name, int years, std::int16_t firstYear,
                                  char hemisphere) {
  smr::StationResult station;
  Sequence random(20240611u);
  float store = 150.0f;  // mm in the bucket, carried from year to year
  std::array<int, 14> conditionYears{};
  for (int y = 0; y < years; ++y) {
    smr::YearResult year;
    year.record.name = Padded(name, 16);
    year.record.latitude = {38, 45,
                            hemisphere == 'S' ? smr::Hemisphere::South : smr::Hemisphere::North};
    year.record.year = static_cast<std::int16_t>(firstYear + y);
    const float wetness = random.Factor(0.35f);
    // One factor scales both temperature and evaporative demand, so a warm year is also a thirsty
    // one.
    const float warmth = random.Factor(0.08f);
    float airSum = 0.0f;
    for (std::size_t m = 0; m < 12; ++m) {
      year.record.precipitation[m] = kRain[m] * wetness * random.Factor(0.4f);
      year.pet[m] = kPet[m] * warmth;
      year.record.temperature[m] = kAir[m] * warmth;
      airSum += year.record.temperature[m];
    }
    // Each month's rain falls in a few showers on days of their own.
    std::array<float, 360> rain{};
    // A month has 2 to 6 equal showers. Two may fall on the same day, where += adds them up, so
    // the month's total is kept: 90 mm in three showers is 30 mm each.
    for (std::size_t m = 0; m < 12; ++m) {
      const int showers = 2 + random.Below(5);
      for (int k = 0; k < showers; ++k)
        rain[m * 30 + static_cast<std::size_t>(random.Below(30))] +=
            year.record.precipitation[m] / static_cast<float>(showers);
    }
    // Indexed by state code, so slot 0 stays unused.
    std::array<int, 4> days{};
    for (int d = 0; d < 360; ++d) {
      const auto m = static_cast<std::size_t>(d / 30);
      // Water above 200 mm is lost and the store never goes negative: 195 mm plus 20 of rain less
      // 3 of demand ends at 200.
      store =
          std::clamp(store + rain[static_cast<std::size_t>(d)] - year.pet[m] / 30.0f, 0.0f, 200.0f);
      // Both limits belong to the middle state: exactly 45 or 110 mm is partly dry.
      const int code = store > 110.0f ? 3 : store < 45.0f ? 1 : 2;
      year.calendar[static_cast<std::size_t>(d)] = static_cast<smr::McsState>(code);
      ++days[static_cast<std::size_t>(code)];
    }
    year.meanAnnualSoilTemperature = airSum / 12.0f + 2.5f;
    // 24 is the mean of the June to August values in kAir. With a warmth of 1 this gives 25.1, and
    // a winter value 13 lower, 12.1.
    year.summerSoilTemperature = 24.0f * warmth + 2.5f - 1.4f;
    year.summerWinterDifference = 13.0f * warmth;
    year.winterSoilTemperature = year.summerSoilTemperature - year.summerWinterDifference;
    year.temperatureRegime = {year.meanAnnualSoilTemperature >= 18.0f
                                  ? smr::TemperatureClass::Thermic
                                  : smr::TemperatureClass::Mesic,
                              false};
    // The dry test comes first, so a year with 50 dry and 305 moist days is Xeric, not Udic.
    year.moistureRegime = days[1] >= 45    ? smr::MoistureRegime::Xeric
                          : days[3] >= 300 ? smr::MoistureRegime::Udic
                                           : smr::MoistureRegime::Ustic;
    year.stateDays = {days[1], days[2], days[3]};
    for (std::size_t c = 0; c < 14; ++c) {
      // The factor runs from 0.5 to 1.5, so every third condition holds in about 70 % of years and
      // the others in about 40 %.
      year.conditions[c] = random.Factor(0.5f) > (c % 3 == 0 ? 0.8f : 1.1f);
      conditionYears[c] += year.conditions[c] ? 1 : 0;
    }
    station.years.push_back(year);
  }
  for (std::size_t c = 0; c < 14; ++c) {
    station.conditionFrequencies[c] =
        years > 0 ? static_cast<float>(conditionYears[c]) / static_cast<float>(years) * 100.0f
                  : 0.0f;
    station.frequentConditions[c] = station.conditionFrequencies[c] >= 50.0f;
  }
  // front() is reached only with exactly one year, so a station without years is handled too.
  station.stationRegime =
      years == 1 ? station.years.front().moistureRegime : smr::MoistureRegime::Xeric;
  // Stays last, because the summary is computed from the station as filled in above.
  station.summary = smr::model::SummariseStation(station);
  return station;
}

// Searching resumes one character after each hit, so "aa" is found twice in "aaa". An empty `what`
// counts text.size() + 1.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace plots
