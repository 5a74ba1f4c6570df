/*
 * Runs the soil climate model for a station, year after year: soil temperature, water balance, day
 * counts, regimes and diagnostic conditions. The simulator carries the water profile, the moisture
 * state and the condition history from one year into the next, so the years of a station must be
 * simulated in order after a start. SimulateStation ties the steps together: it checks the input,
 * computes each year's evapotranspiration, simulates the year and at the end classifies the
 * station from the history.
 */
#include "model/station_model.h"

#include <stdexcept>
#include <string>

#include "classify/conditions.h"
#include "classify/station_regime.h"
#include "climate/pet.h"
#include "climate/soil_temperature.h"
#include "model/station_summary.h"
#include "moisture/calendar.h"
#include "moisture/profile.h"
#include "moisture/water_balance.h"
#include "moisture/year_counts.h"
#include "moisture/year_regime.h"
#include "smr/usable.h"

namespace smr::model {

// Profile, state and history last until StartStation; the calendar is reset in every SimulateYear,
// which is why StartStation leaves it alone.
struct StationSimulator::Station {
  smr::moisture::MoistureProfile profile;
  smr::McsState currentState = smr::McsState::CompletelyDry;
  smr::moisture::MoistureCalendar calendar;
  smr::classify::ConditionHistory history;
};

namespace {
// Stations usually fit the classic tables of 30 years; the history then
// never grows year by year.
constexpr std::size_t kUsualStationYears = 30;

// The hemisphere as the model's steps take it: 'S' in the south.
char HemisphereLetter(const smr::StationYear& record) {
  return record.latitude.hemisphere == smr::Hemisphere::South ? 'S' : 'N';
}
}  // namespace

// Ends in StartRun, so a new simulator is ready for year 1 without a further call.
StationSimulator::StationSimulator(const smr::ModelConstants& constants)
    : constants_(constants), station_(std::make_unique<Station>()) {
  station_->history.rows.reserve(kUsualStationYears);
  StartRun(constants_.wtc);
}

// Defaulted here because unique_ptr can delete a Station only where the type is complete.
StationSimulator::~StationSimulator() = default;

// Changes the water holding capacity alone; FC and FCD stay as constructed.
void StationSimulator::StartRun(float wtc) {
  constants_.wtc = wtc;
  smr::moisture::SetSlotCapacity(station_->profile, wtc);
  StartStation();
}

void StationSimulator::StartStation() {
  station_->currentState = smr::McsState::CompletelyDry;
  smr::moisture::EmptyProfile(station_->profile);
  station_->history.Clear();
}

const smr::classify::ConditionHistory& StationSimulator::history() const {
  return station_->history;
}

void StationSimulator::ComputePet(const smr::StationYear& record, std::array<float, 12>& pet) {
  smr::climate::ComputeMonthlyPet(record.temperature, record.latitude.degrees,
                                  record.latitude.minutes, pet, HemisphereLetter(record));
}

// The order of the steps matters: the soil temperatures and their flags feed the moisture
// classification, the filled calendar feeds the day counts, and all of them end in the year's
// condition row.
void StationSimulator::SimulateYear(const smr::StationYear& record,
                                    const std::array<float, 12>& pet, std::int32_t yearIndex,
                                    smr::YearResult& result) {
  Station& s = *station_;
  result.record = record;
  result.pet = pet;

  smr::climate::SoilTemperatures soil;
  smr::climate::ComputeSoilTemperature(constants_.fc, constants_.fcd, record.temperature,
                                       HemisphereLetter(record), result.temperatureRegimeFlags,
                                       soil);
  result.meanAnnualSoilTemperature = soil.meanAnnualSoilTemperature;
  result.summerSoilTemperature = soil.summerSoilTemperature;
  result.winterSoilTemperature = soil.winterSoilTemperature;
  result.summerWinterDifference = soil.summerWinterDifference;
  result.temperatureRegime = smr::climate::ClassifyTemperatureRegime(result.temperatureRegimeFlags);

  // Every month's precipitation reaches its potential evapotranspiration.
  result.allMonthsWet = true;
  for (std::size_t m = 0; m < 12; ++m) {
    // Equality counts as wet: 50 mm of rain against a demand of 50 mm passes. The first month that
    // falls short settles the answer.
    if (pet[m] > record.precipitation[m]) {
      result.allMonthsWet = false;
      break;
    }
  }

  smr::moisture::ResetCalendarYear(s.calendar);
  // Later years go on from the profile and state that the year before left, so they get no
  // warm-up.
  if (yearIndex == 1) {
    smr::moisture::WarmUpProfile(s.profile, record.precipitation, pet, s.currentState);
  }
  smr::moisture::SimulateYear(s.profile, record.precipitation, pet, s.currentState, s.calendar);
  result.stateDays = s.calendar.stateDays;
  // The result's size bounds the loop, so the simulator's calendar must have at least as many
  // codes.
  for (std::size_t d = 0; d < result.calendar.size(); ++d) {
    result.calendar[d] = static_cast<smr::McsState>(s.calendar.code[d]);
  }

  // A local, not result.counts: the counting loops then need not assume
  // that the result aliases the calendar.
  smr::YearMoistureCounts counts;
  std::array<float, 12> temperature = record.temperature;  // the counts may lift plateaus
  smr::moisture::ComputeYearCounts(s.calendar, temperature, soil.winterSoilTemperature,
                                   HemisphereLetter(record), counts);

  const auto& flags = result.temperatureRegimeFlags;
  smr::moisture::YearRegimeFlags regimeFlags{};
  // Only entry 4 is filled in beforehand. This array and regimeFlags are dropped after the call;
  // the returned regime is what is kept.
  std::array<bool, 5> yearRegimeFlag{};
  yearRegimeFlag[4] = result.allMonthsWet;
  result.moistureRegime = smr::moisture::ClassifyYearMoisture(
      counts, s.calendar.stateDays, flags, soil.meanAnnualSoilTemperature,
      soil.summerWinterDifference, result.allMonthsWet, regimeFlags, yearRegimeFlag);

  result.counts = counts;

  smr::classify::ConditionInputs inputs;
  inputs.warmDaysDry = counts.warmDaysDry;
  inputs.warmDaysPartlyDry = counts.warmDaysPartlyDry;
  inputs.daysAbove5 = counts.daysAbove5;
  inputs.daysAbove8 = counts.daysAbove8;
  inputs.longestMoistRunAbove8 = counts.longestMoistRunAbove8;
  inputs.longestDryRunAfterSummerSolstice = counts.longestDryRunAfterSummerSolstice;
  inputs.longestMoistRunAfterWinterSolstice = counts.longestMoistRunAfterWinterSolstice;
  // State codes count from 1 and entries from 0, so completely dry, state 1, is entry 0.
  inputs.daysDry = s.calendar.stateDays[0];
  inputs.daysMoist = s.calendar.stateDays[2];
  inputs.allMonthsWet = result.allMonthsWet;
  inputs.meanAnnualSoilTemperature = soil.meanAnnualSoilTemperature;
  inputs.summerWinterDifference = soil.summerWinterDifference;
  inputs.pergelic = flags[0];
  inputs.cryic = flags[1];
  // Rows are numbered like the years, from 1, and the row must be recorded before its conditions
  // are read back below.
  smr::classify::RecordDiagnosticConditions(s.history, yearIndex, record.year, inputs);
  result.conditions = s.history.Row(yearIndex).condition;
}

// The history must come from the same years as the station's results. No years give Undefined, one
// year lends its own regime, and from two years on the regime is chosen from the condition
// frequencies.
void ClassifyStation(const smr::classify::ConditionHistory& history, smr::StationResult& station) {
  const auto years = static_cast<std::int32_t>(station.years.size());
  // Cleared first, so that with fewer than two years the frequencies are empty even in a result
  // used before.
  station.conditionFrequencies = {};
  station.frequentConditions = {};
  if (years == 0) {
    station.stationRegime = smr::MoistureRegime::Undefined;
  } else if (years == 1) {
    station.stationRegime = station.years[0].moistureRegime;
  } else {
    smr::classify::CountConditionFrequencies(years, history, station.conditionFrequencies,
                                             station.frequentConditions);
    station.stationRegime = smr::classify::ChooseStationRegime(station.frequentConditions);
  }
  station.summary = SummariseStation(station);
}

}  // namespace smr::model

namespace smr {

// Tells the first problem only: the constants come before the years, and the years go in order. An
// empty list of years passes.
std::optional<std::string> CheckStation(const std::vector<StationYear>& years,
                                        const ModelConstants& constants) {
  if (const std::optional<BadConstant> bad = CheckConstants(constants)) {
    return std::string("constants: ").append(bad->reason);
  }
  for (std::size_t i = 0; i < years.size(); ++i) {
    if (const std::optional<Unusable> unusable = FindUnusable(years[i])) {
      return std::string("year ")
          .append(std::to_string(i + 1))
          .append(" (")
          .append(std::to_string(years[i].year))
          .append("): ")
          .append(Describe(*unusable));
    }
  }
  return std::nullopt;
}

StationResult SimulateStation(const std::vector<StationYear>& years,
                              const ModelConstants& constants) {
  if (const std::optional<std::string> problem = CheckStation(years, constants)) {
    throw std::invalid_argument(std::string("smr::SimulateStation: ").append(*problem));
  }
  StationResult station;
  // Sized once, so that each year is written straight into its place: index 0 is simulated as year
  // 1, the one that warms the profile up.
  station.years.resize(years.size());
  smr::model::StationSimulator simulator(constants);
  std::int32_t index = 0;
  for (const smr::StationYear& record : years) {
    std::array<float, 12> pet{};
    smr::model::StationSimulator::ComputePet(record, pet);
    simulator.SimulateYear(record, pet, index + 1, station.years[static_cast<std::size_t>(index)]);
    ++index;
  }
  smr::model::ClassifyStation(simulator.history(), station);
  return station;
}

}  // namespace smr
