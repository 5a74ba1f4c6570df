/*
 * Simulates the soil moisture of a station year by year and classifies each year and then the
 * station. StationSimulator keeps the profile, the moisture state and the history of conditions
 * between calls, so years must be passed in order, and StartStation must come before the first
 * year of another station. Within a year the results build on each other: soil temperature, water
 * balance, day counts, moisture regime, then the diagnostic conditions. SimulateStation drives
 * this for a whole list of years and derives the station's regime from the history.
 */
#include "run/station_model.h"

#include "classify/conditions.h"
#include "classify/station_regime.h"
#include "climate/pet.h"
#include "climate/soil_temperature.h"
#include "moisture/calendar.h"
#include "moisture/profile.h"
#include "moisture/water_balance.h"
#include "moisture/year_counts.h"
#include "moisture/year_regime.h"

namespace run {

// The profile, the current state and the history carry over from year to year; the calendar is
// reset and filled again by each SimulateYear.
struct StationSimulator::Station {
  moisture::MoistureProfile profile;
  moisture::McsState currentState = moisture::McsState::CompletelyDry;
  moisture::MoistureCalendar calendar;
  classify::ConditionHistory history;
};

namespace {
// Stations usually fit the classic tables of 30 years; the history then
// never grows year by year.
constexpr std::size_t kUsualStationYears = 30;
}  // namespace

StationSimulator::StationSimulator(const ModelConstants& constants)
    : constants_(constants), station_(std::make_unique<Station>()) {
  station_->history.rows.reserve(kUsualStationYears);
  // The capacity comes from the constants and is set once for the simulator's life; StartStation
  // empties the profile without setting it again.
  moisture::SetSlotCapacity(station_->profile, constants_.wtc);
  StartStation();
}

// Defined here because unique_ptr needs the complete Station type to delete it.
StationSimulator::~StationSimulator() = default;

// The calendar is left alone, since SimulateYear resets it before use.
void StationSimulator::StartStation() {
  station_->currentState = moisture::McsState::CompletelyDry;
  moisture::EmptyProfile(station_->profile);
  station_->history.Clear();
}

const classify::ConditionHistory& StationSimulator::history() const { return station_->history; }

// Needs no simulator state. The caller computes the values first and hands them to SimulateYear,
// which does not work them out itself.
void StationSimulator::ComputePet(const StationYear& record, std::array<float, 12>& pet) {
  climate::ComputeMonthlyPet(record.temperature, record.latitudeDegrees, record.latitudeMinutes,
                             pet, record.hemisphere);
}

// yearIndex counts from 1 within the station. It selects the warm-up year and the row of the
// history, so it must start at 1 after each StartStation.
void StationSimulator::SimulateYear(const StationYear& record, const std::array<float, 12>& pet,
                                    std::int32_t yearIndex, YearResult& result) {
  Station& s = *station_;
  result.record = record;
  result.pet = pet;

  climate::SoilTemperatures soil;
  // Also fills the temperature regime flags, which the regime name, the moisture classification
  // and the condition inputs below all read.
  climate::ComputeSoilTemperature(constants_.fc, constants_.fcd, record.temperature,
                                  record.hemisphere, result.temperatureRegimeFlags, soil);
  result.meanAnnualSoilTemperature = soil.meanAnnualSoilTemperature;
  result.summerSoilTemperature = soil.summerSoilTemperature;
  result.winterSoilTemperature = soil.winterSoilTemperature;
  result.summerWinterDifference = soil.summerWinterDifference;
  const climate::TemperatureRegime regime =
      climate::NameTemperatureRegime(result.temperatureRegimeFlags);
  result.isoPrefix = regime.isoPrefix;
  result.temperatureRegimeName = regime.temperatureRegimeName;

  // Every month's precipitation reaches its potential evapotranspiration.
  result.allMonthsWet = true;
  // Equal amounts count as wet: 80 mm of rain against 80 mm keeps the flag, while 80 against 80.5
  // clears it. One month short is enough, so the loop stops there.
  for (int m = 0; m < 12; ++m) {
    if (pet[m] > record.precipitation[m]) {
      result.allMonthsWet = false;
      break;
    }
  }

  moisture::ResetCalendarYear(s.calendar);
  if (yearIndex == 1) {
    // A station starts with an empty profile, so its first year's weather is used to bring the
    // profile and state to a starting point. The calendar is not passed, and these days stay out
    // of the year's counts.
    moisture::WarmUpProfile(s.profile, record.precipitation, pet, s.currentState);
  }
  // Starts from the profile and state that the previous year left, or the warm-up in year 1.
  moisture::SimulateYear(s.profile, record.precipitation, pet, s.currentState, s.calendar);

  moisture::YearMoistureCounts counts;
  std::array<float, 12> temperature = record.temperature;  // the counts may lift plateaus
  moisture::ComputeYearCounts(s.calendar, temperature, soil.winterSoilTemperature,
                              record.hemisphere, counts);

  const auto& flags = result.temperatureRegimeFlags;
  moisture::YearRegimeFlags regimeFlags{};
  std::array<bool, 5> yearRegimeFlag{};
  yearRegimeFlag[4] = result.allMonthsWet;
  // Worked out once and copied to the result, the summary and the calendar record, so the three
  // agree.
  const std::string moistureRegimeName = moisture::ClassifyYearMoisture(
      counts, s.calendar.stateDays, flags, soil.meanAnnualSoilTemperature,
      soil.summerWinterDifference, result.allMonthsWet, regimeFlags, yearRegimeFlag);
  result.moistureRegimeName = moistureRegimeName;

  reports::YearSummary& y = result.summary;
  y.yearIndex = yearIndex;
  y.stationName = record.stationName;
  y.meanAnnualSoilTemperature = soil.meanAnnualSoilTemperature;
  y.summerSoilTemperature = soil.summerSoilTemperature;
  y.isoPrefix = regime.isoPrefix;
  y.temperatureRegimeName = regime.temperatureRegimeName;
  // stateDays is indexed by state: 0 dry, 1 partly dry, 2 moist. The condition inputs below use
  // the same order.
  y.daysDry = s.calendar.stateDays[0];
  y.daysPartlyDry = s.calendar.stateDays[1];
  y.daysMoist = s.calendar.stateDays[2];
  y.warmDaysDry = counts.warmDaysDry;
  y.warmDaysPartlyDry = counts.warmDaysPartlyDry;
  y.warmDaysMoist = counts.warmDaysMoist;
  y.longestMoistRunYear = counts.longestMoistRunYear;
  y.longestMoistRunAbove8 = counts.longestMoistRunAbove8;
  y.longestDryRunAfterSummerSolstice = counts.longestDryRunAfterSummerSolstice;
  y.longestMoistRunAfterWinterSolstice = counts.longestMoistRunAfterWinterSolstice;
  y.moistureRegimeName = moistureRegimeName;
  y.summerHalfNotDryRun = counts.summerHalfNotDryRun;
  y.winterHalfNotDryRun = counts.winterHalfNotDryRun;
  y.summerHalfMoistRun = counts.summerHalfMoistRun;
  y.winterHalfMoistRun = counts.winterHalfMoistRun;
  y.summerHalfStateDays = counts.summerHalfStateDays;
  y.winterHalfStateDays = counts.winterHalfStateDays;
  y.stationCode = record.stationCode;
  y.winterSoilTemperature = soil.winterSoilTemperature;
  y.latitudeDegrees = record.latitudeDegrees;
  y.latitudeMinutes = record.latitudeMinutes;
  y.longitudeDegrees = record.longitudeDegrees;
  y.longitudeMinutes = record.longitudeMinutes;
  y.daysAbove5 = counts.daysAbove5;
  y.daysAbove8 = counts.daysAbove8;
  y.recordValid = true;

  result.calendar.year = record.year;
  result.calendar.code = s.calendar.code;
  result.calendar.moistureRegimeName = moistureRegimeName;

  classify::ConditionInputs inputs;
  inputs.warmDaysDry = counts.warmDaysDry;
  inputs.warmDaysPartlyDry = counts.warmDaysPartlyDry;
  inputs.daysAbove5 = counts.daysAbove5;
  inputs.daysAbove8 = counts.daysAbove8;
  inputs.longestMoistRunAbove8 = counts.longestMoistRunAbove8;
  inputs.longestDryRunAfterSummerSolstice = counts.longestDryRunAfterSummerSolstice;
  inputs.longestMoistRunAfterWinterSolstice = counts.longestMoistRunAfterWinterSolstice;
  inputs.daysDry = s.calendar.stateDays[0];
  inputs.daysMoist = s.calendar.stateDays[2];
  inputs.allMonthsWet = result.allMonthsWet;
  inputs.meanAnnualSoilTemperature = soil.meanAnnualSoilTemperature;
  inputs.summerWinterDifference = soil.summerWinterDifference;
  // These two flags were set by ComputeSoilTemperature: 0 is pergelic and 1 is cryic.
  inputs.pergelic = flags[0];
  inputs.cryic = flags[1];
  // Fills the row of this year in the history, so the row can be read back only after this call.
  classify::RecordDiagnosticConditions(s.history, yearIndex, record.year, inputs);
  result.conditions = s.history.Row(yearIndex).condition;
}

// Takes all records as years of one station, in the order given; station names are not compared.
StationResult SimulateStation(const std::vector<StationYear>& years,
                              const ModelConstants& constants) {
  StationResult station;
  // Sized in advance so that each year is written straight into its place: year index 1 goes to
  // years[0].
  station.years.resize(years.size());
  StationSimulator simulator(constants);
  std::int32_t index = 0;
  for (const StationYear& record : years) {
    std::array<float, 12> pet{};
    StationSimulator::ComputePet(record, pet);
    simulator.SimulateYear(record, pet, index + 1, station.years[static_cast<std::size_t>(index)]);
    ++index;
  }
  // A single year gives the station its own regime. From two years on, the regime is chosen from
  // how often each condition occurred, and with no years the result keeps its initial values.
  if (index == 1) {
    station.stationRegime = station.years[0].moistureRegimeName;
  } else if (index > 1) {
    classify::ConditionFrequencies frequencies;
    classify::FrequentConditions frequent;
    // After the loop index equals the number of years simulated, which is also the last row of the
    // history.
    classify::CountConditionFrequencies(index, simulator.history(), frequencies, frequent);
    station.stationRegime = classify::ChooseStationRegime(frequent);
    station.conditionFrequencies = frequencies;
    station.frequentConditions = frequent;
  }
  return station;
}

}  // namespace run
