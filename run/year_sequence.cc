/*
 * Takes climate records one at a time through the model and writes each simulated year to the
 * scratch files. What lasts between calls sits in State: the year count, the station name and the
 * simulator with its own carry-over. StartRun prepares the simulator and then starts a station;
 * StartStation resets the count and name, and StartYear clears the year's result, which
 * RunStationYear does not do itself. The outcome returned tells what became of the record, while a
 * failed write shows only in `status`.
 */
#include "run/year_sequence.h"

#include <string>

#include "classify/conditions.h"
#include "records/edit_list.h"
#include "reports/scratch_records.h"

namespace run {

struct YearSequence::State {
  State(const smr::ModelConstants& c, bool calendars) : simulator(c), writeCalendars(calendars) {}
  smr::model::StationSimulator simulator;
  bool writeCalendars;
  std::int32_t yearCount = 0;
  std::string previousStationName = std::string(16, ' ');
  bool surplusReported = false;  // the message for years beyond the 30th, once a station
  smr::YearResult year;
};

YearSequence::YearSequence(const smr::ModelConstants& constants, bool writeCalendars)
    : state_(std::make_unique<State>(constants, writeCalendars)) {}

// Defined here, where State is complete, because unique_ptr needs the full type to delete it.
YearSequence::~YearSequence() = default;

void YearSequence::StartRun(float wtc) {
  state_->simulator.StartRun(wtc);
  StartStation(std::string(16, ' '));
}

void YearSequence::StartStation(const std::string& name) {
  state_->yearCount = 0;
  state_->simulator.StartStation();
  state_->previousStationName = name;
  state_->surplusReported = false;
}

void YearSequence::StartYear() { state_->year = smr::YearResult{}; }

std::int32_t YearSequence::yearCount() const { return state_->yearCount; }
void YearSequence::SetYearCount(std::int32_t count) { state_->yearCount = count; }
const std::string& YearSequence::previousStationName() const { return state_->previousStationName; }
const smr::classify::ConditionHistory& YearSequence::conditionHistory() const {
  return state_->simulator.history();
}

YearOutcome YearSequence::RunStationYear(const smr::input::ClassicRecord& record,
                                         SequenceUnits& units, smr::records::Status& status) {
  static const smr::records::EditList kMark("(1X,A1\\)");
  State& s = *state_;
  const auto mark = [&](const char* m) {
    if (status.ok()) status = units.console.Write(kMark, {m});
  };

  const smr::StationYear year =
      smr::input::ToStationYear(record, smr::input::FactsOf(record), record.stationName);
  std::array<float, 12> pet{};
  smr::model::StationSimulator::ComputePet(year, pet);
  // Written before the surplus and name tests, so this mark also appears for a skipped year or a
  // changed station.
  mark("3");

  // The classic tables hold 30 years: later years of the same station are
  // neither simulated nor written, and the count stays at 30.
  if (s.yearCount >= kMaxStationYears && record.stationName == s.previousStationName) {
    if (!s.surplusReported) {
      static const smr::records::EditList kSurplus("(1X,A,A,A\\)");
      const auto end = record.stationName.find_last_not_of(' ');
      const std::string name = record.stationName.substr(0, end == std::string::npos ? 0 : end + 1);
      if (status.ok()) {
        status = units.console.Write(
            kSurplus, {"STATION ", name, " HAS MORE THAN 30 YEARS; LATER YEARS SKIPPED"});
      }
      s.surplusReported = true;
    }
    return YearOutcome::YearSkipped;
  }

  // The count rises before the name is tested: when a new name follows a station of 5 years, it
  // already stands at 6 as StationChanged returns.
  ++s.yearCount;
  // A station's first year skips the name test, so the blank name set by StartRun accepts any
  // record.
  if (s.yearCount >= 2 && record.stationName != s.previousStationName) {
    return YearOutcome::StationChanged;
  }
  mark("4");
  s.previousStationName = record.stationName;

  s.simulator.SimulateYear(year, pet, s.yearCount, s.year);
  mark(".");
  mark("6");
  // YearDone is also the outcome after a failed write, so callers must check `status`. After a
  // failed mark the year has been simulated but its summary is not written.
  if (!status.ok()) return YearOutcome::YearDone;
  status = reports::WriteYearSummary(
      units.summaryFile,
      reports::MakeYearSummary(
          s.year, {record.stationCode, record.longitudeDegrees, record.longitudeMinutes},
          s.yearCount));
  if (!status.ok()) return YearOutcome::YearDone;
  if (s.writeCalendars) {
    mark("7");
    if (!status.ok()) return YearOutcome::YearDone;
    status = reports::WriteCalendarRecord(units.calendarFile, reports::MakeCalendarRecord(s.year));
  }
  return YearOutcome::YearDone;
}

}  // namespace run
