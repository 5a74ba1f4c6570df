// The year simulation sequence: the fixed order of the steps that turn one
// climate record into the year's results, the state that carries from one
// year of a station to the next, and the test that ends a station when the
// name changes. Console marks and scratch records are written as the steps
// pass; the model itself lives in climate/, moisture/ and classify/.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "input/station_year.h"
#include "model/station_model.h"
#include "records/unit.h"
#include "smr/climate.h"

namespace smr::classify {
struct ConditionHistory;
}

namespace run {

// The classic tables hold this many years of one station.
inline constexpr std::int32_t kMaxStationYears = 30;

enum class YearOutcome : std::uint8_t {
  YearDone,
  StationChanged,  // the record belongs to the next station and stays in hand
  YearSkipped,     // a year beyond the station's 30th: not simulated, nothing written
};

struct SequenceUnits {
  smr::records::OutputUnit& console;
  smr::records::OutputUnit& summaryFile;   // STORE.SCR
  smr::records::OutputUnit& calendarFile;  // DIRAM.SCR
};

class YearSequence {
 public:
  YearSequence(const smr::ModelConstants& constants, bool writeCalendars);
  ~YearSequence();
  YearSequence(const YearSequence&) = delete;
  YearSequence& operator=(const YearSequence&) = delete;

  // The slot capacity becomes wtc / 64; the profile is emptied and the
  // first station begins.
  void StartRun(float wtc);
  void StartStation(const std::string& name);
  void StartYear();
  // Steps 3 to 16 of one station-year. `status` receives a failed write.
  YearOutcome RunStationYear(const smr::input::ClassicRecord& record, SequenceUnits& units,
                             smr::records::Status& status);

  std::int32_t yearCount() const;
  void SetYearCount(std::int32_t count);
  const std::string& previousStationName() const;
  const smr::classify::ConditionHistory& conditionHistory() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace run
