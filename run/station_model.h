// The whole model for one station at a time, without files or console: the
// same sequence of steps as the classic run, for front ends that simulate
// many stations (each station is independent of every other one).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reports/scratch_layout.h"
#include "run/station_year.h"

namespace classify {
struct ConditionHistory;
}

namespace run {

struct ModelConstants {
  float wtc = 200.0f;  // water holding capacity, mm
  float fc = 2.5f;     // soil minus air temperature, degrees C
  float fcd = 0.66f;   // damping of the seasonal amplitude
};

// Everything one station-year produces.
struct YearResult {
  StationYear record;           // normalised (degrees C, mm)
  std::array<float, 12> pet{};  // mm
  float meanAnnualSoilTemperature = 0.0f;
  float summerSoilTemperature = 0.0f;
  float winterSoilTemperature = 0.0f;
  float summerWinterDifference = 0.0f;
  std::array<bool, 10> temperatureRegimeFlags{};
  std::string isoPrefix;              // " ISO" or four blanks
  std::string temperatureRegimeName;  // 8 characters, blank padded
  bool allMonthsWet = false;
  std::string moistureRegimeName;     // 8 characters as the classic reports print it
  reports::YearSummary summary;       // the year summary record
  reports::CalendarRecord calendar;   // the 360 daily MCS states
  std::array<bool, 14> conditions{};  // diagnostic conditions 1 to 14
};

struct StationResult {
  std::vector<YearResult> years;                 // in input order
  std::array<float, 14> conditionFrequencies{};  // percent
  std::array<bool, 14> frequentConditions{};
  // The station regime ("USTIC   " style), or the single year's moisture
  // regime name for a one-year station, as the classic reports print it.
  std::string stationRegime;
};

// The model steps of one station-year after the station check: the state of
// one station (profile, MCS state, condition history) carried from year to year.
class StationSimulator {
 public:
  explicit StationSimulator(const ModelConstants& constants);
  ~StationSimulator();
  StationSimulator(const StationSimulator&) = delete;
  StationSimulator& operator=(const StationSimulator&) = delete;

  // Empty profile, MCS state 1, condition history cleared.
  void StartStation();
  // The twelve monthly potential evapotranspiration values of a record, mm.
  static void ComputePet(const StationYear& record, std::array<float, 12>& pet);
  // Soil temperature to diagnostic conditions for the station's year
  // `yearIndex` (1 = the first, which warms the profile up first).
  void SimulateYear(const StationYear& record, const std::array<float, 12>& pet,
                    std::int32_t yearIndex, YearResult& result);
  const classify::ConditionHistory& history() const;

 private:
  struct Station;
  ModelConstants constants_;
  std::unique_ptr<Station> station_;
};

// Simulates the years of one station in order (records already normalised and
// usable), from an empty profile with the first-year warm-up.
StationResult SimulateStation(const std::vector<StationYear>& years,
                              const ModelConstants& constants);

}  // namespace run
