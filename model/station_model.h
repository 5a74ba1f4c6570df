// The station model every front end shares: the steps of one station-year
// with the state that one station carries from year to year (profile, MCS
// state, condition history), and the whole station at once. The classic
// year sequence calls the steps one by one so that its console marks fall
// between them; everyone else calls smr::SimulateStation.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "smr/model.h"

namespace smr::classify {
struct ConditionHistory;
}

namespace smr::model {

class StationSimulator {
 public:
  // The slot capacity is WTC / 64 from here on.
  explicit StationSimulator(const smr::ModelConstants& constants);
  ~StationSimulator();
  StationSimulator(const StationSimulator&) = delete;
  StationSimulator& operator=(const StationSimulator&) = delete;

  // The slot capacity becomes wtc / 64, then StartStation.
  void StartRun(float wtc);
  // Empty profile, MCS state 1, condition history cleared.
  void StartStation();
  // The twelve monthly potential evapotranspiration values of a record, mm.
  static void ComputePet(const smr::StationYear& record, std::array<float, 12>& pet);
  // Soil temperature to diagnostic conditions for the station's year
  // `yearIndex` (1 = the first, which warms the profile up first).
  // Overwrites every field of `result`.
  void SimulateYear(const smr::StationYear& record, const std::array<float, 12>& pet,
                    std::int32_t yearIndex, smr::YearResult& result);
  // Rows 1 to the last year simulated since StartStation.
  const smr::classify::ConditionHistory& history() const;

 private:
  struct Station;
  smr::ModelConstants constants_;
  std::unique_ptr<Station> station_;
};

// The station's frequencies and regime from its years' conditions (the
// history that StationSimulator kept for them), and its summary.
void ClassifyStation(const smr::classify::ConditionHistory& history, smr::StationResult& station);

}  // namespace smr::model
